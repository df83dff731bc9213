// Races driven by injected passings through the real store: start marker or
// autostart, standings in the race tables, the limits, every racer's
// finish, the automatic close.

#include "CoreStation.h"

#include <QTest>

namespace {

QString Ms(const std::optional<int32_t> &ms)
{
    if (!ms)
        return QStringLiteral("-");
    return *ms == NoLapYetMs ? QStringLiteral("none") : QString::number(*ms);
}

// "transp laps total last best" in the order of most laps, least time.
QStringList Standings(TDataB &db)
{
    QStringList out;
    for (const RaceRow &r : db.races.RaceRows(RaceOrder::ByLaps))
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(r.transp).arg(r.nGiro).arg(Ms(r.tTotale), Ms(r.tempo), Ms(r.best));
    return out;
}

// A race started by F9: the finish-line reader's marker at startMs.
void StartByHand(CoreStation &s, int64_t startMs)
{
    s.core->race.Start();
    const PassingOutcome out = s.core->OnPassing(Passing(1, -1, startMs), {});
    QVERIFY(out.clockStarted);
}

} // namespace

class TstRace : public QObject {
    Q_OBJECT
private slots:
    void raceToTheFinish()
    {
        CoreStation s;
        QVERIFY(s.Open([](SettingsStore &settings) { settings.WriteInt("tMinimo", 20); }));
        QVERIFY(s.AddDriver(11, "Rossi", "Mario", "KZ2", true));
        const RaceControls laps3{0, 3, false};
        StartByHand(s, 10000);
        QVERIFY(s.LapRows().isEmpty()); // the marker is no lap

        const struct {
            int transp;
            int64_t at;
            bool finished;
        } crossings[] = {
            {11, 15000, false},  {22, 16000, false},  {33, 17000, false},
            {33, 29000, false},  // 12 s: cut, not counted
            {11, 75000, false},  {22, 78000, false},  {33, 80000, false},  {11, 135000, false},
            {22, 140000, false}, {33, 145000, false}, {11, 195000, false}, // the leader's third: "In Stop"
            {44, 198000, false}, // first seen after the limit: finishes at once, no laps
            {11, 255000, false}, // finished: ignored
            {22, 200000, false}, {33, 210000, true},
        };
        for (const auto &c : crossings) {
            const PassingOutcome out = s.core->OnPassing(Passing(1, c.transp, c.at), laps3);
            QCOMPARE(out.raceFinished, c.finished);
            QCOMPARE(out.raceActivity, !c.finished);
        }
        QVERIFY(!s.core->race.raceRunning);
        QVERIFY(s.core->race.raceEnding);
        QCOMPARE(s.core->race.leaderLaps, 3);
        QCOMPARE(Standings(*s.db), (QStringList{"11 3 185000 60000 60000", "22 3 190000 60000 60000",
                                                "33 3 200000 65000 63000", "44 0 188000 none none"}));
        const RaceRow leader = *s.db->races.FindRaceRow(11);
        QCOMPARE(leader.cognome, QString("Rossi"));
        QCOMPARE(leader.categ, QString("KZ2"));
        QList<int> laps33;
        for (const RaceLapRow &l : s.db->races.RaceLaps(33))
            laps33 << l.nGiro << (l.tempo ? *l.tempo : -1);
        QCOMPARE(laps33, (QList<int>{0, NoLapYetMs, 1, 63000, 2, 65000, 3, 65000}));
        // Free practice went on storing every crossing beside the race.
        QCOMPARE(s.LapRows().size(), 15);
    }

    void cutLapIsShownThenTheNextCountsFromTheLastCounted()
    {
        CoreStation s;
        QVERIFY(s.Open([](SettingsStore &settings) { settings.WriteInt("tMinimo", 20); }));
        StartByHand(s, 0);
        s.core->OnPassing(Passing(1, 11, 5000), {});
        s.core->OnPassing(Passing(1, 11, 17000), {});
        QCOMPARE(Standings(*s.db), QStringList{"11 0 5000 12000 none"});
        s.core->OnPassing(Passing(1, 11, 65000), {});
        QCOMPARE(Standings(*s.db), QStringList{"11 1 65000 60000 60000"});
    }

