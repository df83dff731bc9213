// A day of sessions run by the station: practice, then a qualifying that
// starts by itself after its pause, then a race whose grid comes from the
// qualifying, reversed; passings handed to the runtime as a reader hands
// them; the results kept in the real store (SQLite and PostgreSQL) and
// found again by a station started afresh.

#include "decoders/DecoderTypes.h"
#include "feed/DataNetwork.h"
#include "station/ScheduleRunner.h"
#include "station/StationRuntime.h"
#include "store/StationFixture.h"
#include "support/ClosedLoopbackPort.h"
#include "support/Passings.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>

namespace {

// "pos transp laps best" of each line.
QStringList Lines(const QList<SessionResult> &results)
{
    QStringList out;
    for (const SessionResult &r : results)
        out << QStringLiteral("%1 %2 %3 %4").arg(r.pos).arg(r.transp).arg(r.laps).arg(r.best ? QString::number(*r.best) : "-");
    return out;
}

QString States(const Schedule &day)
{
    QStringList out;
    for (const ScheduledSession &s : day.sessions)
        out << SessionStateName(s.state);
    return out.join(' ');
}

ScheduledSession Session(const QString &name, SessionKind kind, int minutes, int laps, bool startsItself = false,
                         int pause = 0)
{
    ScheduledSession s;
    s.name = name;
    s.kind = kind;
    s.minutes = minutes;
    s.laps = laps;
    s.startsItself = startsItself;
    s.pauseSeconds = pause;
    return s;
}

} // namespace

Q_DECLARE_METATYPE(StationFixture::Engine)

class TstScheduleRunner : public QObject {
    Q_OBJECT

    struct Station {
        StationFixture fixture;
        ClosedLoopbackPort decoderPort; // a finish-line decoder that never answers: the test is its reader
        std::unique_ptr<TDataB> db;
        std::unique_ptr<TDataNet> net;
        std::unique_ptr<StationRuntime> runtime;
        std::shared_ptr<std::atomic<uint32_t>> tick = std::make_shared<std::atomic<uint32_t>>(1000);

        explicit Station(StationFixture::Engine engine) : fixture(engine, QStringLiteral("vortak5_schedule"))
        {
            QString log;
            if (engine == StationFixture::Postgres && (!fixture.Pg().Present() || !fixture.PrepareServer(&log)))
                return;
            fixture.Settings().WriteInt("tipoTransp", int(DecoderType::P3));
            fixture.Settings().WriteText("porta1", QStringLiteral("127.0.0.1:%1").arg(decoderPort.port));
            fixture.Settings().WriteInt("tMinimo", 20);
            Open();
        }
        void Open()
        {
            runtime.reset();
            net.reset();
            db.reset();
            db = fixture.OpenClean();
            if (!db)
                return;
            net = std::make_unique<TDataNet>(QHostAddress::LocalHost, 0);
            StationClock clock;
            clock.tick = [t = tick] { return t->load(); };
            clock.now = [this] { return fixture.now.addMSecs(qint64(tick->load())); };
            runtime = std::make_unique<StationRuntime>(*db, *net, clock);
            runtime->CreateDecoders();
            runtime->Start();
            db->queries.WaitAnswered(); // the day's list read
        }
        ScheduleRunner &runner() { return runtime->schedule(); }
        // The list as edited, once the store has it.
        bool Set(const QList<ScheduledSession> &sessions)
        {
            const bool taken = runner().SetSessions(sessions);
            return db->queries.WaitAnswered() && taken;
        }
        void Later(uint32_t ms)
        {
            *tick += ms;
            runner().Tick();
        }
        // A crossing of the finish line at ms on the reader's clock.
        void Cross(int transp, int64_t ms) { runtime->OnPassing(PassingAt(FinishLine, transp, ms)); }
    };

