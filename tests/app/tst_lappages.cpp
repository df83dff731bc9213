// The lap pages over a small station database: what each page lists, the
// text and colour of its cells, live rows, sorting, the race grid, and the
// layouts kept across runs.

#include "AppStation.h"
#include "app/LapChart.h"
#include "app/LapGridStyle.h"
#include "app/LapPages.h"
#include "app/Main.h"
#include "app/RacePage.h"
#include "support/PseudoTerminal.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

// Checks the lap pages from the outside: rows go into a station's database, a main window is built
// over it, and the tests read back the models, grids, status texts and chart the operator would
// see. Most cases store their rows before the window is built and then select a lap, because the
// driver and best lap pages take their driver or day from the selected one. Rows arriving later
// are stored first and then announced through lapRowWritten, which the open pages follow. The
// tests of cell text and warning colours need no station and fill a LapTableModel directly. The
// declaration below lets a LapRow travel in a QVariant, as a test data column requires.
Q_DECLARE_METATYPE(LapRow)

using F = LapTableModel::Field;
using namespace LapGridStyle;

namespace {

// Ten in the morning leaves room on both sides: the offsets used below, from 1202 seconds back to
// 185 seconds forward, stay within the same day whatever the hour of the run.
const QDateTime Today = QDateTime(QDate::currentDate(), QTime(10, 0));
const QDateTime Yesterday = Today.addDays(-1);

// Times are in milliseconds, and an empty tempo makes a row without a lap time, such as a pit row.
// The 20 hits and strength of 120 lie above the warning limits of 10 and 80, so a row made here
// keeps its plain colour unless a test lowers them.
LapRow Lap(int32_t transp, std::optional<int32_t> tempo, const QDateTime &when, const QString &cognome = {})
{
    LapRow r;
    r.transp = transp;
    r.tempo = tempo;
    r.data = when;
    r.cognome = cognome;
    r.hits = 20;
    r.strength = 120;
    return r;
}

// The column is looked up by field because the pages do not share one set of columns; where a page
// lacks the field, ColumnOf gives -1.
QString Cell(const LapTableModel *m, int row, F field)
{
    return m->index(row, m->ColumnOf(field)).data().toString();
}

// An invalid QVariant means that the cell asks for no colour of its own, so tests compare with
// QVariant() for a plain cell.
QVariant Background(const LapTableModel *m, int row, F field)
{
    return m->index(row, m->ColumnOf(field)).data(Qt::BackgroundRole);
}

// Walks the rows the model holds at this moment, in their displayed order, so one comparison
// checks both content and sorting. Rows not yet fetched are not in the result.
QList<int32_t> Transponders(const LapTableModel *m)
{
    QList<int32_t> t;
    for (int r = 0; r < m->rowCount(); ++r)
        t << m->RowAt(r).transp;
    return t;
}

// Keeps the optional, so a row without a time would show up as an empty entry and not as zero.
QList<std::optional<int32_t>> Times(const LapTableModel *m)
{
    QList<std::optional<int32_t>> t;
    for (int r = 0; r < m->rowCount(); ++r)
        t << m->RowAt(r).tempo;
    return t;
}

// Makes the lap of that idx the selected one, as a click in "Tutti" does.
void SelectLap(TFormMain &main, int32_t idx)
{
    QTableView *grid = main.lapGrid();
    const int row = main.lapModel()->RowOfIdx(idx);
    // A failed check returns from this helper alone; the calling test is marked as failed but goes
    // on.
    QVERIFY(row >= 0);
    // Sets the current index and the selection together. Column 0 will do, since the Rows flag
    // widens the selection to the whole row.
    grid->selectionModel()->setCurrentIndex(main.lapModel()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// count laps of seven karts, a second apart back from Today.
void StoreLaps(TDataB &db, int count)
{
    // One transaction spans the loop, so SQLite does not have to commit each insert separately.
    auto t = db.Begin();
    // Lap 0 is transponder 100 with 60.000 at Today; lap 8 is transponder 101 with 60.008, eight
    // seconds earlier. No two laps share a time of day, so newest first has exactly one right
    // order.
    for (int i = 0; i < count; ++i)
        db.laps.AppendLap(Lap(100 + i % 7, 60000 + i, Today.addSecs(-i)));
    t.Commit();
}

// A lap stored and handed on, as the lap computation does.
void Arrive(Station &s, LapRow r)
{
    // The row is taken by value, so the new idx goes into the local copy. It must be set before
    // the row is announced, because the pages are later asked for rows by idx.
    r.idx = s.db->laps.AppendLap(r);
    // The tests look at the models straight after this call without running the message loop, so
    // the pages have to take the row in before it returns.
    s.runtime->timing().freeLaps.lapRowWritten(r);
}

// Looks the tab widget up by its object name, which must stay the same as in the main window;
// findChild gives null when no child has it.
QTabWidget *Pages(TFormMain &main) { return main.findChild<QTabWidget *>(QStringLiteral("LMDPageControl2")); }

} // namespace

class TstLapPages : public QObject {
    Q_OBJECT
private slots:
    void pagesListWhatTheirQueriesGive()
    {
        Station s({}, [](SettingsStore &st) { st.WriteInt("tMinimo", 30); });
        QVERIFY(s.db);
        LapStore &laps = s.db->laps;
        const int32_t old = laps.AppendLap(Lap(7, 60500, Yesterday, "Rossi"));
        laps.AppendLap(Lap(7, 65000, Today.addSecs(10), "Rossi"));
        const int32_t best7 = laps.AppendLap(Lap(7, 61500, Today.addSecs(80), "Rossi"));
        LapRow pit = Lap(7, std::nullopt, Today.addSecs(90), "Rossi");
        pit.tipo = 1;
        laps.AppendLap(pit);
        laps.AppendLap(Lap(7, 25000, Today.addSecs(115), "Rossi")); // under tMinimo: cut
        const int32_t last7 = laps.AppendLap(Lap(7, 70000, Today.addSecs(185), "Rossi"));
        laps.AppendLap(Lap(8, 62000, Today.addSecs(20), "Bianchi"));
        laps.AppendLap(Lap(9, 1000, Today.addSecs(30), "Verdi")); // one second: never a best lap
        s.db->drivers.SaveDriverName(9, "Verdi", "Luca");
        s.db->drivers.SaveDriverName(7, "Rossi", "");
        s.db->drivers.AddToBlacklist(9);

        TFormMain main(*s.runtime, s.prompts);
        main.show();
        LapPages *p = main.lapPages();
        QCOMPARE(main.statusPanel(0)->text(), QString("Laps: 8"));
        SelectLap(main, last7);
        QCOMPARE(main.statusPanel(2)->text(), QString("n. 7  Rossi "));

        Pages(main)->setCurrentIndex(LapPages::PagePilota);
        const LapTableModel *driver = p->model(LapPages::PagePilota);
        QCOMPARE(Transponders(driver), QList<int32_t>({7, 7, 7, 7, 7, 7}));
        QCOMPARE(driver->RowAt(0).idx, last7); // newest first, pit row included
        QCOMPARE(Cell(driver, 2, F::Tipo), QString("IN"));
        QCOMPARE(driver->index(2, driver->ColumnOf(F::Tipo)).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::red));
        QCOMPARE(Cell(driver, 1, F::Tempo), QString("cut"));
        QCOMPARE(main.statusPanel(1)->text(), QString("Sel.: 6"));
        // The driver's best over every day is marked, not today's, and a cut
        // lap is no best lap.
        QCOMPARE(driver->HighlightBestTime(), 60500);
        QCOMPARE(Background(driver, driver->RowOfIdx(old), F::Nome), QVariant(PAN_meglio));
        QCOMPARE(Background(driver, driver->RowOfIdx(best7), F::Nome), QVariant());
        QCOMPARE(p->grid(LapPages::PagePilota)->currentIndex().row(), 0); // the selected lap stays selected

        Pages(main)->setCurrentIndex(LapPages::PageOggi);
        const LapTableModel *today = p->model(LapPages::PageOggi);
        QCOMPARE(Times(today), (QList<std::optional<int32_t>>{1000, 25000, 61500, 62000, 65000, 70000}));
        QCOMPARE(today->HighlightBestTime(), 61500); // the one-second lap is no best lap
        QCOMPARE(Cell(today, 0, F::Tempo), QString("no"));
        QCOMPARE(main.statusPanel(1)->text(), QString("Sel.: 6"));

        Pages(main)->setCurrentIndex(LapPages::PageMigliori);
        const LapTableModel *best = p->model(LapPages::PageMigliori);
        QCOMPARE(Transponders(best), QList<int32_t>({7, 8}));
        QCOMPARE(Cell(best, 0, F::Tempo), QString("1:01.500"));
        QCOMPARE(best->ColumnOf(F::Tipo), -1);
        QVERIFY(!p->progressBar()->isVisible());

        Pages(main)->setCurrentIndex(LapPages::PageBlackList);
        const QStandardItemModel *off = p->blackListModel();
        QCOMPARE(off->rowCount(), 1);
        QCOMPARE(off->item(0, 0)->text(), QString("9"));
        QCOMPARE(off->item(0, 1)->text(), QString("Verdi"));
        QCOMPARE(off->item(0, 2)->text(), QString("Luca"));

        Pages(main)->setCurrentIndex(LapPages::PageTutti);
        QCOMPARE(main.statusPanel(1)->text(), QString());
        QVERIFY(main.lapModel()->HighlightBestTime() == 0);
    }

    // The lap of transponder 6 is both faster and from today, so it would show up if the page used
    // the current day or all days in place of the selected lap's day.
    void bestPageTakesTheSelectedLapsDay()
    {
        Station s;
        QVERIFY(s.db);
        const int32_t old = s.db->laps.AppendLap(Lap(5, 58000, Yesterday));
        s.db->laps.AppendLap(Lap(6, 57000, Today));
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        SelectLap(main, old);
        Pages(main)->setCurrentIndex(LapPages::PageMigliori);
        QCOMPARE(Transponders(main.lapPages()->model(LapPages::PageMigliori)), QList<int32_t>({5}));
    }

    // The expected texts rest on the 30 second minimum and the 1000 metre track that cellText
    // sets; changing either there changes the results here.
    void cellText_data()
    {
        QTest::addColumn<LapRow>("row");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        // A fixed date, unlike Today, lets the expected text be written out in full.
        LapRow lap = Lap(3, 62345, QDateTime(QDate(2026, 5, 4), QTime(9, 8, 7)));
        lap.interm1 = 20500;
        lap.nGiro = 4;
        QTest::newRow("lap time") << lap << false << int(F::Tempo) << "1:02.345";
        QTest::newRow("date with seconds") << lap << false << int(F::Data) << "04/05/2026 09:08:07";
        // 1000 metres in 62.345 seconds is 16.04 metres a second, or 57.74 km/h, shown with one
        // decimal.
        QTest::newRow("speed") << lap << false << int(F::Vel) << "57.7";
        QTest::newRow("split") << lap << false << int(F::Interm1) << "20.500";
        QTest::newRow("missing split") << lap << false << int(F::Interm2) << "";
        QTest::newRow("disabled time") << lap << true << int(F::Tempo) << "no";
        QTest::newRow("disabled split") << lap << true << int(F::Interm1) << "no";
        // The disabled state is looked at before the missing value, so even an empty split reads
        // "no".
        QTest::newRow("disabled missing split") << lap << true << int(F::Interm3) << "no";
        // The minimum itself still counts as a lap; one millisecond less, in the next row, is cut.
        QTest::newRow("at the minimum") << Lap(3, 30000, Today) << false << int(F::Tempo) << "30.000";
        QTest::newRow("under the minimum") << Lap(3, 29999, Today) << false << int(F::Tempo) << "cut";
        // 86399999 is one millisecond short of 24 hours. The model treats it as a mark and not as
        // a time, leaving the time and the speed blank.
        QTest::newRow("lap not completed") << Lap(3, 86399999, Today) << false << int(F::Tempo) << "";
        QTest::newRow("no speed without a lap") << Lap(3, 86399999, Today) << false << int(F::Vel) << "";
        QTest::newRow("lap number") << lap << false << int(F::Giro) << "4";
        // A pit row with -1 for hits and strength: these are shown as blanks, not as negative
        // numbers.
        LapRow manualPit = Lap(3, std::nullopt, Today);
        manualPit.tipo = 2;
        manualPit.hits = -1;
        manualPit.strength = -1;
        QTest::newRow("pit out") << manualPit << false << int(F::Tipo) << "OUT";
        QTest::newRow("manual pit hits") << manualPit << false << int(F::Hits) << "";
        QTest::newRow("manual pit strength") << manualPit << false << int(F::Strength) << "";
        QTest::newRow("no lap number") << manualPit << false << int(F::Giro) << "";
        LapRow weak = lap;
        weak.battlow = true;
        // Zero counts as no temperature reading and gives an empty cell.
        weak.trTemp = 0;
        weak.trVolt = 3.46;
        QTest::newRow("battery") << weak << false << int(F::Battlow) << "low";
        QTest::newRow("no temperature") << weak << false << int(F::TrTemp) << "";
        QTest::newRow("volt") << weak << false << int(F::TrVolt) << "3.5";
    }

    void cellText()
    {
        QFETCH(LapRow, row);
        QFETCH(bool, disabled);
        QFETCH(int, field);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale::c());
        LapTableModel m(LapTableModel::AllLapsColumns(), &LapTableModel::NewestFirst);
        m.SetLapRules(1000, 30, 0);
        if (disabled)
            m.SetDisabled({row.transp});
        m.Reload({row});
        QCOMPARE(Cell(&m, 0, F(field)), text);
    }

