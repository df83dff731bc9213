// Kart numbers through the real window, offscreen: the operator opens the
// Kart menu, switches the track to kart numbers, gives a kart its
// transponder and later swaps it; the lap pages then show the kart, and its
// page holds its laps on both transponders.

#include "AppStation.h"
#include "KartDialogClicks.h"
#include "support/Passings.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

QStringList GridRows(const QTableWidget *grid)
{
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << cells.join('|');
    }
    return rows;
}

} // namespace

class TstKartMap : public QObject {
    Q_OBJECT
private slots:
    void swapThroughTheWindow()
    {
        // The PC clock the passings and the swap are stamped with, a
        // second on for each passing.
        auto pcTime = std::make_shared<QDateTime>(QDateTime::currentDateTime());
        StationClock clock;
        clock.now = [pcTime] { return *pcTime; };
        Station s({}, {}, clock);
        QVERIFY(s.db);
        const auto pass = [&s, pcTime](int transp, int64_t atMs) {
            *pcTime = pcTime->addSecs(1);
            s.runtime->OnPassing(PassingAt(1, transp, atMs));
        };
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        LapTableModel *all = main.lapModel();
        QVERIFY(main.lapGrid()->isColumnHidden(all->ColumnOf(LapTableModel::Kart)));

        OnKartDialog(main, [](KartMapDialog *d) {
            QVERIFY(!d->kartsNamed->isChecked());
            QTest::mouseClick(d->kartsNamed, Qt::LeftButton);
            GiveKart(d, 7, "12");
            QCOMPARE(d->mapGrid->rowCount(), 1);
            QCOMPARE(d->mapGrid->item(0, 0)->text(), QString("7"));
            QCOMPARE(d->mapGrid->item(0, 1)->text(), QString("12"));
        });
        QVERIFY(s.db->settings.numeriKart);
        QCOMPARE(SettingsStore(s.fixture.Folders().config, false).Load().numeriKart, true);
        QVERIFY(!main.lapGrid()->isColumnHidden(all->ColumnOf(LapTableModel::Kart)));

        pass(12, 1000);
        pass(12, 61000);
        // Transponder 12 stops answering: the kart gets 34, from now on.
        OnKartDialog(main, [](KartMapDialog *d) {
            QTest::mouseClick(d->mapGrid->viewport(), Qt::LeftButton, {},
                              d->mapGrid->visualItemRect(d->mapGrid->item(0, 0)).center());
            QCOMPARE(d->kartNumber->value(), 7);
            d->transponder->setText("34");
            QTest::mouseClick(d->assignButton, Qt::LeftButton);
            QCOMPARE(GridRows(d->mapGrid).size(), 1);
            QVERIFY(GridRows(d->mapGrid).first().startsWith("7|34|"));
            // The history, newest first: 34 from the swap, 12 until it.
            const QStringList history = GridRows(d->historyGrid);
            QCOMPARE(history.size(), 2);
            QVERIFY(history[0].startsWith("7|34|") && history[0].endsWith('|'));
            QVERIFY(history[1].startsWith("7|12|") && !history[1].endsWith('|'));
        }, "kart-map");
        pass(34, 122000);
        pass(55, 123000); // a transponder no kart carries
        pass(34, 182000);
        pass(55, 184000);
        QVERIFY(s.db->journal.WaitWritten());
        ClickTab(main, LapPages::PagePilota);
        ClickTab(main, LapPages::PageTutti);

        const int kartColumn = all->ColumnOf(LapTableModel::Kart);
        QStringList shown;
        for (int r = 0; r < all->rowCount(); ++r)
            shown << all->index(r, all->ColumnOf(LapTableModel::Transp)).data().toString() + ":" +
                         all->index(r, kartColumn).data().toString() + ":" +
                         all->index(r, all->ColumnOf(LapTableModel::Giro)).data().toString();
        // Newest first; a run's opening passing has no lap number. The lap
        // across the swap (34's first passing) is the kart's second.
        QCOMPARE(shown, (QStringList{"55::1", "34:7:3", "55::", "34:7:2", "12:7:1", "12:7:"}));

        // The kart's page holds its laps on both transponders; the status
        // bar names the kart.
        QVERIFY(ClickLap(main, LapPages::PageTutti, s.db->laps.Q_findTransp(34)->idx));
        QCOMPARE(main.lapPages()->selectedKart(), 7);
        QVERIFY(main.statusPanel(2)->text().startsWith("Kart 7"));
        ClickTab(main, LapPages::PagePilota);
        LapTableModel *driver = main.lapPages()->model(LapPages::PagePilota);
        QList<int32_t> transponders;
        for (int r = 0; r < driver->rowCount(); ++r)
            transponders << driver->RowAt(r).transp;
        QCOMPARE(transponders, (QList<int32_t>{34, 34, 12}));
        Picture(&main, "kart-laps");
        main.CloseWithoutAsking();
    }

    void badTransponderIsRefusedAndChangesNothing()
    {
        Station s;
        QVERIFY(s.db);
        TFormMain main(*s.runtime, s.prompts);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        OnKartDialog(main, [](KartMapDialog *d) {
            GiveKart(d, 7, "12");
            GiveKart(d, 7, "");
            QCOMPARE(GridRows(d->mapGrid).size(), 1);
            QVERIFY(GridRows(d->mapGrid).first().startsWith("7|12|"));
        });
        QCOMPARE(s.prompts.warnings, QStringList{"Numero di transponder non valido!"});
        QCOMPARE(s.db->karts.History().size(), 1);
        main.CloseWithoutAsking();
    }
};

QTEST_MAIN(TstKartMap)
#include "tst_kartmap.moc"
