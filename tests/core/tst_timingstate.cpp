// The core's state rebuilt from the lap table at start: lap counters and
// the day's records.

#include "CoreStation.h"

#include <QTest>

namespace {
const QDate Day0(2026, 12, 13);
const QDate Day1(2026, 12, 14);

// Appends one lap row stamped from 10:00 plus nGiro minutes plus transp seconds, so lap 2 of
// transponder 12 falls at 10:02:12. An empty cognome leaves nome empty too.
void Lap(TDataB &db, const QDate &day, int transp, int nGiro, int tempo, const QString &cognome, const QString &categ)
{
    LapRow row;
    row.transp = transp;
    row.nGiro = nGiro;
    row.tempo = tempo;
    row.data = QDateTime(day, QTime(10, 0).addSecs(nGiro * 60 + transp));
    row.cognome = cognome;
    row.nome = cognome.isEmpty() ? QString() : QStringLiteral("N%1").arg(transp);
    row.categ = categ;
    db.laps.AppendLap(row);
}

void FillLaps(TDataB &db)
{
    Lap(db, Day0, 12, 1, 62000, "Rossi", "125");
    Lap(db, Day1, 12, 2, 61000, "Rossi", "125");
    // The only row of 34 carries number 3, so a count of 3 must come from nGiro, not from the
    // number of rows.
    Lap(db, Day1, 34, 3, 61500, "Bianchi", "125");
    Lap(db, Day1, 56, 1, 70000, "", "KZ"); // nobody's: holds no record
    Lap(db, Day1, 90, 1, 50000, "Verdi", "KZ");
}
} // namespace

class TstTimingState : public QObject {
    Q_OBJECT
private slots:
    void lapCounts()
    {
        CoreStation s;
        QVERIFY(s.Open());
        FillLaps(*s.db);
        TransponderTable &table = s.core->state.transponderTable;
        s.core->RefreshLapCounts(-1);
        QCOMPARE(table.size(), size_t(4));
        QCOMPARE(table.at(12).lapCount, 2);
        QCOMPARE(table.at(34).lapCount, 3);
        QCOMPARE(table.at(90).lapCount, 1);

        // The lap computation's state of a transponder survives a reload by
        // 0 and the deletion of the transponder's laps.
        table.at(34).lastFinishTime = 123456;
        s.db->laps.Q_delGiriTransp(34);
        s.core->RefreshLapCounts(34);
        QCOMPARE(table.at(34).lapCount, 0);
        QCOMPARE(table.at(34).lastFinishTime, 123456);
        s.db->laps.Q_delGiri(Day1, std::nullopt);
        s.core->RefreshLapCounts(0);
        QCOMPARE(table.at(12).lapCount, 1); // the lap of the day before
        QCOMPARE(table.at(90).lapCount, 0);
        QCOMPARE(table.at(34).lastFinishTime, 123456);
    }

    // A season of transponders: each one's counter, many more than the
    // 2,000 a station once kept.
    void lapCountsOfASeason()
    {
        CoreStation s;
        QVERIFY(s.Open());
        {
            auto t = s.db->Begin();
            for (int transp = 1; transp <= 5000; ++transp)
                for (int lap = 1; lap <= 1 + transp % 3; ++lap)
                    Lap(*s.db, Day0, transp, lap, 60000, "", "");
            t.Commit();
        }
        s.core->RefreshLapCounts(-1);
        const TransponderTable &table = s.core->state.transponderTable;
        QCOMPARE(table.size(), size_t(5000));
        for (int transp : {1, 2, 2000, 2001, 4999, 5000})
            QCOMPARE(table.at(transp).lapCount, 1 + transp % 3);
    }

    // At start the records come from today's counted laps only: a double
    // read, a cut lap or a disabled transponder's lap takes none.
    void dayRecordsFromTodaysLaps_data()
    {
        QTest::addColumn<int>("tMinimo");
        QTest::addColumn<int>("disabled");
        QTest::addColumn<int>("doubleRead"); // a lap of this many ms by 12
        QTest::addColumn<QStringList>("records");
        const QStringList all{"50000 Verdi N90 KZ", "61000 Rossi N12 125"};
        QTest::newRow("every lap counts") << 0 << 0 << 0 << all;
        QTest::newRow("a double read") << 0 << 0 << 400 << all;
        QTest::newRow("a pass of one second") << 0 << 0 << 1000 << all;
        QTest::newRow("cut under the minimum") << 55 << 0 << 0 << QStringList{"61000 Rossi N12 125"};
        QTest::newRow("a lap of the minimum counts") << 50 << 0 << 0 << all;
        QTest::newRow("the holder disabled") << 0 << 90 << 0 << QStringList{"61000 Rossi N12 125"};
        QTest::newRow("the holder disabled, the next lap counts")
            << 0 << 12 << 0 << QStringList{"50000 Verdi N90 KZ", "61500 Bianchi N34 125"};
    }
    void dayRecordsFromTodaysLaps()
    {
        QFETCH(int, tMinimo);
        QFETCH(int, disabled);
        QFETCH(int, doubleRead);
        QFETCH(QStringList, records);
        CoreStation s;
        s.fixture.now = QDateTime(Day1, QTime(18, 0));
        QVERIFY(s.Open([&](SettingsStore &settings) { settings.WriteInt("tMinimo", tMinimo); }));
        FillLaps(*s.db);
        if (doubleRead)
            Lap(*s.db, Day1, 12, 3, doubleRead, "Rossi", "125");
        if (disabled)
            s.db->drivers.AddToBlacklist(disabled);
        s.core->LoadDayRecords();
        QStringList held;
        for (const TDatiRecord &r : s.core->DayRecordsNow())
            held << QStringLiteral("%1 %2 %3").arg(r.bestTime).arg(r.driverName, r.category);
        held.sort();
        QCOMPARE(held, records);
        // Loading again replaces them.
        s.core->LoadDayRecords();
        QCOMPARE(s.core->DayRecordsNow().size(), records.size());
    }
};

QTEST_GUILESS_MAIN(TstTimingState)
#include "tst_timingstate.moc"