    void limits_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("laps");
        QTest::addColumn<QList<qint64>>("crossings"); // race time of one racer's crossings
        QTest::addColumn<int>("endsAt");              // index of the crossing that finishes him, -1 none
        QTest::newRow("laps before minutes") << 5 << 2 << QList<qint64>{1000, 61000, 121000, 181000} << 2;
        QTest::newRow("minutes before laps")
            << 5 << 10 << QList<qint64>{1000, 100000, 200000, 299999, 300000} << 4;
        QTest::newRow("90 minutes") << 90 << 0 << QList<qint64>{1000, 5399999, 5400000} << 2;
        QTest::newRow("no limit") << 0 << 0 << QList<qint64>{1000, 61000, 5400000, 9000000} << -1;
    }
    void limits()
    {
        QFETCH(int, minutes);
        QFETCH(int, laps);
        QFETCH(QList<qint64>, crossings);
        QFETCH(int, endsAt);
        CoreStation s;
        QVERIFY(s.Open());
        StartByHand(s, 20000);
        for (int i = 0; i < crossings.size(); ++i) {
            const PassingOutcome out = s.core->OnPassing(Passing(1, 11, 20000 + crossings[i]), {minutes, laps, false});
            QCOMPARE(out.raceFinished, i == endsAt);
            QCOMPARE(s.core->race.raceRunning, endsAt < 0 || i < endsAt);
        }
    }

    void autostartAtTheFirstPassing()
    {
        CoreStation s;
        QVERIFY(s.Open());
        const RaceControls autostart{5, 0, true};
        *s.tick = 50000;
        const PassingOutcome first = s.core->OnPassing(Passing(1, 11, 3723000), autostart);
        QVERIFY(first.raceStarted && first.clockStarted && first.raceActivity);
        QVERIFY(s.core->race.raceRunning);
        // The passing lies 1 ms after the start, on both clocks.
        QCOMPARE(Standings(*s.db), QStringList{"11 0 1 none none"});
        QCOMPARE(s.core->race.raceStartTick, 49999u);
        QCOMPARE(s.core->race.ElapsedMs(), 1u);
        // Running: later passings do not start it again.
        const PassingOutcome second = s.core->OnPassing(Passing(1, 11, 3783000), autostart);
        QVERIFY(!second.raceStarted && !second.clockStarted);
        QCOMPARE(Standings(*s.db), QStringList{"11 1 60001 60000 60000"});
        // Free practice saw both as laps.
        QCOMPARE(s.LapRows().size(), 2);
    }

    void autostartOnASplitLoopCountsOnlyFinishCrossings()
    {
        CoreStation s;
        QVERIFY(s.Open());
        const RaceControls autostart{5, 0, true};
        QVERIFY(s.core->OnPassing(Passing(3, 11, 10000), autostart).raceStarted);
        QVERIFY(Standings(*s.db).isEmpty());
        s.core->OnPassing(Passing(1, 11, 15000), autostart);
        QCOMPARE(Standings(*s.db), QStringList{"11 0 5001 none none"});
    }

    void markerWhileRunningMovesTheStart()
    {
        CoreStation s;
        QVERIFY(s.Open());
        StartByHand(s, 1000);
        // 25 hours: a day and an hour on the session clock.
        s.core->OnPassing(Passing(1, -1, 25 * 3600000LL), {});
        QCOMPARE(s.core->race.raceStartTime, 25 * 3600000LL);
        s.core->OnPassing(Passing(1, 11, 25 * 3600000LL + 4000), {});
        QCOMPARE(Standings(*s.db), QStringList{"11 0 4000 none none"});
        QVERIFY(s.LapRows().size() == 1);
    }

    void crossingsBeforeTheMarkerDoNotCount()
    {
        CoreStation s;
        QVERIFY(s.Open());
        StartByHand(s, 1000);
        s.core->OnPassing(Passing(1, 11, 61000), {});
        s.core->race.Stop();
        // F9 again: until the finish-line reader's marker arrives there is no
        // race time, and the previous race's start must not be used.
        s.core->race.Start();
        s.core->OnPassing(Passing(1, 22, 500000), {});
        QVERIFY(Standings(*s.db).isEmpty());
        s.core->OnPassing(Passing(1, -1, 510000), {});
        s.core->OnPassing(Passing(1, 22, 515000), {});
        QCOMPARE(Standings(*s.db), QStringList{"22 0 5000 none none"});
    }

    void resetEmptiesTheTables()
    {
        CoreStation s;
        QVERIFY(s.Open());
        StartByHand(s, 0);
        s.core->OnPassing(Passing(1, 11, 1000), {});
        s.core->OnPassing(Passing(1, 11, 61000), {});
        QCOMPARE(s.core->race.leaderLaps, 1);
        s.core->race.ResetRace();
        QVERIFY(Standings(*s.db).isEmpty());
        QVERIFY(s.db->races.RaceLaps(11).isEmpty());
        QCOMPARE(s.core->race.leaderLaps, 0);
        QCOMPARE(s.core->state.raceTable[0].transponder, 0);
        QCOMPARE(s.core->state.raceTable[0].bestLap, NoLapYetMs);
    }

    void fullRaceIgnoresNewcomers()
    {
        CoreStation s;
        QVERIFY(s.Open());
        StartByHand(s, 0);
        for (int i = 0; i < TransponderSlots; ++i)
            s.core->state.raceTable[size_t(i)].transponder = 10000 + i;
        const PassingOutcome out = s.core->OnPassing(Passing(1, 11, 1000), {});
        QVERIFY(!out.raceFinished && out.raceActivity);
        QVERIFY(Standings(*s.db).isEmpty());
    }

    void automaticClose_data()
    {
        QTest::addColumn<int>("closeAfter");
        QTest::addColumn<bool>("onlyWhenEnding");
        QTest::addColumn<bool>("limitReached");
        QTest::addColumn<int>("quietMs");
        QTest::addColumn<bool>("due");
        QTest::newRow("not yet") << 30 << false << false << 30000 << false;
        QTest::newRow("30 s after the last passing") << 30 << false << false << 30001 << true;
        QTest::newRow("waits for the limit") << 30 << true << false << 600000 << false;
        QTest::newRow("limit reached, 30 s quiet") << 30 << true << true << 30001 << true;
        QTest::newRow("switched off") << 0 << false << true << 600000 << false;
    }
    void automaticClose()
    {
        QFETCH(int, closeAfter);
        QFETCH(bool, onlyWhenEnding);
        QFETCH(bool, limitReached);
        QFETCH(int, quietMs);
        QFETCH(bool, due);
        CoreStation s;
        QVERIFY(s.Open());
        StartByHand(s, 0);
        // Two racers: the leader reaches the one-lap limit (when asked to)
        // and finishes, the other never comes back.
        const RaceControls controls{0, limitReached ? 1 : 0, false};
        s.core->OnPassing(Passing(1, 22, 500), controls);
        s.core->OnPassing(Passing(1, 11, 1000), controls);
        s.core->OnPassing(Passing(1, 11, 61000), controls);
        QCOMPARE(s.core->race.raceEnding, limitReached);
        QVERIFY(s.core->race.raceRunning);
        const uint32_t last = s.core->race.lastRacePassingTick;
        *s.tick = last + uint32_t(quietMs);
        QCOMPARE(s.core->race.AutoCloseDue(closeAfter, onlyWhenEnding), due);
        // A split passing is race activity too: the wait starts again.
        s.core->OnPassing(Passing(2, 22, 70000), controls);
        QVERIFY(!s.core->race.AutoCloseDue(closeAfter, onlyWhenEnding));
    }
};

QTEST_GUILESS_MAIN(TstRace)
#include "tst_race.moc"
