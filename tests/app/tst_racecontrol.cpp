// A race put right through the real window, offscreen: run to one minute
// and the flag, a kart's transponder swapped in the Kart dialog halfway, a
// missed crossing put in (a split), a false one taken out (a merge), a
// correction undone in the list of corrections, penalties given on the race
// page with their reasons. The standings are
// checked on the page after every step, then on the printed results (read
// back from the PDF) and on the station's own race web page in Chromium.
//
// With KESTRINO_GUIDE_PICTURES (and KESTRINO_WEB_SCREENSHOTS) set to a
// folder, the race page, the PDF and the web page are kept there for a look.

#include "AppStation.h"
#include "KartDialogClicks.h"
#include "RacePageHands.h"
#include "WindowClicks.h"
#include "app/LapMenus.h"
#include "app/Main.h"
#include "app/RacePage.h"
#include "app/Stampa.h"
#include "dialogs/CorrectionsDialog.h"
#include "support/ClosedLoopbackPort.h"
#include "support/Passings.h"
#include "support/PdfText.h"
#include "web/HeadlessChromium.h"
#include "web/WebServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

class TstRaceControl : public QObject {
    Q_OBJECT
private slots:
    void raceCorrectedThroughTheWindow()
    {
        if (HeadlessChromium::Program().isEmpty())
            QSKIP("chromium is not installed");
        // The PC clock the passings and the kart swap are stamped with: the
        // race's start on it plus the passing's time on the decoder.
        const QDateTime start = QDateTime::currentDateTime();
        auto pcTime = std::make_shared<QDateTime>(start);
        StationClock clock;
        clock.now = [pcTime] { return *pcTime; };
        // The finish line's P3 decoder is not answering (F9 wants one
        // there); its passings are handed to the station as it reads them.
        // A false crossing 10 s after a lap still counts under a 5 s minimum.
        const ClosedLoopbackPort decoder;
        QVERIFY(decoder.port);
        Station s({{1, QStringLiteral("127.0.0.1:%1").arg(decoder.port)}}, [](SettingsStore &st) {
            st.WriteInt("tipoTransp", 4);
            st.WriteInt("tMinimo", 5);
        }, clock);
        QVERIFY(s.db);
        s.db->drivers.SaveDriverName(12, "Rossi", "Mario");
        s.db->drivers.SaveDriverName(44, "Rossi", "Mario");
        s.db->drivers.SaveDriverName(22, "Bianchi", "Luca");
        s.db->drivers.SaveDriverName(33, "Verdi", "Ugo");
        TimingCore &core = s.runtime->timing();
        core.freeLaps.pointConfigured = {true, false, false, false, false};
        const auto pass = [&s, pcTime, start](int transp, int64_t atMs) {
            *pcTime = start.addMSecs(atMs);
            s.runtime->OnPassing(PassingAt(1, transp, atMs));
        };
        WebService web(*s.runtime, 10);
        const quint16 webPort = web.Listen(QHostAddress::LocalHost, 0);
        QVERIFY(webPort);

        TFormMain main(*s.runtime, s.prompts);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        main.show();
        main.resize(1280, 720);
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        // The track names its karts: kart 7 on transponder 12, kart 8 on
        // 22; transponder 33 is on no kart.
        OnKartDialog(main, [](KartMapDialog *d) {
            QTest::mouseClick(d->kartsNamed, Qt::LeftButton);
            GiveKart(d, 7, "12");
            GiveKart(d, 8, "22");
        });
        QVERIFY(s.db->settings.numeriKart);

        // One minute, then the flag: each racer finishes at his next crossing.
        ClickTab(main, LapPages::PageGara);
        RacePage *race = main.racePage();
        race->EDI_tDurata->setValue(1);
        race->EDI_gDurata->setValue(0);
        race->CBX_arrivo->setCurrentIndex(race->CBX_arrivo->findData(int(RaceFinish::Flag)));
        race->CHB_stampaAuto->setChecked(false);
        race->CHB_autostart->setChecked(false);
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(race->XDBGrid6, Qt::Key_F9);
        QVERIFY(core.race.raceRunning);
        pass(-1, 0); // the start
        for (const auto &[transp, at] : std::initializer_list<std::pair<int, int64_t>>{
                 {12, 1000}, {22, 1500}, {33, 2000}, {12, 21000}, {22, 21500}, {33, 22000}, {33, 32000}})
            pass(transp, at);
        QVERIFY(s.db->journal.WaitWritten());
        QTRY_COMPARE(Shown(*race), (QStringList{"1 33 2 32.000 []", "2 Kart 7 (12) 1 21.000 []",
                                                "3 Kart 8 (22) 1 21.500 []"}));

        // Transponder 12 gives out: kart 7 goes on with 44, its laps
        // together. Kart 8's crossing at 41.5 s is missed.
        OnKartDialog(main, [](KartMapDialog *d) { GiveKart(d, 7, "44"); });
        for (const auto &[transp, at] : std::initializer_list<std::pair<int, int64_t>>{{44, 41000}, {33, 42000}})
            pass(transp, at);
        QVERIFY(s.db->journal.WaitWritten());
        QTRY_COMPARE(Shown(*race), (QStringList{"1 33 3 42.000 []", "2 Kart 7 (44) 2 41.000 []",
                                                "3 Kart 8 (22) 1 21.500 []"}));
        QCOMPARE(race->LAB_bandiera->text(), QString("Bandiera: non ancora"));

        // Time is up: the leader's next crossing takes the flag, and each
        // other racer's.
        pass(33, 62000);
        QTRY_COMPARE(race->LAB_bandiera->text(), QString("Bandiera a scacchi: arrivati 1 di 3"));
        QCoreApplication::sendPostedEvents(); // the label's new height laid out, as the operator sees it
        Picture(&main, "race-control-flag");
        pass(44, 62500);
        pass(22, 63000);
        QVERIFY(s.db->journal.WaitWritten());
        QTRY_VERIFY(!core.race.raceRunning);
        QTRY_COMPARE(race->LAB_bandiera->text(), QString("Risultati finali"));
        QTRY_COMPARE(Shown(*race), (QStringList{"1 33 4 1:02.000 []", "2 Kart 7 (44) 3 1:02.500 []",
                                                "3 Kart 8 (22) 2 1:03.000 []"}));
        // A crossing after the flag is not the race's.
        pass(33, 82000);
        QVERIFY(s.db->journal.WaitWritten());
        QCOMPARE(Shown(*race).value(0), QString("1 33 4 1:02.000 []"));

        // The laps put right from the lap grid's menu, the race following
        // each correction: kart 8's double lap split in the middle...
        LapMenus *menus = main.lapMenus();
        const auto onLap = [&](int transp, int nGiro, QAction *action) {
            ClickTab(main, LapPages::PageTutti);
            int32_t idx = 0;
            for (const LapRow &r : s.db->laps.Q_selGiri(transp, std::nullopt))
                if (r.nGiro == nGiro)
                    idx = r.idx;
            QVERIFY(ClickLap(main, LapPages::PageTutti, idx));
            ClickItem(OpenMenu(main.lapGrid(), menus->LMDPopupMenu1), action);
            QVERIFY(s.db->journal.WaitWritten());
            ClickTab(main, LapPages::PageGara); // the race page reads its standings when shown
        };
        s.prompts.texts = {QString()};
        onLap(22, 2, menus->ACT_dividi);
        QTRY_COMPARE(Shown(*race), (QStringList{"1 33 4 1:02.000 []", "2 Kart 7 (44) 3 1:02.500 []",
                                                "3 Kart 8 (22) 3 1:03.000 []"}));
        // ... undone in the list of corrections, as the crossing was missed
        // at 41.5 s, not in the middle...
        const auto onCorrections = [&](const std::function<void(CorrectionsDialog *)> &step) {
            ClickTab(main, LapPages::PageTutti);
            bool seen = false;
            OnDialog<CorrectionsDialog>([&](CorrectionsDialog *dialog) {
                seen = true;
                step(dialog);
                dialog->reject();
            });
            ClickItem(OpenMenu(main.lapGrid(), menus->LMDPopupMenu1), menus->ACT_correzioni);
            QVERIFY(seen);
            ClickTab(main, LapPages::PageGara);
        };
        s.prompts.answer = true;
        onCorrections([&](CorrectionsDialog *dialog) {
            QCOMPARE(dialog->list->rowCount(), 1);
            dialog->list->selectRow(0);
            QTest::mouseClick(dialog->BUT_annulla, Qt::LeftButton);
            QVERIFY(s.db->journal.WaitWritten());
        });
        QTRY_COMPARE(Shown(*race), (QStringList{"1 33 4 1:02.000 []", "2 Kart 7 (44) 3 1:02.500 []",
                                                "3 Kart 8 (22) 2 1:03.000 []"}));
        // ... and split there: its first part 20 s.
        s.prompts.texts = {QStringLiteral("20.0")};
        onLap(22, 2, menus->ACT_dividi);
        QTRY_COMPARE(Shown(*race), (QStringList{"1 33 4 1:02.000 []", "2 Kart 7 (44) 3 1:02.500 []",
                                                "3 Kart 8 (22) 3 1:03.000 []"}));
        // 33's false crossing at 32 s taken out: his 10 s laps merged.
        onLap(33, 2, menus->ACT_unisci);
        QTRY_COMPARE(Shown(*race), (QStringList{"1 33 3 1:02.000 []", "2 Kart 7 (44) 3 1:02.500 []",
                                                "3 Kart 8 (22) 3 1:03.000 []"}));
        onCorrections([&](CorrectionsDialog *dialog) {
            QStringList what, undone;
            for (int r = 0; r < dialog->list->rowCount(); ++r) {
                what << dialog->list->item(r, 2)->text();
                undone << (dialog->list->item(r, 3)->text().isEmpty() ? "" : "undone");
            }
            QCOMPARE(what, (QStringList{"Giri 2 e 3 del n. 33 uniti (passaggio falso tolto)",
                                        "Giro 2 del kart 8 (41.500) diviso a 20.000",
                                        "Giro 2 del kart 8 (41.500) diviso a metà"}));
            QCOMPARE(undone, (QStringList{"", "", "undone"}));
            QCOMPARE(dialog->list->item(0, 1)->text(), s.runtime->corrections().StationName());
            Picture(dialog, "race-control-corrections");
        });

        // Penalties from the race page, each with its reason.
        QVERIFY(GivePenalty(*race, 1, 0, 5, "sorpasso in regime di bandiera gialla"));
        QTRY_COMPARE(Shown(*race), (QStringList{"1 33 3 1:02.000 []", "2 Kart 8 (22) 3 1:03.000 []",
                                                "3 Kart 7 (44) 3 1:07.500 [+5 s]"}));
        QVERIFY(GivePenalty(*race, 0, 1, 1, "taglio chicane"));
        QTRY_COMPARE(Shown(*race), (QStringList{"1 Kart 8 (22) 3 1:03.000 []", "2 Kart 7 (44) 3 1:07.500 [+5 s]",
                                                "3 33 2 1:02.000 [-1 giro]"}));
        QVERIFY(GivePenalty(*race, 0, 3, 0, "contatto volontario"));
        QTRY_COMPARE(Shown(*race), (QStringList{"1 Kart 7 (44) 3 1:07.500 [+5 s]", "2 33 2 1:02.000 [-1 giro]",
                                                "3 Kart 8 (22) 3 1:03.000 [squalificato]"}));
        QCOMPARE(Cells(race->XDBGridPenalita).size(), 3);
        Picture(&main, "race-control-page");

        // The printed results, read back.
        QTest::mouseClick(race->BUT_stampaGara, Qt::LeftButton);
        QTRY_VERIFY(!main.printForm()->jobs().LastPdfFile().isEmpty());
        const QString sheet = PdfText(main.printForm()->jobs().LastPdfFile());
        KeepSheet(main.printForm()->jobs().LastPdfFile(), "race-control-results");
        QVERIFY2(LinesWith(sheet, "Rossi Mario").value(0).startsWith("1 "), qPrintable(sheet));
        QVERIFY2(LinesWith(sheet, "Rossi Mario").value(0).endsWith("+5 s"), qPrintable(sheet));
        QVERIFY2(LinesWith(sheet, "Verdi Ugo").value(0).startsWith("2 33 Verdi Ugo"), qPrintable(sheet));
        QVERIFY2(LinesWith(sheet, "Bianchi Luca").value(0).startsWith("DSQ "), qPrintable(sheet));
        // The laps as corrected: kart 8's lap back, 33's false one gone.
        QVERIFY2(LinesWith(sheet, "Kart 8 Bianchi Luca (22)").value(0).endsWith("1: 20.000 2: 20.000 3: 21.500"),
                 qPrintable(sheet));
        QVERIFY2(LinesWith(sheet, "Verdi Ugo (33)").value(0).endsWith("1: 20.000 2: 20.000 3: 20.000"), qPrintable(sheet));
        QVERIFY2(LinesWith(sheet, "Kart 7 Rossi Mario (44)").value(0).endsWith("1: 20.000 2: 20.000 3: 21.500"),
                 qPrintable(sheet));
        for (const char *reason : {"sorpasso in regime di bandiera gialla", "taglio chicane", "contatto volontario"})
            QVERIFY2(LinesWith(sheet, reason).size() == 1, qPrintable(sheet));

        // The race web page in a phone's browser.
        QTemporaryDir profile;
        HeadlessChromium browser(profile.path());
        QVERIFY(browser.Ready());
        browser.PhoneScreen();
        QVERIFY(browser.Open(QUrl(QStringLiteral("http://127.0.0.1:%1/race").arg(webPort))));
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#standings tbody tr').length === 3"));
        browser.KeepScreenshot("race-control-web");
        // Position and laps of each row: kart 8's split lap counts here too.
        QCOMPARE(browser.Evaluate("[...document.querySelectorAll('#standings tbody tr')]"
                                  ".map(r => r.cells[0].textContent + ' ' + r.cells[2].textContent).join('|')")
                     .toString(),
                 "1 3|2 2|DSQ 3");
        QCOMPARE(browser.Evaluate("[...document.querySelectorAll('#standings tbody .pen')].map(p => p.textContent).join('|')")
                     .toString(),
                 "+5 s: sorpasso in regime di bandiera gialla|-1 lap: taglio chicane|disqualified: contatto volontario");
        QVERIFY2(s.prompts.errors.isEmpty() && s.prompts.warnings.isEmpty(),
                 qPrintable((s.prompts.errors + s.prompts.warnings).join('|')));
        main.CloseWithoutAsking();
    }
};

QTEST_MAIN(TstRaceControl)
#include "tst_racecontrol.moc"