    static void EngineRows()
    {
        QTest::addColumn<StationFixture::Engine>("engine");
        QTest::newRow("sqlite") << StationFixture::Sqlite;
        QTest::newRow("postgres") << StationFixture::Postgres;
    }

private slots:
    void aDayOfThreeSessions_data() { EngineRows(); }
    void aDayOfThreeSessions()
    {
        QFETCH(StationFixture::Engine, engine);
        Station s(engine);
        if (engine == StationFixture::Postgres)
            REQUIRE_PG(s.fixture.Pg());
        QVERIFY(s.runtime);
        // The schedule's writes beside the passings' never cost a lap.
        QSignalSpy refused(s.runtime.get(), &StationRuntime::storeProblem);
        ScheduleRunner &runner = s.runner();
        QList<ScheduledSession> day = {Session("Libere", SessionKind::Practice, 10, 0),
                                       Session("Qualifica", SessionKind::Qualifying, 5, 0, true, 30),
                                       Session("Finale", SessionKind::Race, 0, 3, true, 60)};
        QVERIFY(s.Set(day));
        // The race's grid: the qualifying, its fastest two reversed.
        day = runner.schedule().sessions;
        day[2].gridFrom = day[1].idx;
        day[2].reversedTop = 2;
        QVERIFY(s.Set(day));
        QCOMPARE(States(runner.schedule()), QString("pending pending pending"));

        // Practice. Kart 12 laps before the start: his first crossing in
        // the session only opens it.
        s.Cross(12, 1000);
        s.Cross(12, 62000);
        QVERIFY(runner.StartNext());
        s.Cross(12, 123000);                       // opens
        s.Cross(34, 125000);                       // opens
        s.Cross(12, 183500);                       // 60.5
        s.Cross(34, 186000);                       // 61.0
        s.Cross(12, 195000);                       // 11.5: a double read, counts for nothing
        s.Cross(12, 255000);                       // 71.5 from the last counted crossing
        s.Cross(12, 255000);                       // the same time again: no lap
        s.runtime->OnPassing(PassingAt(PitIn, 34, 200000));
        s.Cross(34, 300000);                       // after the pits: no lap
        s.Later(9 * 60 * 1000);
        QCOMPARE(States(runner.schedule()), QString("running pending pending"));
        QCOMPARE(runner.Current().remainingMs, qint64(60 * 1000)); // 10 min less the 9 moved
        s.Later(60 * 1000);
        QCOMPARE(States(runner.schedule()), QString("ending pending pending"));
        s.Cross(12, 315000);                       // 60.0, takes the flag
        s.Cross(56, 316000);                       // first seen after the flag: not in it
        s.Cross(12, 375000);                       // after his flag: ignored
        QCOMPARE(States(runner.schedule()), QString("ending pending pending"));
        s.Later(ScheduleRunner::FlagQuietMs);        // 34 never comes back
        QCOMPARE(States(runner.schedule()), QString("done waiting pending"));
        const int32_t practice = runner.schedule().sessions[0].idx;
        QCOMPARE(Lines(runner.Results(practice)), (QStringList{"1 12 3 60000", "2 34 1 61000"}));

        // The qualifying starts by itself after its 30 s.
        s.Later(29 * 1000);
        QCOMPARE(States(runner.schedule()), QString("done waiting pending"));
        QCOMPARE(runner.Current().pauseLeftMs, qint64(1000));
        s.Later(1000);
        QCOMPARE(States(runner.schedule()), QString("done running pending"));
        for (auto [kart, first, lap] : {std::tuple{12, 400000, 61000}, {34, 401000, 60000}, {56, 402000, 62000}}) {
            s.Cross(kart, first);
            s.Cross(kart, first + lap);
        }
        s.Cross(78, 405000); // out on track, never a lap
        s.Later(5 * 60 * 1000);
        QCOMPARE(States(runner.schedule()), QString("done ending pending"));
        QVERIFY(runner.StopSession(1));
        QCOMPARE(States(runner.schedule()), QString("done done waiting"));
        QCOMPARE(Lines(runner.Results(runner.schedule().sessions[1].idx)),
                 (QStringList{"1 34 1 60000", "2 12 1 61000", "3 56 1 62000", "4 78 0 -"}));
        // 34 12 56 78, the fastest two reversed.
        QCOMPARE(runner.schedule().sessions[2].grid, (QList<int32_t>{12, 34, 56, 78}));

        // The race: its own limit of 3 laps, whatever the race page says.
        s.Later(60 * 1000);
        QCOMPARE(States(runner.schedule()), QString("done done running"));
        QVERIFY(s.runtime->timing().race.raceRunning);
        QCOMPARE(s.runtime->EffectiveRaceControls().laps, 3);
        s.runtime->OnPassing(PassingAt(FinishLine, Passing::StartMarker, 1000000));
        for (int lap = 0; lap <= 3; ++lap) {
            s.Cross(12, 1000000 + 1000 + lap * 60000);
            s.Cross(34, 1000000 + 2000 + lap * 60000);
        }
        QCOMPARE(States(runner.schedule()), QString("done done done"));
        QVERIFY(!s.runtime->timing().race.raceRunning);
        QCOMPARE(Lines(runner.Results(runner.schedule().sessions[2].idx)),
                 (QStringList{"1 12 3 60000", "2 34 3 60000"}));

        s.db->journal.WaitWritten();
        QVERIFY(s.db->queries.WaitAnswered());
        QCOMPARE(refused.count(), 0);

        // A station started again finds the day as it was left.
        s.Open();
        QCOMPARE(States(s.runner().schedule()), QString("done done done"));
        QCOMPARE(s.runner().schedule().sessions[2].grid, (QList<int32_t>{12, 34, 56, 78}));
        QCOMPARE(Lines(s.runner().Results(practice)), (QStringList{"1 12 3 60000", "2 34 1 61000"}));
    }

