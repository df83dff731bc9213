// The race page as the operator uses it: penalties given in their window
// and taken back from the list, the standings, the printed results and the
// laps the checks marked, on a race timed through the real core and store.

#include "AppStation.h"
#include "RacePageHands.h"
#include "app/Main.h"
#include "app/RacePage.h"
#include "app/RacePagePenalty.h"
#include "app/Stampa.h"
#include "support/Passings.h"
#include "support/PdfText.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Where the pictures go for a look, when asked (never committed).
void Keep(const QString &name, const QByteArray &bytes)
{
    const QString folder = qEnvironmentVariable("KESTRINO_RACE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace

class TstRacePage : public QObject {
    Q_OBJECT
private slots:
    void penaltiesFromTheWindow()
    {
        Station s({}, [](SettingsStore &st) {
            st.WriteInt("tMinimo", 20);
            st.WriteInt("tMassimo", 90);
        });
        QVERIFY(s.db);
        s.db->drivers.SaveDriverName(11, "Rossi", "Mario");
        s.db->drivers.SaveDriverName(22, "Bianchi", "Luca");
        s.db->drivers.SaveDriverName(33, "Verdi", "Ugo");
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        main.resize(1280, 720);
        RacePage *page = main.racePage();
        main.findChild<QTabWidget *>("LMDPageControl2")->setCurrentWidget(page);
        TimingCore &core = s.runtime->timing();
        core.freeLaps.pointConfigured = {true, false, false, false, false};

        // Three racers, two laps each: 33's second is 100 s (over the
        // 90 s maximum: counted, no best), and he crossed 10 s after his
        // start too (under the 20 s minimum: not counted).
        const RaceControls controls{0, 0, false};
        core.race.Start();
        core.OnPassing(PassingAt(1, -1, 0), controls);
        for (const auto &[transp, at] : std::initializer_list<std::pair<int, int64_t>>{
                 {11, 1000}, {22, 1500}, {33, 2000}, {33, 12000}, {11, 61000}, {22, 62000},
                 {11, 121000}, {22, 122000}, {33, 62000}, {33, 162000}})
            core.OnPassing(PassingAt(1, transp, at), controls);
        s.db->journal.WaitWritten();
        QTRY_COMPARE(Shown(*page), (QStringList{"1 11 2 2:01.000 []", "2 22 2 2:02.000 []", "3 33 2 2:42.000 []"}));
        QCOMPARE(Cells(page->XDBGridVerifica), (QStringList{"Transp. 33 | 0 | 10.000 | sotto il minimo, non contato",
                                                           "Transp. 33 | 2 | 1:40.000 | sopra il massimo, non e' best"}));

        // Without a racer chosen there is nobody to punish.
        page->BUT_penalita->click();
        QCOMPARE(s.prompts.warnings, QStringList{"Nessun concorrente selezionato!"});

        // The window for the leader: a lap taken away, and no penalty
        // without a reason.
        QVERIFY(GivePenalty(*page, 0, 1, 1, "taglio chicane"));
        QTRY_COMPARE(Shown(*page), (QStringList{"1 22 2 2:02.000 []", "2 33 2 2:42.000 []",
                                                "3 11 1 2:01.000 [-1 giro]"}));
        // 22 now leads: five seconds for him, then 33 disqualified.
        QVERIFY(GivePenalty(*page, 0, 0, 5, "partenza anticipata"));
        QVERIFY(GivePenalty(*page, 1, 3, 0, "guida pericolosa"));
        QTRY_COMPARE(Shown(*page), (QStringList{"1 22 2 2:07.000 [+5 s]", "2 11 1 2:01.000 [-1 giro]",
                                                "3 33 2 2:42.000 [squalificato]"}));
        QCOMPARE(page->XDBGridPenalita->rowCount(), 3);
        QCOMPARE(page->XDBGridPenalita->item(0, 1)->text(), QString("Transp. 11"));
        QCOMPARE(page->XDBGridPenalita->item(2, 3)->text(), QString("guida pericolosa"));
        Keep("race-page.png", [&] {
            QByteArray png;
            QBuffer buffer(&png);
            main.grab().save(&buffer, "PNG");
            return png;
        }());

        // The printed results carry them, each with its reason.
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        page->BUT_stampaGara->click();
        QTRY_VERIFY(!main.printForm()->jobs().LastPdfFile().isEmpty());
        const QString text = PdfText(main.printForm()->jobs().LastPdfFile());
        QFile pdf(main.printForm()->jobs().LastPdfFile());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        Keep("race-results.pdf", pdf.readAll());
        const QStringList first = LinesWith(text, "Bianchi Luca");
        QVERIFY2(first.value(0).startsWith("1 22 Bianchi Luca") && first.value(0).contains("2:07.000") &&
                     first.value(0).endsWith("+5 s"),
                 qPrintable(text));
        QVERIFY2(LinesWith(text, "Rossi Mario").value(0).startsWith("2 11 Rossi Mario"), qPrintable(text));
        QVERIFY2(LinesWith(text, "Rossi Mario").value(0).endsWith("-1 giro"), qPrintable(text));
        QVERIFY2(LinesWith(text, "Verdi Ugo").value(0).startsWith("DSQ 33 Verdi Ugo"), qPrintable(text));
        for (const char *reason : {"taglio chicane", "partenza anticipata", "guida pericolosa"})
            QVERIFY2(LinesWith(text, reason).size() == 1, qPrintable(text));

        // Taken back: the standings as they were but for the others, the
        // penalty still listed, struck through.
        page->XDBGridPenalita->setCurrentCell(0, 0);
        page->BUT_togliPenalita->click();
        QTRY_COMPARE(Shown(*page), (QStringList{"1 11 2 2:01.000 []", "2 22 2 2:07.000 [+5 s]",
                                                "3 33 2 2:42.000 [squalificato]"}));
        QCOMPARE(page->XDBGridPenalita->rowCount(), 3);
        QVERIFY(page->XDBGridPenalita->item(0, 3)->font().strikeOut());
        QVERIFY(!page->XDBGridPenalita->item(1, 3)->font().strikeOut());
        QVERIFY(s.prompts.errors.isEmpty());
    }

    // The flag as the page shows it: not yet, out with who has taken it,
    // then the final results.
    void flagState()
    {
        Station s;
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        RacePage *page = main.racePage();
        TimingCore &core = s.runtime->timing();
        const RaceControls controls{1, 0, false};
        core.race.Start();
        core.OnPassing(PassingAt(1, -1, 0), controls);
        core.OnPassing(PassingAt(1, 11, 1000), controls);
        core.OnPassing(PassingAt(1, 22, 2000), controls);
        QTRY_COMPARE(page->LAB_bandiera->text(), QString("Bandiera: non ancora"));
        core.OnPassing(PassingAt(1, 11, 61000), controls);
        QTRY_COMPARE(page->LAB_bandiera->text(), QString("Bandiera a scacchi: arrivati 1 di 2"));
        Keep("race-flag.png", [&] {
            QByteArray png;
            QBuffer buffer(&png);
            page->grab().save(&buffer, "PNG");
            return png;
        }());
        const PassingOutcome last = core.OnPassing(PassingAt(1, 22, 62000), controls);
        QVERIFY(last.raceFinished);
        core.race.Stop();
        page->UpdateRaceState();
        QCOMPARE(page->LAB_bandiera->text(), QString("Risultati finali"));
    }
};

QTEST_MAIN(TstRacePage)
#include "tst_racepage.moc"
