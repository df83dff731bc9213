// An operator's day at the track through the real window, offscreen: a
// simulated P3 decoder on loopback brings the karts, and every step is done
// with the widget the operator uses (tab, row, pop-up menu, button, key,
// menu bar, the dialogs they open). Each step is checked where it lands:
// the SQLite file, the printed PDF, the lap feed, the exported file.
//
// With KESTRINO_GUIDE_PICTURES set to a folder, the day also leaves a
// picture of each window and dialog there, and its PDF sheets: the
// operator's guide is illustrated from them (scripts/guide-pictures.sh).

#include "AppStation.h"
#include "WindowClicks.h"
#include "app/LapMenus.h"
#include "app/RacePage.h"
#include "app/Stampa.h"
#include "dialogs/FormCancella.h"
#include "dialogs/Imposta.h"
#include "support/FeedClient.h"
#include "support/P3SimulatorProcess.h"
#include "support/PdfText.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

namespace {

constexpr int Karts = 4;
constexpr int FirstKart = 1001; // the simulator numbers its karts from here

int32_t NewestIdxOf(TDataB &db, int32_t transp) { return db.laps.Q_findTransp(transp).value_or(LapRow{}).idx; }

} // namespace

class TstOperatorDay : public QObject {
    Q_OBJECT
private slots:
    // The station's own name heads its window and its sheets.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Vortak Kestrino")); }

