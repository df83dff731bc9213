// Settings confirmed with OK in the settings dialog of a running station,
// opened from its window's "Configura": what the station can use at once,
// every part of it uses at once (grids, race standings, printing, scanner).

#include "app/AppStation.h"
#include "app/LapPages.h"
#include "app/LapTableModel.h"
#include "app/Main.h"
#include "app/RacePage.h"
#include "app/Stampa.h"
#include "dialogs/Imposta.h"
#include "print/ReportJobs.h"
#include "support/PseudoTerminal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// What the operator sees of one setting, by name.
QString Observed(TFormMain &main, const QString &what)
{
    LapTableModel *all = main.lapModel();
    const auto cell = [all](LapTableModel::Field field) {
        return all->index(0, all->ColumnOf(field)).data().toString();
    };
    if (what == "lap time")
        return cell(LapTableModel::Tempo);
    if (what == "speed")
        return cell(LapTableModel::Vel);
    if (what == "best laps")
        return QString::number(main.lapPages()->model(LapPages::PageMigliori)->rowCount());
    if (what == "race lap") {
        const QAbstractItemModel *standings = main.racePage()->XDBGrid6->model();
        for (int c = 0; c < standings->columnCount(); ++c)
            if (standings->headerData(c, Qt::Horizontal).toString() == "T.Giro")
                return standings->index(0, c).data().toString();
        return "no lap column";
    }
    if (what == "template folder")
        return main.printForm()->jobs().TemplateFolder();
    if (what == "race printer")
        return main.racePage()->BUT_stampaGara->toolTip();
    return "unknown: " + what;
}

// "Configura", the value typed into the field, OK: as the operator does it.
void ConfirmInDialog(TFormMain &main, const QString &field, const QString &typed)
{
    QTimer::singleShot(0, &main, [&main, field, typed] {
        TFormImposta *dialog = main.settingsDialog();
        auto *edit = dialog->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::mouseClick(dialog->BBT_ok, Qt::LeftButton);
    });
    main.findChild<QPushButton *>("BBT_setup")->click();
}

} // namespace

class TstSettingsApplied : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void appliedAtOk_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("after");
        // A lap of 25 s.
        QTest::newRow("minimum lap time: the cut mark") << "EDI_minimo" << "30" << int(LapPages::PageTutti)
                                                        << "lap time" << "cut";
        QTest::newRow("minimum lap time: the best laps") << "EDI_minimo" << "30" << int(LapPages::PageMigliori)
                                                         << "best laps" << "0";
        QTest::newRow("minimum lap time: the race lap") << "EDI_minimo" << "30" << int(LapPages::PageGara)
                                                        << "race lap" << "cut";
        QTest::newRow("track length: the speed") << "EDI_lunghezza" << "1000" << int(LapPages::PageTutti)
                                                 << "speed" << "144.0";
        QTest::newRow("report folder") << "EDI_stampe" << "/srv/layouts" << int(LapPages::PageTutti)
                                       << "template folder" << "/srv/layouts/";
        QTest::newRow("race printer") << "EDI_prnGara" << "Gara 2" << int(LapPages::PageGara) << "race printer"
                                      << "Gara 2";
    }
    void appliedAtOk()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, page);
        QFETCH(QString, what);
        QFETCH(QString, after);
        PseudoTerminal finish; // the race page shows on a station with decoders
        Station s({{1, finish.slavePath()}});
        QVERIFY(s.db);
        LapRow lap;
        lap.transp = 12;
        lap.nGiro = 1;
        lap.tempo = 25000;
        lap.data = QDateTime::currentDateTime();
        QVERIFY(s.db->laps.AppendLap(lap) > 0);
        RaceRow racer;
        racer.transp = 12;
        racer.nGiro = 1;
        racer.tempo = 25000;
        racer.tTotale = 30000;
        racer.best = 25000;
        racer.data = lap.data;
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        // After the start's race reset: the results of a race run meanwhile.
        s.db->races.SaveRaceRow(racer);
        main.findChild<QTabWidget *>("LMDPageControl2")->setCurrentIndex(page);
        const QString before = Observed(main, what);
        QVERIFY2(before != after, qPrintable(before));

        ConfirmInDialog(main, field, typed);
        QVERIFY(!main.settingsDialog()->isVisible());
        QCOMPARE(Observed(main, what), after);
        QVERIFY(s.prompts.infos.isEmpty()); // nothing waits for a restart
        QVERIFY(s.prompts.errors.isEmpty());
    }

    // A scanner port given up in the dialog is closed at once: a code
    // scanned afterwards asks for nothing.
    void scannerGivenUpAtOnce()
    {
        PseudoTerminal scanner;
        Station s({}, [&scanner](SettingsStore &st) { st.WriteInt("comScanner", scanner.comNumber()); });
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        QSignalSpy asked(s.runtime.get(), &StationRuntime::printLapsRequested);
        main.show();
        scanner.write("12\r\n");
        QTRY_COMPARE(asked.size(), 1);

        s.prompts.answer = true;
        QTimer::singleShot(0, &main, [&main] {
            TFormImposta *dialog = main.settingsDialog();
            QTest::mouseClick(dialog->Button1, Qt::RightButton);
            dialog->close();
        });
        main.findChild<QPushButton *>("BBT_setup")->click();
        QCOMPARE(s.prompts.questions, QStringList{"Confermi l'azzeramento della porta?"});
        scanner.write("13\r\n");
        QTest::qWait(500); // what a scan takes to arrive
        QCOMPARE(asked.size(), 1);
    }
};

QTEST_MAIN(TstSettingsApplied)
#include "tst_settingsapplied.moc"
