// Races driven by injected passings through the real store: start marker or
// autostart, standings in the race tables, the limits, every racer's
// finish, the results kept for the print, crossings the store refused, the
// automatic close.

#include "CoreStation.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

const char ChildFolderVariable[] = "KESTRINO_RACE_CHILD_FOLDERS";

QString Ms(const std::optional<int32_t> &ms)
{
    if (!ms)
        return QStringLiteral("-");
    return *ms == NoLapYetMs ? QStringLiteral("none") : QString::number(*ms);
}

// "transp laps total last best" in the order of most laps, least time;
// then "[penalties]" where he has any.
QStringList Standings(TDataB &db)
{
    db.journal.WaitWritten();
    QStringList out;
    for (const RaceRow &r : db.races.RaceRows(RaceOrder::ByLaps)) {
        const QString who = r.kart > 0 ? QStringLiteral("kart%1").arg(r.kart) : QString::number(r.transp);
        QString row = QStringLiteral("%1 %2 %3 %4 %5").arg(who).arg(r.nGiro).arg(Ms(r.tTotale), Ms(r.tempo), Ms(r.best));
        if (!r.penalita.isEmpty())
            row += QStringLiteral(" [%1]").arg(r.penalita);
        out << row;
    }
    return out;
}

// Every racer's counted laps, by transponder: "transp: nGiro/tempo ...".
QStringList RaceLaps(TDataB &db)
{
    db.journal.WaitWritten();
    QList<RaceRow> rows = db.races.RaceRows(RaceOrder::ByLaps);
    std::sort(rows.begin(), rows.end(), [](const RaceRow &a, const RaceRow &b) { return a.transp < b.transp; });
    QStringList out;
    for (const RaceRow &r : rows) {
        QStringList laps;
        for (const RaceLapRow &l : db.races.RaceLaps(r.transp, r.kart))
            laps << QStringLiteral("%1/%2").arg(l.nGiro).arg(Ms(l.tempo));
        out << QStringLiteral("%1: %2").arg(r.transp).arg(laps.join(' '));
    }
    return out;
}

// A race started by F9: the finish-line reader's marker at startMs.
void StartByHand(CoreStation &s, int64_t startMs)
{
    s.core->race.Start();
    const PassingOutcome out = s.core->OnPassing(PassingAt(1, -1, startMs), {});
    QVERIFY(out.clockStarted);
}

// "started,clock,finished,activity": what a passing did, as named in a script.
QString OutcomeText(const PassingOutcome &out)
{
    QStringList flags;
    if (out.raceStarted)
        flags << "started";
    if (out.clockStarted)
        flags << "clock";
    if (out.raceFinished)
        flags << "finished";
    if (out.raceActivity)
        flags << "activity";
    return flags.join(',');
}

// "state leaderLaps", as named in a script.
QString StateText(const RaceMode &race)
{
    const char *names[] = {"stopped", "running", "ending"};
    return QStringLiteral("%1 %2").arg(names[int(race.RaceState())]).arg(race.leaderLaps);
}