    void aDayAtTheTrack()
    {
        P3SimulatorProcess sim({"--karts", QString::number(Karts), "--lap-ms", "2500"});
        QVERIFY(sim.tcpPort);
        Station s({{1, sim.Address()}}, [](SettingsStore &st) {
            st.WriteInt("tipoTransp", 4);
            st.WriteInt("lunghezza", 400);
        });
        QVERIFY(s.db);
        s.fixture.now = QDateTime::currentDateTime(); // the station's today is the calendar's
        const QDate today = s.fixture.now.date();
        TFormMain main(*s.runtime, s.prompts);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY2(s.prompts.errors.isEmpty(), qPrintable(s.prompts.errors.join('|')));

        // Morning: the scoreboard connects, the karts go out.
        FeedClient scoreboard(s.net->ListeningPort());
        QTRY_COMPARE(main.statusPanel(3)->text(), QString("Nw: 1"));
        QTRY_VERIFY_WITH_TIMEOUT(main.lapModel()->rowCount() >= 3 * Karts, 30000);
        bool lapOnFeed = false;
        for (const QByteArray &m : scoreboard.Take(3 * Karts))
            lapOnFeed |= m.startsWith("<LAP_FREE>") && m.contains(QByteArray(",T") + QByteArray::number(FirstKart));
        QVERIFY(lapOnFeed);
        QCOMPARE(main.statusPanel(0)->text(), QStringLiteral("Laps: %1").arg(s.db->laps.LapTableCount()));
        Picture(&main, "main-window");

        // A driver is named from the lap grid's pop-up menu.
        LapMenus *menus = main.lapMenus();
        QVERIFY(ClickLap(main, LapPages::PageTutti, NewestIdxOf(*s.db, FirstKart)));
        s.prompts.texts = {QStringLiteral("Rossi Mario")};
        ClickItem(OpenMenu(main.lapGrid(), menus->LMDPopupMenu1), menus->ACT_nome);
        QCOMPARE(s.db->drivers.LookupDriver(FirstKart).cognome, QString("Rossi"));
        QVERIFY(main.statusPanel(2)->text().contains("Rossi Mario"));

        // His next lap carries the name; Cerca then finds him by surname.
        QTRY_COMPARE_WITH_TIMEOUT(s.db->laps.Q_findTransp(FirstKart).value_or(LapRow{}).cognome, QString("Rossi"), 10000);
        QVERIFY(ClickLap(main, LapPages::PageTutti, NewestIdxOf(*s.db, FirstKart + 1)));
        s.prompts.texts = {QStringLiteral("rossi")};
        QTest::mouseClick(Child<QPushButton>(main, "BBT_cerca"), Qt::LeftButton);
        QCOMPARE(main.lapPages()->selectedTransponder(), FirstKart);

        // His lap sheet through the print dialog.
        OnDialog<TFormStampa>([&main](TFormStampa *form) {
            form->RAB_tutti->setChecked(true);
            Picture(form, "print-dialog");
            QTest::mouseClick(form->BBT_stampa, Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(main, "Button3"), Qt::LeftButton);
        QTRY_VERIFY(main.printForm()->jobs().LastPdfFile().endsWith("Rgiri-1.pdf"));
        QVERIFY(PdfText(main.printForm()->jobs().LastPdfFile()).contains("Rossi Mario"));
        KeepSheet(main.printForm()->jobs().LastPdfFile(), "sheet-driver-laps");

        // The pages: his laps, today, the best laps (printed), F5.
        ClickTab(main, LapPages::PagePilota);
        QVERIFY(main.lapPages()->model(LapPages::PagePilota)->rowCount() >= 3);
        Picture(&main, "page-driver");
        ClickTab(main, LapPages::PageOggi);
        Picture(&main, "page-today");
        const int todayRows = main.lapPages()->model(LapPages::PageOggi)->rowCount();
        // Laps read only when the page is entered or refreshed: F5.
        QTRY_VERIFY(int(s.db->laps.Q_selGiriOggi(-1, today).size()) > todayRows);
        main.activateWindow(); // the keys go to the window the operator looks at
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(main.lapPages()->grid(LapPages::PageOggi), Qt::Key_F5);
        QVERIFY(main.lapPages()->model(LapPages::PageOggi)->rowCount() > todayRows);
        QTest::mouseClick(Child<QPushButton>(main, "Button3"), Qt::LeftButton);
        QTRY_VERIFY2(main.printForm()->jobs().LastPdfFile().endsWith("Roggi-2.pdf"), qPrintable(main.printForm()->jobs().LastPdfFile() + (s.prompts.errors + s.prompts.warnings + s.prompts.infos).join("|")));
        QVERIFY(PdfText(main.printForm()->jobs().LastPdfFile()).contains("Rossi"));
        KeepSheet(main.printForm()->jobs().LastPdfFile(), "sheet-today");
        ClickTab(main, LapPages::PageMigliori);
        Picture(&main, "page-best");
        OnDialog<TFormStampa>([](TFormStampa *form) { QTest::mouseClick(form->BBT_stampa, Qt::LeftButton); });
        QTest::mouseClick(Child<QPushButton>(main, "Button3"), Qt::LeftButton);
        QTRY_VERIFY(main.printForm()->jobs().LastPdfFile().endsWith("Rmigliori-3.pdf"));
        QCOMPARE(LinesWith(PdfText(main.printForm()->jobs().LastPdfFile()), QStringLiteral(" %1 ").arg(FirstKart)).size(), 1);
        KeepSheet(main.printForm()->jobs().LastPdfFile(), "sheet-best-laps");

        // A kart with a faulty transponder is disabled: its times show
        // "no"; once mended it is enabled again from its lap's menu.
        ClickTab(main, LapPages::PageTutti);
        QVERIFY(ClickLap(main, LapPages::PageTutti, NewestIdxOf(*s.db, FirstKart + 3)));
        s.prompts.answer = true;
        ClickItem(OpenMenu(main.lapGrid(), menus->LMDPopupMenu1), menus->LMDPopupMenu1->findChild<QAction *>("Disabilita1"));
        QCOMPARE(s.db->drivers.BlacklistRows(), QList<int32_t>{FirstKart + 3});
        LapTableModel *all = main.lapModel();
        QCOMPARE(all->index(all->RowOfIdx(NewestIdxOf(*s.db, FirstKart + 3)), all->ColumnOf(LapTableModel::Tempo))
                     .data()
                     .toString(),
                 QString("no"));
        ClickTab(main, LapPages::PageBlackList);
        Picture(&main, "page-disabled");
        ClickTab(main, LapPages::PageTutti);
        QVERIFY(ClickLap(main, LapPages::PageTutti, NewestIdxOf(*s.db, FirstKart + 3)));
        ClickItem(OpenMenu(main.lapGrid(), menus->LMDPopupMenu1), menus->LMDPopupMenu1->findChild<QAction *>("Abilita1"));
        QVERIFY(s.db->drivers.BlacklistRows().isEmpty());

        // A kart that went out on a borrowed transponder: its laps are
        // deleted, and its next lap is counted from the start again.
        QVERIFY(ClickLap(main, LapPages::PageTutti, NewestIdxOf(*s.db, FirstKart + 2)));
        ClickItem(OpenMenu(main.lapGrid(), menus->LMDPopupMenu1), menus->LMDPopupMenu1->findChild<QAction *>("CancellaGiri1"));
        QVERIFY(s.prompts.questions.last().startsWith(QStringLiteral("Cancellare tutti i giri del n.: %1").arg(FirstKart + 2)));
        for (const LapRow &r : s.db->laps.Q_selGiri(FirstKart + 2, std::nullopt))
            QVERIFY(r.nGiro <= 1); // none left, or the one just come
        QTRY_VERIFY_WITH_TIMEOUT(!s.db->laps.Q_selGiri(FirstKart + 2, std::nullopt).isEmpty(), 10000);
        QVERIFY(s.db->laps.Q_selGiri(FirstKart + 2, std::nullopt).value(0).nGiro <= 1);

        // The race: one minute, started with F9, stopped by hand after two
        // laps, printed from its page.
        ClickTab(main, LapPages::PageGara);
        RacePage *race = main.racePage();
        race->EDI_tDurata->setValue(1);
        race->EDI_gDurata->setValue(0);
        race->CHB_stampaAuto->setChecked(false);
        RaceMode &mode = main.station().timing().race;
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(race->XDBGrid6, Qt::Key_F9);
        QVERIFY(mode.raceRunning);
        QCOMPARE(race->ACT_gara->text(), QString("Stop"));
        QTRY_VERIFY_WITH_TIMEOUT(s.db->races.RaceRows(RaceOrder::ByLaps).value(0).nGiro >= 2, 30000);
        Picture(&main, "page-race");
        // Stopped by hand: a question first; No goes on racing.
        s.prompts.answer = false;
        QTest::mouseClick(race->findChild<QPushButton *>("Button2"), Qt::LeftButton);
        QVERIFY(mode.raceRunning);
        QCOMPARE(s.prompts.questions.last(), QString("Confermi lo stop della gara in corso?"));
        s.prompts.answer = true;
        QTest::keyClick(race->XDBGrid6, Qt::Key_F9);
        QVERIFY(!mode.raceRunning);
        const QList<RaceRow> results = s.db->races.RaceRows(RaceOrder::ByLaps);
        QVERIFY(!results.isEmpty());
        QTest::mouseClick(race->BUT_stampaGara, Qt::LeftButton);
        QTRY_VERIFY(main.printForm()->jobs().LastPdfFile().endsWith("Rgara-4.pdf"));
        const QString sheet = PdfText(main.printForm()->jobs().LastPdfFile());
        QVERIFY2(LinesWith(sheet, QStringLiteral(" %1 ").arg(results[0].transp)).value(0).startsWith("1 "),
                 qPrintable(sheet));
        KeepSheet(main.printForm()->jobs().LastPdfFile(), "sheet-race");

        // The race results to a spreadsheet, from the File menu.
        QAction *csv = main.findChild<QAction *>("ACT_csvGara");
        s.prompts.saveTo = printed.filePath("race.csv");
        ClickItem(OpenBarMenu(main, csv), csv);
        QFile exported(printed.filePath("race.csv"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QVERIFY(exported.readAll().contains(QByteArray::number(results[0].transp)));

        // Configura: a minimum lap time, kept at OK.
        OnDialog<TFormImposta>([](TFormImposta *dialog) {
            Picture(dialog, "settings");
            dialog->EDI_minimo->setText("2");
            QTest::mouseClick(dialog->BBT_ok, Qt::LeftButton);
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::mouseClick(Child<QPushButton>(main, "BBT_setup"), Qt::LeftButton);
        QCOMPARE(s.db->settings.tMinimo, 2);
        QCOMPARE(s.fixture.Settings().ReadInt("tMinimo", 0), 2);

        // Evening: the karts are in, the day's laps deleted with "Cancella".
        sim.Command("stop");
        QTest::qWait(500);
        ClickTab(main, LapPages::PageTutti);
        OnDialog<TFormCancella>([today](TFormCancella *dialog) {
            Picture(dialog, "delete-laps");
            dialog->LMDCalendarEdit1->setDate(today);
            QTest::mouseClick(dialog->LMDButton2, Qt::LeftButton);
        });
        QTest::mouseClick(Child<QPushButton>(main, "BUT_cancella"), Qt::LeftButton);
        AfterTheStore();
        QVERIFY(s.prompts.questions.last().startsWith("Cancellare tutti i giri in data "));
        QCOMPARE(s.db->laps.LapTableCount(), 0);
        QCOMPARE(main.lapModel()->rowCount(), 0);
        QVERIFY2(s.prompts.errors.isEmpty() && s.prompts.warnings.isEmpty(),
                 qPrintable((s.prompts.errors + s.prompts.warnings).join('|')));
    }
};

QTEST_MAIN(TstOperatorDay)
#include "tst_operatorday.moc"