    // Where the track names its karts, a session's entrants are kart
    // numbers, and a kart whose transponder is changed mid-session keeps
    // his laps: one line, one best, the grid naming the kart.
    void aKartKeepsItsLapsAcrossASwap()
    {
        Station s(StationFixture::Sqlite);
        QVERIFY(s.runtime);
        s.db->settings.numeriKart = true;
        const QDateTime start = s.fixture.now;
        s.db->karts.Assign(7, 1001, start);
        s.db->karts.Assign(8, 2001, start);
        ScheduleRunner &runner = s.runner();
        ScheduledSession qualifying = Session("Qualifica", SessionKind::Qualifying, 10, 0);
        qualifying.entrants = {7, 8};
        QVERIFY(s.Set({qualifying, Session("Gara", SessionKind::Race, 0, 5)}));
        QList<ScheduledSession> day = runner.schedule().sessions;
        day[1].gridFrom = day[0].idx;
        QVERIFY(s.Set(day));
        QVERIFY(runner.StartNext());
        s.Cross(1001, 10000);
        s.Cross(1001, 72000);   // 62.0
        s.Cross(2001, 11000);
        s.Cross(2001, 72500);   // 61.5
        s.Cross(3001, 12000);   // no kart of the session
        s.Cross(3001, 70000);
        // Kart 7 gets transponder 1002 in the pits; his next lap is his.
        s.db->karts.Assign(7, 1002, s.fixture.now.addMSecs(qint64(s.tick->load()) + 1));
        *s.tick += 10;
        s.Cross(1002, 132000);  // 60.0, on the new transponder
        QVERIFY(runner.StopSession(0));
        QCOMPARE(Lines(runner.Results(runner.schedule().sessions[0].idx)),
                 (QStringList{"1 1002 2 60000", "2 2001 1 61500"}));
        QCOMPARE(runner.Results(runner.schedule().sessions[0].idx).value(0).kart, 7);
        QCOMPARE(runner.schedule().sessions[1].grid, (QList<int32_t>{7, 8}));
    }

    // A session cut short by the end of the run is pending again; the
    // operator can neither remove it while it runs nor start two at once.
    void aRunningSessionAcrossARestart()
    {
        Station s(StationFixture::Sqlite);
        QVERIFY(s.runtime);
        ScheduleRunner &runner = s.runner();
        QVERIFY(s.Set({Session("Libere 1", SessionKind::Practice, 10, 0),
                                    Session("Libere 2", SessionKind::Practice, 10, 0)}));
        QVERIFY(runner.StartSession(0));
        QVERIFY(!runner.StartSession(1));
        QVERIFY(!runner.SetSessions({runner.schedule().sessions[1]}));
        QCOMPARE(runner.schedule().sessions.size(), 2);
        s.Open();
        QCOMPARE(States(s.runner().schedule()), QString("pending pending"));
        QVERIFY(s.runner().StartSession(0));
    }
};

QTEST_GUILESS_MAIN(TstScheduleRunner)
#include "tst_schedulerunner.moc"
