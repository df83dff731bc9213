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
        // With -1 the still empty table is filled from the laps, one slot per transponder from
        // slot 0 on.
        s.core->RefreshLapCounts(-1);
        QCOMPARE(table[0].transponder, 12);
        QCOMPARE(table[0].lapCount, 2);
        QCOMPARE(table[1].transponder, 34);
        QCOMPARE(table[1].lapCount, 3);
        QCOMPARE(table[3].transponder, 90);
        QCOMPARE(table[4].transponder, 0);

        // The lap computation's state of a slot survives a reload by 0 and
        // the deletion of the transponder's laps.
        table[1].lastFinishTime = 123456;
        s.db->laps.Q_delGiriTransp(34);
        // Reloads the one transponder: its count drops from 3 to 0, but it keeps its slot.
        s.core->RefreshLapCounts(34);
        QCOMPARE(table[1].lapCount, 0);
        QCOMPARE(table[1].lastFinishTime, 123456);
        // Takes out the laps of Day1, leaving 12 with only its lap 1 of Day0.
        s.db->laps.Q_delGiri(Day1, std::nullopt);
        s.core->RefreshLapCounts(0);
        QCOMPARE(table[0].transponder, 12);
        QCOMPARE(table[0].lapCount, 1); // the lap of the day before
        QCOMPARE(table[3].lapCount, 0);
        QCOMPARE(table[1].lastFinishTime, 123456);
    }

    void dayRecordsFromTodaysLaps()
    {
        CoreStation s;
        // Makes Day1 today, later than its laps, which run from 10:01:56 to 10:03:34.
        s.fixture.now = QDateTime(Day1, QTime(18, 0));
        QVERIFY(s.Open());
        FillLaps(*s.db);
        s.core->LoadDayRecords();
        QStringList records;
        for (const TDatiRecord &r : s.core->DayRecordsNow())
            records << QStringLiteral("%1 %2 %3").arg(r.bestTime).arg(r.driverName, r.category);
        // Sorted as text, so the check does not depend on the order of the records.
        records.sort();
        // One record per category: in 125, 61000 beats 61500.
        QCOMPARE(records, QStringList({"50000 Verdi N90 KZ", "61000 Rossi N12 125"}));
        // Loading again replaces them.
        s.core->LoadDayRecords();
        QCOMPARE(s.core->DayRecordsNow().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstTimingState)
#include "tst_timingstate.moc"