    // The rows sit on both sides of each limit: 9 hits warn and 10 do not, a strength of 79 warns
    // and 80 does not.
    void weakReadingsColourTheRow_data()
    {
        QTest::addColumn<bool>("battlow");
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("offending"); // -1: no warning
        // All three readings are weak here, but one cell is named as the cause: the battery comes
        // before the hits, and the hits before the signal.
        QTest::newRow("battery first") << true << 3 << 50 << int(F::Battlow);
        QTest::newRow("few hits") << false << 9 << 50 << int(F::Hits);
        QTest::newRow("weak signal") << false << 10 << 79 << int(F::Strength);
        QTest::newRow("good reading") << false << 10 << 80 << -1;
        // Zero and -1 mean that there is no reading, so they raise no warning although they are
        // below the limits.
        QTest::newRow("hits not reported") << false << 0 << 0 << -1;
        QTest::newRow("manual pit row") << false << -1 << -1 << -1;
    }

    void weakReadingsColourTheRow()
    {
        QFETCH(bool, battlow);
        QFETCH(int, hits);
        QFETCH(int, strength);
        QFETCH(int, offending);
        LapRow r = Lap(3, 60000, Today);
        r.battlow = battlow;
        r.hits = hits;
        r.strength = strength;
        LapTableModel m(LapTableModel::AllLapsColumns(), &LapTableModel::NewestFirst);
        m.Reload({r});
        // Tempo and Cognome are never the cause of a warning, so they show the colour the rest of
        // the row takes.
        for (const F field : {F::Battlow, F::Hits, F::Strength, F::Tempo, F::Cognome}) {
            // Without a warning no cell is coloured; otherwise the cause gets PAN_err and its
            // neighbours PAN_warning.
            const QVariant expected = offending < 0 ? QVariant() : field == F(offending) ? QVariant(PAN_err)
                                                                                       : QVariant(PAN_warning);
            QCOMPARE(Background(&m, 0, field), expected);
            const QFont font = m.index(0, m.ColumnOf(field)).data(Qt::FontRole).value<QFont>();
            // The lap time is bold in any case, the weak reading only when it is the cause. With
            // -1 the cast matches none of these fields.
            QCOMPARE(font.bold(), field == F(offending) || field == F::Tempo);
        }
        // The best lap mark wins over the warning.
        m.SetHighlightBestTime(60000, false);
        // The marked time equals this row's 60000, so even the cell that was PAN_err for few hits
        // now has the best lap colour.
        QCOMPARE(Background(&m, 0, F::Hits), QVariant(PAN_meglio));
    }