// The standings and the counted crossings tell the same story: every racer
// has the crossings 0..nGiro, no more, no fewer.
bool TablesAgree(TDataB &db)
{
    db.journal.WaitWritten();
    for (const RaceRow &r : db.races.RaceRows(RaceOrder::ByLaps)) {
        const QList<RaceLapRow> laps = db.races.RaceLaps(r.transp);
        if (laps.size() != r.nGiro + 1)
            return false;
        for (int i = 0; i < laps.size(); ++i)
            if (laps[i].nGiro != i)
                return false;
    }
    return true;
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
            const PassingOutcome out = s.core->OnPassing(PassingAt(1, c.transp, c.at), laps3);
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

    // Each step of a script:
    //   "F9", "stop", "printed"   the operator starts, stops, prints the race
    //   "p:t@ms>outcome"          a passing at point p of transponder t, at ms
    //                             of the session clock (t -1: the start
    //                             marker); ">outcome" (OutcomeText) checks
    //                             what it did, "!table" after the time
    //                             makes the store refuse rows of that table
    //   "=row, row"               the standings now (Standings), "=" none
    //   "?state leaderLaps"       the race state now (StateText)
    void scripts_data()
    {
        QTest::addColumn<int>("tMinimo");
        QTest::addColumn<int>("laps");
        QTest::addColumn<bool>("autostart");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("freeRows"); // free practice goes on beside the race

        QTest::newRow("a cut lap is shown, the next counts from the last counted")
            << 20 << 0 << false
            << QStringList{"F9", "1:-1@0", "1:11@5000", "1:11@17000", "=11 0 5000 12000 none", "1:11@65000",
                           "=11 1 65000 60000 60000"}
            << 3;
        QTest::newRow("autostart on a split loop; only finish crossings count")
            << 0 << 0 << true
            << QStringList{"3:11@10000>started,clock,activity", "=", "1:11@15000>activity", "=11 0 5001 none none"}
            << 1;
        QTest::newRow("a marker while running moves the start, a day and an hour on")
            << 0 << 0 << false
            << QStringList{"F9", "1:-1@1000", "1:-1@90000000>clock", "1:11@90004000", "=11 0 4000 none none"}
            << 1;
        // Until the finish-line reader's marker arrives there is no race
        // time, and the previous race's start must not be used.
        QTest::newRow("crossings before the marker do not count")
            << 0 << 0 << false
            << QStringList{"F9", "1:-1@1000", "1:11@61000", "stop", "F9", "1:22@500000", "=", "1:-1@510000",
                           "1:22@515000", "=22 0 5000 none none"}
            << 3;
        QTest::newRow("equal laps: the least total time first")
            << 0 << 0 << false
            << QStringList{"F9", "1:-1@0", "1:22@1000", "1:11@2000", "1:11@60000", "1:22@62000",
                           "=11 1 60000 58000 58000, 22 1 62000 61000 61000"}
            << 4;
        QTest::newRow("a crossing at or before his previous one counts without a time")
            << 0 << 0 << false
            << QStringList{"F9", "1:-1@0", "1:11@5000", "1:11@65000", "1:11@65000", "=11 2 65000 none 60000",
                           "1:11@60000", "=11 3 60000 none 60000", "1:11@125000", "=11 4 125000 65000 60000"}
            << 5;
        // A decoder sends a passing late (after a lost connection): one timed
        // before the start is no race crossing, whoever it belongs to.
        QTest::newRow("a resent passing timed before the start")
            << 0 << 0 << false
            << QStringList{"F9", "1:-1@10000", "1:11@15000", "1:22@8000>activity", "=11 0 5000 none none",
                           "1:11@75000", "1:11@9000>activity", "=11 1 65000 60000 60000", "1:22@16000",
                           "=11 1 65000 60000 60000, 22 0 6000 none none"}
            << 5;
        QTest::newRow("a crossing at the very start opens the first lap")
            << 0 << 0 << false
            << QStringList{"F9", "1:-1@10000", "1:11@10000", "=11 0 0 none none", "1:11@70000",
                           "=11 1 60000 60000 60000"}
            << 2;

        // A finished race keeps its results until printed or until the
        // operator starts the next one: autostart does not wipe them.
        QTest::newRow("a finished race waits for its print before autostarting")
            << 0 << 1 << true
            << QStringList{"1:11@1000>started,clock,activity", "1:11@61000>finished", "?stopped 1",
                           "1:11@121000>", "=11 1 60001 60000 60000", "printed", "1:11@181000>started,clock,activity",
                           "=11 0 1 none none"}
            << 4;
        QTest::newRow("the operator's start does not wait for the print")
            << 0 << 1 << true
            << QStringList{"1:11@1000", "1:11@61000>finished", "F9", "=", "1:-1@100000>clock", "1:11@105000>activity",
                           "=11 0 5000 none none"}
            << 3;
        QTest::newRow("a race stopped by hand keeps its results too")
            << 0 << 0 << true
            << QStringList{"1:11@1000>started,clock,activity", "stop", "1:11@61000>", "=11 0 1 none none"} << 2;
        QTest::newRow("unprinted results outlive a restart")
            << 0 << 1 << true
            << QStringList{"1:11@1000>started,clock,activity", "1:11@61000>finished", "restart",
                           "=11 1 60001 60000 60000", "1:11@121000>", "=11 1 60001 60000 60000", "printed", "restart",
                           "=", "1:11@181000>started,clock,activity", "=11 0 1 none none"}
            << 4;
        QTest::newRow("a race the restart cut short keeps its results")
            << 0 << 0 << false
            << QStringList{"F9", "1:-1@0", "1:11@5000", "1:11@65000", "restart", "=11 1 65000 60000 60000", "F9", "="}
            << 2;
        QTest::newRow("standings printed during the race are not its results")
            << 0 << 0 << false
            << QStringList{"F9", "1:-1@0", "1:11@5000", "printed", "1:11@65000", "restart", "=11 1 65000 60000 60000"}
            << 2;
        QTest::newRow("printed results go at the restart")
            << 0 << 1 << false
            << QStringList{"F9", "1:-1@0", "1:11@5000", "1:11@65000>finished", "printed", "restart", "="}
            << 2;
        QTest::newRow("a race without racers has nothing to keep")
            << 0 << 0 << true << QStringList{"F9", "stop", "1:11@1000>started,clock,activity", "=11 0 1 none none"}
            << 1;

        // A crossing the store refused is set aside for the operator and the
        // race goes on from it: with the lap limit at one lap the refused
        // lap finishes the race, and the tables keep what they had.
        QTest::newRow("refused lap: the counted crossings")
            << 0 << 1 << false
            << QStringList{"F9", "1:-1@0", "1:11@5000", "1:11@65000!giriGaraFree>finished", "=11 0 5000 none none",
                           "?stopped 1", "1:11@125000>", "=11 0 5000 none none"}
            << 3;
        QTest::newRow("refused lap: the standings")
            << 0 << 1 << false
            << QStringList{"F9", "1:-1@0", "1:11@5000", "1:11@65000!garafree>finished", "=11 0 5000 none none",
                           "?stopped 1", "1:11@125000>", "=11 0 5000 none none"}
            << 3;
        QTest::newRow("refused first crossing: the racer is timed from it")
            << 0 << 0 << false
            << QStringList{"F9", "1:-1@0", "1:11@5000!giriGaraFree", "=", "1:11@65000", "=11 1 65000 60000 60000"}
            << 2;
    }
    void scripts()
    {
        QFETCH(int, tMinimo);
        QFETCH(int, laps);
        QFETCH(bool, autostart);
        QFETCH(QStringList, steps);
        QFETCH(int, freeRows);
        CoreStation s;
        QVERIFY(s.Open([&](SettingsStore &settings) { settings.WriteInt("tMinimo", tMinimo); }));
        const RaceControls controls{5, laps, autostart};
        QSignalSpy notStored(&s.core->race, &RaceMode::crossingNotStored);
        int refusals = 0;
        for (const QString &step : steps) {
            if (step == "F9") {
                s.core->race.Start();
            } else if (step == "stop") {
                s.core->race.Stop();
            } else if (step == "printed") {
                s.core->race.ResultsPrinted();
            } else if (step == "restart") {
                // The station ends and starts again on the same database.
                s.core.reset();
                s.db.reset();
                QVERIFY(s.Open());
                s.core->race.ResumeAtStart();
            } else if (step.startsWith('=')) {
                const QString rows = step.mid(1);
                QCOMPARE(Standings(*s.db), rows.isEmpty() ? QStringList{} : rows.split(", "));
            } else if (step.startsWith('?')) {
                QCOMPARE(StateText(s.core->race), step.mid(1));
            } else {
                const QString outcome = step.section('>', 1);
                const QString passing = step.section('>', 0, 0).section('!', 0, 0);
                const QString refused = step.section('>', 0, 0).section('!', 1);
                if (!refused.isEmpty()) {
                    ++refusals;
                    QVERIFY(s.Refuse(refused));
                }
                const QStringList at = passing.split('@');
                const QStringList pt = at[0].split(':');
                const PassingOutcome out =
                    s.core->OnPassing(PassingAt(pt[0].toInt(), pt[1].toInt(), at[1].toLongLong()), controls);
                s.db->journal.WaitWritten();
                if (!refused.isEmpty())
                    QVERIFY(s.Allow(refused));
                if (step.contains('>'))
                    QVERIFY2(OutcomeText(out) == outcome, qPrintable(step + " did " + OutcomeText(out)));
            }
            QCOMPARE(int(notStored.size()), refusals);
            // A refused crossing is missing from the tables by design.
            if (refusals == 0)
                QVERIFY2(TablesAgree(*s.db), qPrintable(step));
        }
        QCOMPARE(int(s.LapRows().size()), freeRows);
        // The kept crossings give the same standings again.
        if (refusals == 0) {
            const QStringList standings = Standings(*s.db);
            const QStringList laps = RaceLaps(*s.db);
            s.core->race.Rebuild();
            QCOMPARE(Standings(*s.db), standings);
            QCOMPARE(RaceLaps(*s.db), laps);
        }
    }

    // A race's crossings, then the operator's penalties, a kart lookup and
    // corrections: the standings, the laps and the lap checks they give,
    // live and again from the kept crossings, also after a restart.
    //   crossings  "t@ms" on the finish line, race time (the marker at 0)
    //   penalties  "racer +ms", "racer -laps", "racer sg", "racer dsq",
    //              "undo n" (the n-th given is taken back)
    //   karts      "kart:transp@ms": from PC time ms on (the race time of
    //              the crossings) the kart carries the transponder
    //   dropped    crossings (by index) a correction takes away
    //   checks     "racer nGiro ms under|over"
    void rebuild_data()
    {
        QTest::addColumn<int>("tMinimo");
        QTest::addColumn<int>("tMassimo");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("laps");
        QTest::addColumn<bool>("atTime");
        QTest::addColumn<QStringList>("crossings");
        QTest::addColumn<QStringList>("penalties");
        QTest::addColumn<QStringList>("karts");
        QTest::addColumn<QList<int>>("dropped");
        QTest::addColumn<QStringList>("standings");
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<bool>("running");

        const QStringList twoByTwo{"11@1000", "22@1500", "11@61000", "22@62000", "11@121000", "22@122000"};
        QTest::newRow("no penalty") << 0 << 0 << 0 << 0 << false << twoByTwo << QStringList{} << QStringList{}
                                    << QList<int>{}
                                    << QStringList{"11 2 121000 60000 60000", "22 2 122000 60000 60000"}
                                    << QStringList{} << true;
        QTest::newRow("added time puts him behind")
            << 0 << 0 << 0 << 0 << false << twoByTwo << QStringList{"11 +5000"} << QStringList{} << QList<int>{}
            << QStringList{"22 2 122000 60000 60000", "11 2 126000 60000 60000 [+5 s]"} << QStringList{} << true;
        QTest::newRow("a lap taken away")
            << 0 << 0 << 0 << 0 << false << twoByTwo << QStringList{"11 -1"} << QStringList{} << QList<int>{}
            << QStringList{"22 2 122000 60000 60000", "11 1 121000 60000 60000 [-1 giro]"} << QStringList{} << true;
        QTest::newRow("disqualified comes last")
            << 0 << 0 << 0 << 0 << false << twoByTwo << QStringList{"11 dsq", "22 -1"} << QStringList{}
            << QList<int>{} << QStringList{"22 1 122000 60000 60000 [-1 giro]", "11 2 121000 60000 60000 [squalificato]"}
            << QStringList{} << true;
        QTest::newRow("stop-and-go is noted only")
            << 0 << 0 << 0 << 0 << false << twoByTwo << QStringList{"11 sg"} << QStringList{} << QList<int>{}
            << QStringList{"11 2 121000 60000 60000 [stop&go]", "22 2 122000 60000 60000"} << QStringList{} << true;
        QTest::newRow("a penalty taken back")
            << 0 << 0 << 0 << 0 << false << twoByTwo << QStringList{"11 +5000", "11 +2500", "undo 0"} << QStringList{}
            << QList<int>{} << QStringList{"22 2 122000 60000 60000", "11 2 123500 60000 60000 [+2.5 s]"}
            << QStringList{} << true;
        // Time is up at 2:00; each finishes at his next crossing, a finished
        // racer's later crossing is ignored, and with the last one the race
        // is over.
        QTest::newRow("minutes then the flag")
            << 0 << 0 << 2 << 0 << false
            << QStringList{"11@1000", "22@1500", "11@61000", "22@62000", "11@121000", "11@181000", "22@122000"}
            << QStringList{} << QStringList{} << QList<int>{}
            << QStringList{"11 2 121000 60000 60000", "22 2 122000 60000 60000"} << QStringList{} << false;
        QTest::newRow("the flag, then a penalty")
            << 0 << 0 << 2 << 0 << false
            << QStringList{"11@1000", "22@1500", "11@61000", "22@62000", "11@121000", "22@122000"}
            << QStringList{"11 +1500"} << QStringList{} << QList<int>{}
            << QStringList{"22 2 122000 60000 60000", "11 2 122500 60000 60000 [+1.5 s]"} << QStringList{} << false;
        QTest::newRow("laps, then the flag")
            << 0 << 0 << 0 << 2 << false << QStringList{"11@1000", "22@1500", "11@61000", "22@62000", "11@121000",
                                                        "22@200000"}
            << QStringList{} << QStringList{} << QList<int>{}
            << QStringList{"11 2 121000 60000 60000", "22 2 200000 138000 60500"} << QStringList{} << false;
        // Run to the clock, a crossing at 2:00 or later counts for nobody.
        QTest::newRow("minutes, at the time")
            << 0 << 0 << 2 << 0 << true << QStringList{"11@1000", "22@1500", "11@61000", "22@62000", "11@119000",
                                                       "22@121000", "11@125000"}
            << QStringList{} << QStringList{} << QList<int>{}
            << QStringList{"11 2 119000 58000 58000", "22 1 62000 60500 60500"} << QStringList{} << false;
        QTest::newRow("under the minimum and over the maximum")
            << 20 << 90 << 0 << 0 << false << QStringList{"11@1000", "11@11000", "11@101000", "11@161000"}
            << QStringList{} << QStringList{} << QList<int>{} << QStringList{"11 2 161000 60000 60000"}
            << QStringList{"11 0 10000 under", "11 1 100000 over"} << true;
        QTest::newRow("over the maximum is no best lap")
            << 0 << 90 << 0 << 0 << false << QStringList{"11@1000", "11@101000"} << QStringList{} << QStringList{}
            << QList<int>{} << QStringList{"11 1 101000 100000 none"} << QStringList{"11 1 100000 over"} << true;
        // Kart 7 runs on transponder 33, then on 44: one racer, his laps
        // together.
        QTest::newRow("a kart's transponder swapped")
            << 0 << 0 << 0 << 0 << false << QStringList{"33@1000", "33@61000", "44@121000", "44@181000", "55@2000"}
            << QStringList{"-7 +1000"} << QStringList{"7:33@-60000", "7:44@100000"} << QList<int>{}
            << QStringList{"kart7 3 182000 60000 60000 [+1 s]", "55 0 2000 none none"} << QStringList{} << true;
        QTest::newRow("a false crossing taken away")
            << 0 << 0 << 0 << 0 << false << QStringList{"11@1000", "11@31000", "11@61000"} << QStringList{}
            << QStringList{} << QList<int>{1} << QStringList{"11 1 61000 60000 60000"} << QStringList{} << true;
    }
    void rebuild()
    {
        QFETCH(int, tMinimo);
        QFETCH(int, tMassimo);
        QFETCH(int, minutes);
        QFETCH(int, laps);
        QFETCH(bool, atTime);
        QFETCH(QStringList, crossings);
        QFETCH(QStringList, penalties);
        QFETCH(QStringList, karts);
        QFETCH(QList<int>, dropped);
        QFETCH(QStringList, standings);
        QFETCH(QStringList, checks);
        QFETCH(bool, running);
        CoreStation s;
        const auto settings = [&](SettingsStore &settings) {
            settings.WriteInt("tMinimo", tMinimo);
            settings.WriteInt("tMassimo", tMassimo);
            settings.WriteInt("numeriKart", karts.isEmpty() ? 0 : 1);
        };
        QVERIFY(s.Open(settings));
        for (const QString &k : karts)
            s.db->karts.Assign(k.section(':', 0, 0).toInt(), k.section(':', 1).section('@', 0, 0).toInt(),
                               s.Now().addMSecs(k.section('@', 1).toLongLong()));
        const RaceControls controls{minutes, laps, false, atTime ? RaceFinish::AtTime : RaceFinish::Flag};
        StartByHand(s, 0);
        // The PC clock goes with the race clock.
        for (const QString &c : crossings) {
            *s.pcOffsetMs = c.section('@', 1).toLongLong();
            s.core->OnPassing(PassingAt(1, c.section('@', 0, 0).toInt(), c.section('@', 1).toLongLong()), controls);
        }
        *s.pcOffsetMs = 0;
        QCOMPARE(s.core->race.raceRunning, running);
        // Live and again from the kept crossings alike.
        const QStringList live = Standings(*s.db);
        const QStringList liveLaps = RaceLaps(*s.db);
        s.core->race.Rebuild();
        QCOMPARE(Standings(*s.db), live);
        QCOMPARE(RaceLaps(*s.db), liveLaps);

        QStringList keys;
        for (const QString &p : penalties) {
            const QString who = p.section(' ', 0, 0);
            const QString what = p.section(' ', 1);
            if (who == "undo") {
                QVERIFY(s.core->race.RemovePenalty(keys[what.toInt()]));
                continue;
            }
            const RacePenalty::Kind kind = what.startsWith('+')   ? RacePenalty::AddedTime
                                           : what.startsWith('-') ? RacePenalty::LapsTaken
                                           : what == "sg"         ? RacePenalty::StopAndGo
                                                                  : RacePenalty::Disqualified;
            keys << s.core->race.AddPenalty(who.toInt(), kind, qAbs(what.toInt()), "test " + p).key;
        }
        const auto correct = [dropped](RaceMode &race) {
            if (dropped.isEmpty())
                return;
            race.corrections = [dropped](std::vector<RaceCrossing> &list) {
                for (auto i = dropped.rbegin(); i != dropped.rend(); ++i)
                    list.erase(list.begin() + *i);
            };
            race.Rebuild();
        };
        correct(s.core->race);
        QCOMPARE(Standings(*s.db), standings);
        QStringList marked;
        for (const LapCheck &c : s.core->race.LapChecks())
            marked << QStringLiteral("%1 %2 %3 %4").arg(c.racer).arg(c.nGiro).arg(c.lapMs)
                          .arg(c.why == LapCheck::UnderMinimum ? "under" : "over");
        QCOMPARE(marked, checks);
        // The laps stay those driven, whatever the penalties.
        if (dropped.isEmpty() && karts.isEmpty())
            QCOMPARE(RaceLaps(*s.db), liveLaps);

        // The station ends and starts again: the kept race is computed
        // again from what the tables kept, with the same lookups.
        const QStringList laps2 = RaceLaps(*s.db);
        s.core.reset();
        s.db.reset();
        QVERIFY(s.Open(settings));
        s.core->race.controls = controls;
        if (!dropped.isEmpty())
            s.core->race.corrections = [dropped](std::vector<RaceCrossing> &list) {
                for (auto i = dropped.rbegin(); i != dropped.rend(); ++i)
                    list.erase(list.begin() + *i);
            };
        s.core->race.ResumeAtStart();
        QCOMPARE(Standings(*s.db), standings);
        QCOMPARE(RaceLaps(*s.db), laps2);
        QCOMPARE(int(s.core->race.Penalties().size()), int(keys.size()));
    }

    // Runs only inside the child process of the next test: a race whose
    // leader is given penalty after penalty, each said once the writer has
    // it, until the process is killed.
    void childGivesPenalties()
    {
        const QStringList folders = qEnvironmentVariable(ChildFolderVariable).split(QLatin1Char('|'));
        if (folders.size() != 4)
            QSKIP("runs only as the child of penaltiesSurviveAKill");
        OpenOptions options;
        options.useKeychain = false;
        OpenOutcome out = TDataB::Open({folders[0], folders[1], folders[2], folders[3]}, options);
        QVERIFY(out.db);
        TimingCore core(*out.db);
        core.race.Start();
        core.OnPassing(PassingAt(1, -1, 0), {});
        core.OnPassing(PassingAt(1, 11, 1000), {});
        core.OnPassing(PassingAt(1, 11, 61000), {});
        for (int n = 1;; ++n) {
            const RacePenalty p = core.race.AddPenalty(11, RacePenalty::AddedTime, 1000, QStringLiteral("p%1").arg(n));
            out.db->journal.WaitWritten();
            fprintf(stdout, "kept %s\n", qPrintable(p.key));
            fflush(stdout);
        }
    }

    // Killed while it writes a penalty and the standings it changes: what
    // the writer said it had is there once, nothing is there twice, and the
    // standings at the next start are those of the penalties kept.
    void penaltiesSurviveAKill()
    {
        CoreStation s;
        const StoreFolders f = s.fixture.Folders();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ChildFolderVariable, QStringList{f.config, f.data, f.temp, f.program}.join(QLatin1Char('|')));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childGivesPenalties")});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        while (said.count("kept ") < 40 && child.state() == QProcess::Running) {
            child.waitForReadyRead(1000);
            said += child.readAllStandardOutput();
        }
        child.kill(); // SIGKILL in the middle of the next penalty's writes
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        said += child.readAllStandardOutput();
        QSet<QString> told;
        for (const QByteArray &line : said.split('\n'))
            if (line.startsWith("kept "))
                told.insert(QString::fromLatin1(line.mid(5)));
        QVERIFY2(told.size() >= 40, said.constData());

        QVERIFY(s.Open());
        s.core->race.ResumeAtStart();
        // A kill between a penalty's write and its standings' leaves the
        // standings of the start's rebuild in the writer's queue.
        QVERIFY(s.db->journal.WaitWritten());
        const QList<RacePenalty> kept = s.db->races.Penalties();
        QSet<QString> keys;
        for (const RacePenalty &p : kept)
            keys.insert(p.key);
        QCOMPARE(int(keys.size()), int(kept.size()));
        for (const QString &key : told)
            QVERIFY2(keys.contains(key), qPrintable(key));
        QCOMPARE(int(s.core->race.Penalties().size()), int(kept.size()));
        const std::optional<RaceRow> leader = s.db->races.FindRaceRow(11);
        QVERIFY(leader);
        QCOMPARE(leader->nGiro, 1);
        QCOMPARE(leader->tTotale, std::optional<int32_t>(61000 + 1000 * int(kept.size())));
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
            const PassingOutcome out = s.core->OnPassing(PassingAt(1, 11, 20000 + crossings[i]), {minutes, laps, false});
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
        const PassingOutcome first = s.core->OnPassing(PassingAt(1, 11, 3723000), autostart);
        QVERIFY(first.raceStarted && first.clockStarted && first.raceActivity);
        QVERIFY(s.core->race.raceRunning);
        // The passing lies 1 ms after the start, on both clocks.
        QCOMPARE(Standings(*s.db), QStringList{"11 0 1 none none"});
        QCOMPARE(s.core->race.raceStartTick, 49999u);
        QCOMPARE(s.core->race.ElapsedMs(), 1u);
        // Running: later passings do not start it again.
        const PassingOutcome second = s.core->OnPassing(PassingAt(1, 11, 3783000), autostart);
        QVERIFY(!second.raceStarted && !second.clockStarted);
        QCOMPARE(Standings(*s.db), QStringList{"11 1 60001 60000 60000"});
        // Free practice saw both as laps.
        QCOMPARE(s.LapRows().size(), 2);
    }

    void resetEmptiesTheTables()
    {
        CoreStation s;
        QVERIFY(s.Open());
        StartByHand(s, 0);
        s.core->OnPassing(PassingAt(1, 11, 1000), {});
        s.core->OnPassing(PassingAt(1, 11, 61000), {});
        QCOMPARE(s.core->race.leaderLaps, 1);
        s.core->race.ResetRace();
        QVERIFY(Standings(*s.db).isEmpty());
        QVERIFY(s.db->races.RaceLaps(11).isEmpty());
        QCOMPARE(s.core->race.leaderLaps, 0);
        QVERIFY(s.core->state.raceTable.empty());
    }

    // Every transponder that crosses after the start is a racer, however
    // many: the 2,001st too.
    void everyCrosserIsARacer()
    {
        CoreStation s;
        QVERIFY(s.Open());
        StartByHand(s, 0);
        constexpr int Racers = 2001;
        for (int i = 0; i < Racers - 1; ++i)
            s.core->OnPassing(PassingAt(1, 10000 + i, 1000 + i), {});
        s.core->OnPassing(PassingAt(1, 12001, 5000), {});
        s.core->OnPassing(PassingAt(1, 12001, 65000), {});
        QCOMPARE(int(s.core->state.raceTable.size()), Racers);
        QCOMPARE(Standings(*s.db).value(0), QString("12001 1 65000 60000 60000"));
        QCOMPARE(int(s.db->races.RaceRows(RaceOrder::ByLaps).size()), Racers);
    }

    // Run to the clock the race closes when time is up, also when nobody
    // crosses the line after it; run to the flag it waits for the racers.
    void timeUpCloses_data()
    {
        QTest::addColumn<bool>("atTime");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("due");
        QTest::newRow("at the time, not yet") << true << 60000 + int(RaceMode::TimeUpGraceMs) - 1 << false;
        QTest::newRow("at the time, up") << true << 60000 + int(RaceMode::TimeUpGraceMs) << true;
        QTest::newRow("the flag waits") << false << 600000 << false;
    }
    void timeUpCloses()
    {
        QFETCH(bool, atTime);
        QFETCH(int, afterMs);
        QFETCH(bool, due);
        CoreStation s;
        QVERIFY(s.Open());
        const RaceControls controls{1, 0, false, atTime ? RaceFinish::AtTime : RaceFinish::Flag};
        s.core->race.Start();
        s.core->OnPassing(PassingAt(1, -1, 0), controls);
        s.core->OnPassing(PassingAt(1, 11, 1000), controls);
        *s.tick += uint32_t(afterMs);
        QCOMPARE(s.core->race.AutoCloseDue(0, false), due);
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
        s.core->OnPassing(PassingAt(1, 22, 500), controls);
        s.core->OnPassing(PassingAt(1, 11, 1000), controls);
        s.core->OnPassing(PassingAt(1, 11, 61000), controls);
        QCOMPARE(s.core->race.raceEnding, limitReached);
        QVERIFY(s.core->race.raceRunning);
        const uint32_t last = s.core->race.lastRacePassingTick;
        *s.tick = last + uint32_t(quietMs);
        QCOMPARE(s.core->race.AutoCloseDue(closeAfter, onlyWhenEnding), due);
        // A split passing is race activity too: the wait starts again.
        s.core->OnPassing(PassingAt(2, 22, 70000), controls);
        QVERIFY(!s.core->race.AutoCloseDue(closeAfter, onlyWhenEnding));
    }
};

QTEST_GUILESS_MAIN(TstRace)
#include "tst_race.moc"
