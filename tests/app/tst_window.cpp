// The main window as an operator meets it on the track's laptop (a
// 1366 x 768 screen): its size and columns, printing from every page, F5 and
// page changes, the search, the names it shows, the race ranking on screen
// and on paper, a public display, and the feed that cannot listen. Every
// action goes through its widget: tab, button, key, pop-up menu.

#include "AppStation.h"
#include "WindowClicks.h"
#include "app/LapMenus.h"
#include "app/LapPages.h"
#include "app/LapTableModel.h"
#include "app/Main.h"
#include "app/RacePage.h"
#include "app/Stampa.h"
#include "dialogs/FormCancella.h"
#include "support/PdfText.h"
#include "support/PseudoTerminal.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using F = LapTableModel::Field;

namespace {

const QDateTime Now = QDateTime(QDate::currentDate(), QTime(10, 0));

LapRow Lap(int32_t transp, int nGiro, int32_t tempo, const QDateTime &when, const QString &cognome = {})
{
    LapRow r;
    r.transp = transp;
    r.nGiro = nGiro;
    r.tempo = tempo;
    r.data = when;
    r.cognome = cognome;
    r.hits = 20;
    r.strength = 120;
    return r;
}

// The room the widest cell of the column needs, in its own font.
int TextWidth(QTableView *grid, int column)
{
    int widest = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QModelIndex cell = grid->model()->index(r, column);
        const QFont font = cell.data(Qt::FontRole).value<QFont>();
        widest = std::max(widest, QFontMetrics(font).horizontalAdvance(cell.data().toString()));
    }
    return widest + 8; // the cell's margins
}

bool RowVisible(QTableView *grid, int row)
{
    return grid->viewport()->rect().intersects(grid->visualRect(grid->model()->index(row, 0)));
}

} // namespace

class TstWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { QCoreApplication::sendPostedEvents(); }

    // The first start fills the screen and its columns show their values
    // whole, the date included, without scrolling sideways; a second start
    // comes back as it was left.
    void firstStartFillsTheScreen()
    {
        Station s;
        QVERIFY(s.db);
        LapRow lap = Lap(1234567, 888, 599999, QDateTime(QDate(2026, 12, 28), QTime(23, 58, 59)), "Wwwwwwwwwwww");
        lap.nome = "Wwwwwwwww";
        lap.categ = "WWWWW";
        lap.hits = 888;
        lap.strength = 888;
        lap.battlow = true;
        s.db->laps.AppendLap(lap);
        {
            TFormMain main(*s.runtime, s.prompts);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            QVERIFY(main.isMaximized());
            QCOMPARE(main.size(), main.screen()->availableGeometry().size());
            QTableView *grid = main.lapGrid();
            int shown = 0;
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                if (grid->isColumnHidden(c))
                    continue;
                QVERIFY2(grid->columnWidth(c) >= TextWidth(grid, c),
                         qPrintable(grid->model()->headerData(c, Qt::Horizontal).toString()));
                QVERIFY(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c));
                shown += grid->columnWidth(c);
            }
            QVERIFY2(shown <= grid->viewport()->width(), qPrintable(QString::number(shown)));
            main.CloseWithoutAsking();
        }
        TFormMain again(*s.runtime, s.prompts);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY(again.isMaximized());
    }

    // Button3 prints what the page shows: the selected driver's laps or the
    // day's best laps through the print dialog, today's drivers at once.
    void printFromEveryPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("dialogMode"); // -1: no dialog
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("line"); // a line of the sheet holds it
        QTest::newRow("Tutti: the driver's laps") << int(LapPages::PageTutti) << int(TFormStampa::DriverLaps)
                                                  << "Rgiri-1.pdf" << "1:01.500";
        QTest::newRow("Pilota: the driver's laps") << int(LapPages::PagePilota) << int(TFormStampa::DriverLaps)
                                                   << "Rgiri-1.pdf" << "1:01.500";
        QTest::newRow("Oggi: today's drivers") << int(LapPages::PageOggi) << -1 << "Roggi-1.pdf" << "Rossi";
        QTest::newRow("Migliori: the day's best laps") << int(LapPages::PageMigliori) << int(TFormStampa::BestLaps)
                                                       << "Rmigliori-1.pdf" << "1:01.500";
    }
    void printFromEveryPage()
    {
        QFETCH(int, page);
        QFETCH(int, dialogMode);
        QFETCH(QString, pdf);
        QFETCH(QString, line);
        Station s;
        QVERIFY(s.db);
        s.fixture.now = Now; // the day the pages call today
        s.db->drivers.SaveDriverName(12, "Rossi", "Mario");
        s.db->laps.AppendLap(Lap(12, 1, 62000, Now.addSecs(-124), "Rossi"));
        const int32_t chosen = s.db->laps.AppendLap(Lap(12, 2, 61500, Now.addSecs(-62), "Rossi"));
        s.db->laps.AppendLap(Lap(34, 1, 65000, Now.addSecs(-30), "Bianchi"));
        TFormMain main(*s.runtime, s.prompts);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        main.show();
        auto *Button3 = Child<QPushButton>(main, "Button3");
        QVERIFY(!Button3->isEnabled()); // nothing selected yet
        QVERIFY(ClickLap(main, LapPages::PageTutti, chosen));
        QVERIFY(Button3->isEnabled());
        if (page != LapPages::PageTutti)
            ClickTab(main, page);

        TFormStampa *form = main.printForm();
        int shownMode = -1;
        QTimer::singleShot(0, form, [&] {
            if (!form->isVisible())
                return;
            shownMode = form->RAB_tutti->isEnabled() ? TFormStampa::DriverLaps : TFormStampa::BestLaps;
            form->RAB_tutti->setChecked(true);
            QTest::mouseClick(form->BBT_stampa, Qt::LeftButton);
        });
        QTest::mouseClick(Button3, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(shownMode, dialogMode);
        QCOMPARE(PdfFiles(printed), QStringList{pdf});
        const QString text = PdfText(printed.filePath(pdf));
        QVERIFY2(!LinesWith(text, line).isEmpty(), qPrintable(text));
        QVERIFY2(s.prompts.warnings.isEmpty() && s.prompts.errors.isEmpty(),
                 qPrintable((s.prompts.warnings + s.prompts.errors).join('|')));

        // The race prints from its own page.
        ClickTab(main, LapPages::PageGara);
        QVERIFY(!Button3->isEnabled());
    }

    // A long lap sheet is painted while the laps go on: a passing that
    // comes during the print is timed and stored before the print ends.
    void printingDoesNotHoldUpTiming()
    {
        PseudoTerminal finish;
        Station s({{1, finish.slavePath()}});
        QVERIFY(s.db);
        int32_t chosen = 0;
        {
            auto t = s.db->Begin();
            for (int i = 0; i < 4000; ++i)
                chosen = s.db->laps.AppendLap(Lap(12, 1 + i, 60000 + i % 997, Now.addSecs(-4000 + i), "Rossi"));
            t.Commit();
        }
        TFormMain main(*s.runtime, s.prompts);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        main.show();
        QVERIFY(ClickLap(main, LapPages::PageTutti, chosen));
        bool printing = false;
        int handledWhilePrinting = 0;
        connect(&main.station(), &StationRuntime::passingHandled, this, [&] {
            if (printing)
                ++handledWhilePrinting;
        });
        TFormStampa *form = main.printForm();
        QTimer::singleShot(0, form, [&] {
            form->RAB_tutti->setChecked(true);
            finish.write("@99\r\n");
            printing = true;
            QTest::mouseClick(form->BBT_stampa, Qt::LeftButton);
            printing = false;
        });
        QTest::mouseClick(Child<QPushButton>(main, "Button3"), Qt::LeftButton);
        QCOMPARE(handledWhilePrinting, 1);
        QCOMPARE(s.db->laps.Q_findTransp(99).value_or(LapRow{}).transp, 99);
        QCOMPARE(PdfFiles(printed), QStringList{"Rgiri-1.pdf"});
        QVERIFY(PdfText(printed.filePath("Rgiri-1.pdf")).contains("4000"));
    }

    // Laps that reach the table without passing through this window (another
    // station's, the spool's) show at F5 and at a change of page.
    void f5AndPageChangesReadTheLapTable()
    {
        Station s;
        QVERIFY(s.db);
        s.db->laps.AppendLap(Lap(12, 1, 62000, Now.addSecs(-60)));
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QCOMPARE(main.lapModel()->rowCount(), 1);
        s.db->laps.AppendLap(Lap(34, 1, 63000, Now.addSecs(-30)));
        QCOMPARE(main.lapModel()->rowCount(), 1);
        QTest::keyClick(main.lapGrid(), Qt::Key_F5);
        QCOMPARE(main.lapModel()->rowCount(), 2);
        QCOMPARE(main.statusPanel(0)->text(), QString("Laps: 2"));

        s.db->laps.AppendLap(Lap(56, 1, 64000, Now.addSecs(-10)));
        ClickTab(main, LapPages::PageOggi);
        ClickTab(main, LapPages::PageTutti);
        QCOMPARE(main.lapModel()->rowCount(), 3);
        QCOMPARE(main.lapModel()->RowAt(0).transp, 56);
        QCOMPARE(main.statusPanel(0)->text(), QString("Laps: 3"));

        // The race page likewise.
        ClickTab(main, LapPages::PageGara);
        RaceRow racer;
        racer.transp = 78;
        racer.nGiro = 1;
        s.db->races.SaveRaceRow(racer);
        QCOMPARE(main.racePage()->XDBGrid6->model()->rowCount(), 0);
        QTest::keyClick(main.racePage()->XDBGrid6, Qt::Key_F5);
        QCOMPARE(main.racePage()->XDBGrid6->model()->rowCount(), 1);
    }

    // Cerca finds a lap far below the rows read so far: "Tutti" reads down
    // to it, shows it and selects it.
    void searchShowsTheFoundLap_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("transponder") << "555";
        QTest::newRow("surname") << "zanardi";
    }
    void searchShowsTheFoundLap()
    {
        QFETCH(QString, typed);
        Station s;
        QVERIFY(s.db);
        s.db->drivers.SaveDriverName(555, "Zanardi", "Alex");
        const int32_t old = s.db->laps.AppendLap(Lap(555, 1, 61000, Now.addDays(-3), "Zanardi"));
        {
            auto t = s.db->Begin();
            for (int i = 0; i < 1500; ++i)
                s.db->laps.AppendLap(Lap(100 + i % 7, 1 + i / 7, 60000 + i, Now.addSecs(-i)));
            t.Commit();
        }
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        ClickTab(main, LapPages::PageOggi);
        s.prompts.texts = {typed};
        QTest::mouseClick(Child<QPushButton>(main, "BBT_cerca"), Qt::LeftButton);
        QVERIFY(s.prompts.infos.isEmpty());
        QCOMPARE(Pages(main)->currentIndex(), int(LapPages::PageTutti));
        QTableView *grid = main.lapGrid();
        QVERIFY(grid->currentIndex().isValid());
        QCOMPARE(main.lapModel()->RowAt(grid->currentIndex().row()).idx, old);
        QVERIFY(RowVisible(grid, grid->currentIndex().row()));
        QCOMPARE(main.lapPages()->selectedLapIdx(), old);
        QCOMPARE(main.statusPanel(2)->text(), QString("n. 555  Zanardi Alex"));
    }

    // The name shown and asked about is the drivers table's, not the one
    // the row was written with.
    void namesComeFromTheDriversTables()
    {
        Station s;
        QVERIFY(s.db);
        const int32_t unnamed = s.db->laps.AppendLap(Lap(12, 1, 62000, Now.addSecs(-90)));
        const int32_t renamed = s.db->laps.AppendLap(Lap(12, 2, 61000, Now.addSecs(-30), "Vecchio"));
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        s.db->drivers.SaveDriverName(12, "Rossi", "Mario"); // named after the laps
        for (int32_t idx : {unnamed, renamed}) {
            QVERIFY(ClickLap(main, LapPages::PageTutti, idx));
            QCOMPARE(main.statusPanel(2)->text(), QString("n. 12  Rossi Mario"));
        }
        LapMenus *menus = main.lapMenus();
        ClickItem(OpenMenu(main.lapGrid(), menus->LMDPopupMenu1),
                  menus->LMDPopupMenu1->findChild<QAction *>(QStringLiteral("Disabilita1")));
        QCOMPARE(s.prompts.questions, QStringList{"Confermi la disabilitazione del n.: 12 (Rossi Mario)?"});
        // Read again, the row written without a name shows the driver's; the
        // row written with a name keeps it (a rented transponder changes hands).
        main.lapPages()->refreshAction()->trigger(); // F5, the key is tried above
        AfterTheStore();
        const LapTableModel *all = main.lapModel();
        const auto nameOf = [all](int32_t idx) {
            const int row = all->RowOfIdx(idx);
            return all->index(row, all->ColumnOf(F::Cognome)).data().toString() + ' ' +
                   all->index(row, all->ColumnOf(F::Nome)).data().toString();
        };
        QCOMPARE(nameOf(unnamed), QString("Rossi Mario"));
        QCOMPARE(nameOf(renamed), QString("Vecchio "));
    }

    // One ranking on the race page and on the printed results: most laps,
    // then the least total time; the best lap is a column.
    void raceRankingOnScreenAndOnPaper()
    {
        Station s;
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        main.show();
        const struct {
            int32_t transp;
            int laps;
            int32_t total, best;
        } racers[] = {{7, 5, 300000, 55000}, {8, 6, 330000, 61000}, {9, 5, 290000, 57000}};
        for (const auto &r : racers) {
            RaceRow row;
            row.transp = r.transp;
            row.nGiro = r.laps;
            row.tTotale = r.total;
            row.best = r.best;
            row.tempo = r.best;
            row.cognome = QStringLiteral("Kart%1").arg(r.transp);
            s.db->races.SaveRaceRow(row);
        }
        ClickTab(main, LapPages::PageGara);
        const QAbstractItemModel *standings = main.racePage()->XDBGrid6->model();
        QStringList onScreen;
        for (int r = 0; r < standings->rowCount(); ++r)
            onScreen << standings->index(r, 1).data().toString();
        QCOMPARE(onScreen, (QStringList{"8", "9", "7"}));
        QCOMPARE(standings->index(2, 7).data().toString(), QString("55.000"));
        // A click on a title does not rank the race another way.
        QHeaderView *titles = main.racePage()->XDBGrid6->horizontalHeader();
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(7) + 5, titles->height() / 2));
        QCOMPARE(standings->index(0, 1).data().toString(), QString("8"));

        QTest::mouseClick(main.racePage()->BUT_stampaGara, Qt::LeftButton);
        QTRY_COMPARE(PdfFiles(printed), QStringList{"Rgara-1.pdf"});
        const QString text = PdfText(printed.filePath("Rgara-1.pdf"));
        const int k8 = text.indexOf("Kart8"), k9 = text.indexOf("Kart9"), k7 = text.indexOf("Kart7");
        QVERIFY2(k8 >= 0 && k8 < k9 && k9 < k7, qPrintable(text));
        QVERIFY(LinesWith(text, "Kart7").value(0).contains("55.000"));
    }

    // A public display: every action that deletes, disables, names,
    // reconfigures or runs the race is off, through its menu item, button,
    // control or key; trying it changes nothing and asks nothing.
    void publicDisplayOffersNoDestructiveAction_data()
    {
        QTest::addColumn<QString>("kind"); // menu1, menu2, menu3, button, control, key
        QTest::addColumn<QString>("name");
        for (const char *name : {"Disabilita1", "Abilita1", "CancellaGiri1", "ACT_nome", "ACT_pitIn", "ACT_pitOut",
                                 "ACT_cancellaPit"})
            QTest::newRow(name) << "menu1" << name;
        for (const char *name : {"Riabilita1", "RiabilitaTutti1"})
            QTest::newRow(name) << "menu2" << name;
        QTest::newRow("MenuItem5") << "menu3" << "MenuItem5";
        for (const char *name : {"BUT_cancella", "BBT_setup", "Button2"})
            QTest::newRow(name) << "button" << name;
        for (const char *name : {"EDI_tDurata", "EDI_gDurata", "EDI_chiusura", "CHB_autostart", "CHB_stampaAuto",
                                 "CHB_anteprima", "CHB_seGaraFinita", "CHB_pagato"})
            QTest::newRow(name) << "control" << name;
        QTest::newRow("F9") << "key" << "F9";
    }
    void publicDisplayOffersNoDestructiveAction()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        for (const bool publicDisplay : {false, true}) {
            PseudoTerminal finish, pitIn, pitOut;
            Station s({{1, finish.slavePath()}, {4, pitIn.slavePath()}, {5, pitOut.slavePath()}},
                      [publicDisplay](SettingsStore &st) {
                          st.WriteInt("pubblic", publicDisplay ? 1 : 0);
                          st.WriteBool("manpit", true);
                      });
            QVERIFY(s.db);
            s.db->laps.AppendLap(Lap(12, 1, 62000, Now.addSecs(-60), "Rossi"));
            LapRow pit = Lap(12, 0, 0, Now.addSecs(-30));
            pit.tempo.reset();
            pit.tipo = 1;
            const int32_t pitIdx = s.db->laps.AppendLap(pit);
            s.db->drivers.AddToBlacklist(34);
            TFormMain main(*s.runtime, s.prompts);
            main.show();
            QVERIFY(QTest::qWaitForWindowActive(&main));
            s.prompts.answer = true;
            s.prompts.texts = {QStringLiteral("Neri Ugo")};
            s.prompts.pitAt = QDateTime::currentDateTime();
            QVERIFY(ClickLap(main, LapPages::PageTutti, pitIdx));
            LapMenus *menus = main.lapMenus();
            bool enabled = false;
            if (kind.startsWith("menu")) {
                QMenu *menu = kind == "menu1" ? menus->LMDPopupMenu1
                              : kind == "menu2" ? menus->LMDPopupMenu2
                                                : menus->LMDPopupMenu3;
                if (kind == "menu2")
                    ClickTab(main, LapPages::PageBlackList);
                if (kind == "menu3")
                    ClickTab(main, LapPages::PageGara);
                QTableView *grid = kind == "menu1"   ? main.lapGrid()
                                   : kind == "menu2" ? main.lapPages()->grid(LapPages::PageBlackList)
                                                     : main.racePage()->XDBGrid6;
                OpenMenu(grid, menu);
                QAction *action = menu->findChild<QAction *>(name);
                QVERIFY(action);
                enabled = action->isEnabled() && action->isVisible();
                ClickItem(menu, action);
            } else if (kind == "button") {
                auto *button = Child<QAbstractButton>(main, name.toLatin1());
                QVERIFY(button);
                enabled = button->isEnabled();
                if (enabled) {
                    // Close what the button opens at once.
                    QTimer::singleShot(0, [] {
                        if (QWidget *modal = QApplication::activeModalWidget())
                            modal->close();
                    });
                }
                QTest::mouseClick(button, Qt::LeftButton);
            } else if (kind == "control") {
                auto *control = Child<QWidget>(main, name.toLatin1());
                QVERIFY(control);
                enabled = control->isEnabled();
            } else {
                enabled = main.racePage()->ACT_gara->isEnabled();
                QTest::keyClick(&main, Qt::Key_F9);
            }
            QCoreApplication::processEvents();
            QCOMPARE(enabled, !publicDisplay);
            if (publicDisplay) {
                QVERIFY2(s.prompts.questions.isEmpty(), qPrintable(s.prompts.questions.join('|')));
                QVERIFY(s.prompts.asked.isEmpty());
                QCOMPARE(s.db->laps.LapTableCount(), 2);
                QCOMPARE(s.db->drivers.BlacklistRows(), QList<int32_t>{34});
                QVERIFY(s.db->drivers.LookupDriver(12).cognome.isEmpty());
                QVERIFY(!main.station().timing().race.raceRunning);
            }
            main.CloseWithoutAsking();
        }
    }

    // The actions of the menus and buttons that no other case tries, each
    // through its widget, checked in the store.
    void menusAndButtonsDoTheirWork_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("blacklist"); // after, joined by ','
        QTest::addColumn<int>("laps");          // rows of the lap table after
        QTest::addColumn<QString>("driver");    // surname of 56 after
        QTest::newRow("Riabilita1") << "Riabilita1" << "78" << 3 << "";
        QTest::newRow("RiabilitaTutti1") << "RiabilitaTutti1" << "" << 3 << "";
        QTest::newRow("ACT_cancellaPit") << "ACT_cancellaPit" << "34,78" << 2 << "";
        QTest::newRow("ACT_pitIn") << "ACT_pitIn" << "34,78" << 4 << "";
        QTest::newRow("ACT_pitOut") << "ACT_pitOut" << "34,78" << 4 << "";
        QTest::newRow("MenuItem5") << "MenuItem5" << "34,78" << 3 << "Neri";
        QTest::newRow("BUT_cancella: the laps of that day") << "BUT_cancella" << "34,78" << 1 << "";
        QTest::newRow("CHB_pagato") << "CHB_pagato" << "34,78" << 3 << "";
    }
    void menusAndButtonsDoTheirWork()
    {
        QFETCH(QString, name);
        QFETCH(QString, blacklist);
        QFETCH(int, laps);
        QFETCH(QString, driver);
        PseudoTerminal finish, pitIn, pitOut;
        Station s({{1, finish.slavePath()}, {4, pitIn.slavePath()}, {5, pitOut.slavePath()}},
                  [](SettingsStore &st) { st.WriteBool("manpit", true); });
        QVERIFY(s.db);
        s.db->laps.AppendLap(Lap(12, 1, 62000, Now.addDays(-1), "Rossi"));
        const int32_t lapIdx = s.db->laps.AppendLap(Lap(12, 1, 62000, Now.addSecs(-60), "Rossi"));
        LapRow pit = Lap(12, 0, 0, Now.addSecs(-30));
        pit.tempo.reset();
        pit.tipo = 1;
        const int32_t pitIdx = s.db->laps.AppendLap(pit);
        s.db->drivers.AddToBlacklist(34);
        s.db->drivers.AddToBlacklist(78);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        RaceRow racer;
        racer.transp = 56;
        racer.nGiro = 1;
        s.db->races.SaveRaceRow(racer);
        s.prompts.answer = true;
        s.prompts.texts = {QStringLiteral("Neri Ugo")};
        LapMenus *menus = main.lapMenus();
        if (name.startsWith("Riabilita")) {
            ClickTab(main, LapPages::PageBlackList);
            QTableView *grid = main.lapPages()->grid(LapPages::PageBlackList);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
            ClickItem(OpenMenu(grid, menus->LMDPopupMenu2), menus->LMDPopupMenu2->findChild<QAction *>(name));
        } else if (name == "ACT_cancellaPit") {
            QVERIFY(ClickLap(main, LapPages::PageTutti, pitIdx));
            ClickItem(OpenMenu(main.lapGrid(), menus->LMDPopupMenu1), menus->ACT_cancellaPit);
            QVERIFY(s.prompts.questions.value(0).endsWith("Confermi la cancellazione del Pit IN?"));
        } else if (name.startsWith("ACT_pit")) {
            // The pit the loop missed, at the time the pit dialog gives.
            const int tipo = name == "ACT_pitIn" ? 1 : 2;
            s.prompts.pitAt = Now.addSecs(-45);
            QVERIFY(ClickLap(main, LapPages::PageTutti, lapIdx));
            ClickItem(OpenMenu(main.lapGrid(), menus->LMDPopupMenu1), tipo == 1 ? menus->ACT_pitIn : menus->ACT_pitOut);
            QVERIFY(s.prompts.questions.value(0).startsWith(
                QStringLiteral("12\nConfermi l'inserimento di un Pit %1 alle ore: ").arg(tipo == 1 ? "IN" : "OUT")));
            int pits = 0;
            for (const LapRow &r : s.db->laps.Q_selGiri(12, std::nullopt))
                pits += r.tipo == tipo && r.hits == -1 && r.data == Now.addSecs(-45);
            QCOMPARE(pits, 1);
        } else if (name == "MenuItem5") {
            ClickTab(main, LapPages::PageGara);
            QTableView *grid = main.racePage()->XDBGrid6;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
            ClickItem(OpenMenu(grid, menus->LMDPopupMenu3), menus->LMDPopupMenu3->findChild<QAction *>(name));
        } else if (name == "BUT_cancella") {
            QTimer::singleShot(0, [] {
                auto *dialog = qobject_cast<TFormCancella *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->LMDCalendarEdit1->setDate(Now.date());
                QTest::mouseClick(dialog->LMDButton2, Qt::LeftButton);
                dialog->accept();
            });
            QTest::mouseClick(Child<QPushButton>(main, "BUT_cancella"), Qt::LeftButton);
            AfterTheStore();
        } else {
            QTest::mouseClick(Child<QCheckBox>(main, "CHB_pagato"), Qt::LeftButton);
            QVERIFY(main.station().raceSettings().onlyRegistered);
        }
        QStringList black;
        for (int32_t t : s.db->drivers.BlacklistRows())
            black << QString::number(t);
        QCOMPARE(black.join(','), blacklist);
        QCOMPARE(s.db->laps.LapTableCount(), laps);
        QCOMPARE(main.lapModel()->rowCount(), laps);
        QCOMPARE(s.db->drivers.LookupDriver(56).cognome, driver);
    }

    // A feed that cannot listen says so in the status bar and in the log.
    void feedThatCannotListenIsShown()
    {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        Station s;
        QVERIFY(s.db);
        s.runtime.reset();
        s.net = std::make_unique<TDataNet>(QHostAddress::LocalHost, taken.serverPort());
        s.runtime = std::make_unique<StationRuntime>(*s.db, *s.net);
        TFormMain main(*s.runtime, s.prompts);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("lap feed cannot listen on 127.0.0.1 \\d+"));
        main.show();
        auto *feed = Child<QLabel>(main, "LAB_feed");
        QVERIFY(feed && feed->isVisible());
        QVERIFY2(feed->text().startsWith(QStringLiteral("Feed giri spento: 127.0.0.1:%1 non disponibile (")
                                             .arg(taken.serverPort())),
                 qPrintable(feed->text()));
    }
};

int main(int argc, char *argv[])
{
    // The screen of the laptop beside the track.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KESTRINO_TEST_FIXTURES "/screens/1366x768.json");
    QApplication app(argc, argv);
    TstWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