    void liveLapsTakeTheirPlaceAndKeepTheSelection()
    {
        Station s;
        QVERIFY(s.db);
        s.db->laps.AppendLap(Lap(1, 61000, Today));
        const int32_t chosen = s.db->laps.AppendLap(Lap(2, 63000, Today.addSecs(5)));
        s.db->laps.AppendLap(Lap(3, 65000, Today.addSecs(9)));
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        SelectLap(main, chosen);
        Pages(main)->setCurrentIndex(LapPages::PageOggi);
        LapPages *p = main.lapPages();
        const LapTableModel *today = p->model(LapPages::PageOggi);
        QCOMPARE(today->HighlightBestTime(), 61000);

        // A faster lap goes on top and becomes the marked best; a slower one
        // between; a lap of another day nowhere; the selection stays.
        for (const LapRow &r : {Lap(4, 60000, Today.addSecs(20)), Lap(5, 64000, Today.addSecs(21)),
                                Lap(6, 50000, Yesterday)})
            Arrive(s, r);
        // Before the arrivals the order was 1, 2, 3 at 61000, 63000 and 65000. The 60000 goes
        // before them and the 64000 between the last two, while yesterday's 50000 stays out
        // although it is the fastest.
        QCOMPARE(Transponders(today), QList<int32_t>({4, 1, 2, 5, 3}));
        QCOMPARE(today->HighlightBestTime(), 60000);
        QCOMPARE(Background(today, 0, F::Cognome), QVariant(PAN_meglio));
        // The chosen lap has moved from row 1 to row 2, so it is recognised by idx and not by row
        // number.
        QCOMPARE(today->RowAt(p->grid(LapPages::PageOggi)->currentIndex().row()).idx, chosen);
        QCOMPARE(Transponders(main.lapModel()), QList<int32_t>({5, 4, 3, 2, 1, 6}));
        QCOMPARE(main.statusPanel(0)->text(), QString("Laps: 6"));

        // A row completed later moves to its place and stays selected.
        LapRow changed = *s.db->laps.Q_findIdx(chosen);
        // From 63000 down to 59000, ahead of the 60000 on top, so the row has to move from place 2
        // to place 0.
        changed.tempo = 59000;
        s.db->laps.UpdateLap(changed);
        // The same notice serves new and changed rows. An idx already listed moves its row and
        // adds no second one, so there are still five.
        main.station().timing().freeLaps.lapRowWritten(changed);
        QCOMPARE(Transponders(today), QList<int32_t>({2, 4, 1, 5, 3}));
        QCOMPARE(p->grid(LapPages::PageOggi)->currentIndex().row(), 0);
    }

    void allLapsAreReadAsTheGridScrolls()
    {
        Station s;
        QVERIFY(s.db);
        StoreLaps(*s.db, 1203);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        LapTableModel *all = main.lapModel();
        // The grid starts with a first part of 500 rows, while the status panel gives the count of
        // the whole table.
        QCOMPARE(all->rowCount(), 500);
        QCOMPARE(main.statusPanel(0)->text(), QString("Laps: 1203"));

        // A lap written between two parts shifts neither of them.
        Arrive(s, Lap(99, 58000, Today.addSecs(60)));
        QCOMPARE(main.statusPanel(0)->text(), QString("Laps: 1204"));
        while (all->canFetchMore({}))
            all->fetchMore({});
        QCOMPARE(all->rowCount(), 1204);
        // As many different idx values as rows shows that no lap was read twice, and with the full
        // count that none was left out.
        QSet<int32_t> seen;
        for (int r = 0; r < all->rowCount(); ++r) {
            seen.insert(all->RowAt(r).idx);
            if (r > 0)
                QVERIFY(all->RowAt(r - 1).data >= all->RowAt(r).data);
        }
        QCOMPARE(seen.size(), 1204);
    }

    void scrolledGridKeepsItsRowsInView()
    {
        Station s;
        QVERIFY(s.db);
        StoreLaps(*s.db, 200);
        TFormMain main(*s.runtime, s.prompts);
        main.resize(1000, 600);
        main.show();
        // Row positions and the scroll range depend on a grid that has been laid out, so the
        // window must really be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTableView *grid = main.lapGrid();
        // At the top the newest lap comes into view.
        Arrive(s, Lap(42, 59000, Today.addSecs(10)));
        QCOMPARE(grid->rowAt(0), 0);
        QCOMPARE(main.lapModel()->RowAt(0).transp, 42);
        // Further down the operator keeps reading the same laps.
        grid->verticalScrollBar()->setValue(50);
        // The vertical scroll bar counts rows, not pixels, so the value 50 puts row 50 at the top.
        QCOMPARE(grid->rowAt(0), 50);
        const int32_t topLap = main.lapModel()->RowAt(grid->rowAt(0)).idx;
        Arrive(s, Lap(42, 59000, Today.addSecs(20)));
        Arrive(s, Lap(42, 59000, Today.addSecs(30)));
        // Two laps came in above, so the same lap is now row 52: the grid has to scroll along by
        // two rows to keep it at the top.
        QCOMPARE(main.lapModel()->RowAt(grid->rowAt(0)).idx, topLap);
    }

    void titleClicksSortAndKeepTheCurrentLap()
    {
        Station s;
        QVERIFY(s.db);
        s.db->laps.AppendLap(Lap(30, 61000, Today, "Alfa"));
        const int32_t chosen = s.db->laps.AppendLap(Lap(10, 63000, Today.addSecs(5), "Zeta"));
        s.db->laps.AppendLap(Lap(20, 62000, Today.addSecs(9), "Beta"));
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        SelectLap(main, chosen);
        Pages(main)->setCurrentIndex(LapPages::PageOggi);
        QTableView *grid = main.lapPages()->grid(LapPages::PageOggi);
        const LapTableModel *today = main.lapPages()->model(LapPages::PageOggi);
        QHeaderView *titles = grid->horizontalHeader();
        // A point a little inside the transponder title. The clicks go to the header's viewport,
        // the widget that receives the mouse in a Qt item view.
        const int transpX = titles->sectionViewportPosition(today->ColumnOf(F::Transp)) + 5;

        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(transpX, titles->height() / 2));
        QCOMPARE(Transponders(today), QList<int32_t>({10, 20, 30})); // ascending first
        QCOMPARE(today->RowAt(grid->currentIndex().row()).idx, chosen);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(transpX, titles->height() / 2));
        QCOMPARE(Transponders(today), QList<int32_t>({30, 20, 10}));
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(transpX, titles->height() / 2));
        QCOMPARE(Transponders(today), QList<int32_t>({30, 20, 10})); // the page's own order: fastest first
        QCOMPARE(today->RowAt(grid->currentIndex().row()).idx, chosen);

        grid->sortByColumn(today->ColumnOf(F::Cognome), Qt::AscendingOrder);
        // By surname the order is Alfa, Beta, Zeta, which are transponders 30, 20 and 10.
        QCOMPARE(Transponders(today), QList<int32_t>({30, 20, 10}));
        // F5 runs the query again in the order chosen.
        main.lapPages()->refreshAction()->trigger();
        QCOMPARE(Transponders(today), QList<int32_t>({30, 20, 10}));
        QCOMPARE(today->RowAt(grid->currentIndex().row()).idx, chosen);
    }

    // moveSection takes visual positions, and logicalIndex tells which column stands at one.
    // Column 0 may neither be moved away nor be displaced by another.
    void firstColumnStaysFirst()
    {
        Station s;
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        QHeaderView *titles = main.lapGrid()->horizontalHeader();
        titles->moveSection(0, 3);
        QCOMPARE(titles->logicalIndex(0), 0);
        titles->moveSection(4, 0);
        QCOMPARE(titles->logicalIndex(0), 0);
        // A move that leaves the first place alone is kept. Finding column 4 at position 2 also
        // relies on the two earlier moves having been undone completely.
        titles->moveSection(4, 2);
        QCOMPARE(titles->logicalIndex(2), 4);
    }

    void columnsFollowTheDetectionPoints()
    {
        // Declared before the station so that it is destroyed after it and the port outlives its
        // reader.
        PseudoTerminal pitIn;
        // With detection point 4 alone configured, the split, temperature and voltage columns have
        // nothing to show and are hidden, while the pit column stays.
        Station s({{4, pitIn.slavePath()}});
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        for (int page = LapPages::PageTutti; page < LapPages::LapGrids; ++page) {
            const LapTableModel *m = main.lapPages()->model(page);
            QTableView *grid = main.lapPages()->grid(page);
            for (const F split : {F::Interm1, F::Interm2, F::Interm3, F::TrTemp, F::TrVolt})
                QVERIFY(grid->isColumnHidden(m->ColumnOf(split)));
            // The best laps page has no Tipo column, so there is nothing to ask about there.
            if (page != LapPages::PageMigliori)
                QVERIFY(!grid->isColumnHidden(m->ColumnOf(F::Tipo)));
        }
    }

    void raceGridMarksDisabledAndWeakRows()
    {
        Station s({}, [](SettingsStore &st) { st.WriteInt("tMinimo", 30); });
        QVERIFY(s.db);
        RaceRow off;
        off.transp = 9;
        off.nGiro = 3;
        off.tempo = 61000;
        off.best = 60000;
        off.tTotale = 190000;
        off.hits = 40;
        off.strength = 100;
        s.db->races.SaveRaceRow(off);
        RaceRow weak;
        weak.transp = 4;
        weak.nGiro = 3;
        weak.tempo = 20000;
        weak.best = 59000;
        weak.tTotale = 185000;
        weak.hits = 5;
        weak.strength = 100;
        s.db->races.SaveRaceRow(weak);
        s.db->drivers.AddToBlacklist(9);
        TFormMain main(*s.runtime, s.prompts);
        main.racePage()->RefreshStandings();
        const QAbstractItemModel *m = main.racePage()->XDBGrid6->model();
        QCOMPARE(m->index(0, 1).data().toString(), QString("4")); // as many laps, less time
        QCOMPARE(m->index(0, 6).data().toString(), QString("cut"));
        QCOMPARE(m->index(0, 9).data(Qt::BackgroundRole).value<QBrush>().color(), PAN_err);
        QCOMPARE(m->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(), PAN_warning);
        for (int c : {5, 6, 7})
            QCOMPARE(m->index(1, c).data().toString(), QString("no"));
        QVERIFY(!m->index(1, 2).data(Qt::BackgroundRole).isValid());
    }

    void driverChartShowsTheDayAndFollowsIt()
    {
        Station s({}, [](SettingsStore &st) { st.WriteInt("tMinimo", 30); });
        QVERIFY(s.db);
        s.db->laps.AppendLap(Lap(7, 55000, Yesterday));
        s.db->laps.AppendLap(Lap(7, 64000, Today));
        s.db->laps.AppendLap(Lap(7, 20000, Today.addSecs(20)));
        const int32_t last = s.db->laps.AppendLap(Lap(7, 62500, Today.addSecs(83)));
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        SelectLap(main, last);
        Pages(main)->setCurrentIndex(LapPages::PagePilota);
        const LapChart *chart = main.lapPages()->chart();
        // The horizontal value is the lap's place in the day and the vertical one its time in
        // seconds. The cut lap keeps place 2, so the next good lap is at 3; yesterday's 55000 is
        // left out.
        QCOMPARE(chart->LapPoints(), (QList<QPointF>{{1, 64.0}, {3, 62.5}}));
        QCOMPARE(chart->CutPoints().size(), 1);
        QCOMPARE(chart->CutPoints().first().x(), 2.0);
        QVERIFY(chart->CutPoints().first().y() < 62.5); // below the laps, off their scale
        QCOMPARE(chart->BestPoints(), (QList<QPointF>{{3, 62.5}}));

        Arrive(s, Lap(7, 61000, Today.addSecs(144)));
        QCOMPARE(chart->LapPoints().size(), 3);
        // The new lap is the fourth of the day and, at 61.0 seconds, takes the best mark over from
        // the third.
        QCOMPARE(chart->BestPoints(), (QList<QPointF>{{4, 61.0}}));
    }

    void layoutsAndWindowKeptAcrossRuns()
    {
        Station s;
        QVERIFY(s.db);
        {
            TFormMain main(*s.runtime, s.prompts);
            main.show();
            main.showNormal(); // the first start fills the screen
            main.resize(1000, 700);
            main.lapGrid()->setColumnWidth(2, 217);
            main.lapGrid()->horizontalHeader()->moveSection(3, 5);
            main.lapPages()->grid(LapPages::PageOggi)->sortByColumn(0, Qt::DescendingOrder);
            main.CloseWithoutAsking();
        }
        TFormMain again(*s.runtime, s.prompts);
        again.show();
        QCOMPARE(again.size(), QSize(1000, 700));
        QCOMPARE(again.lapGrid()->columnWidth(2), 217);
        QCOMPARE(again.lapGrid()->horizontalHeader()->visualIndex(3), 5);
        QCOMPARE(again.lapPages()->grid(LapPages::PageOggi)->horizontalHeader()->sortIndicatorOrder(),
                 Qt::DescendingOrder);
    }
};

QTEST_MAIN(TstLapPages)
#include "tst_lappages.moc"
