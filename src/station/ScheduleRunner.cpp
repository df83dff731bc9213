#include "station/ScheduleRunner.h"

#include "station/RaceStandings.h"
#include "station/StationLog.h"
#include "station/StationRuntime.h"

#include <QTimer>

#include <algorithm>

ScheduleRunner::ScheduleRunner(StationRuntime &runtime, const StationClock &clock, QObject *parent)
    : QObject(parent), runtime(runtime), db(runtime.store()), core(runtime.timing()), clock(clock),
      timer(new QTimer(this))
{
    // Time up, the pause over and the quiet after the flag are seen within
    // a second; the board shows whole seconds.
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &ScheduleRunner::Tick);
    connect(&runtime, &StationRuntime::passingHandled, this, &ScheduleRunner::PassingHandled);
    connect(&runtime, &StationRuntime::raceStateChanged, this, &ScheduleRunner::RaceStateChanged);
}

namespace {
struct StoredDay {
    QList<ScheduledSession> sessions;
    QHash<int32_t, QList<SessionResult>> results;
};
} // namespace

void ScheduleRunner::Load()
{
    db.queries.Ask(
        this,
        [](StoreReader &r) {
            StoredDay stored;
            stored.sessions = r.schedule.Sessions();
            for (const ScheduledSession &s : stored.sessions)
                if (s.state == SessionState::Done)
                    stored.results.insert(s.idx, r.schedule.Results(s.idx));
            return stored;
        },
        [this](StoredDay stored) {
            day.sessions = stored.sessions;
            results = stored.results;
            for (ScheduledSession &s : day.sessions) {
                if (s.Active() || s.state == SessionState::Waiting) {
                    qCInfo(lcStation) << "session" << s.name << "was cut short by the last stop: it is pending again";
                    s.state = SessionState::Pending;
                    s.started = s.ended = {};
                    SaveState(s);
                }
            }
            emit scheduleChanged();
        },
        [this](const QString &why) {
            qCWarning(lcStation) << "the day's schedule cannot be read:" << why;
            emit problem(why);
        });
    timer->start();
}

void ScheduleRunner::Keep(std::function<void(StoreReader &)> write, const QString &what, bool tell)
{
    db.queries.Ask(this, std::move(write), [] {}, [this, what, tell](const QString &why) {
        qCWarning(lcStation).noquote() << what << "not kept:" << why;
        if (tell)
            emit problem(what + QLatin1Char('\n') + why);
    });
}

bool ScheduleRunner::SetSessions(const QList<ScheduledSession> &sessions)
{
    QList<ScheduledSession> edited = sessions;
    // The states are the runner's: an edit never starts or ends a session.
    for (ScheduledSession &s : edited) {
        const int known = day.IndexOf(s.idx);
        if (known < 0 || s.idx == 0) {
            s.idx = 0;
            s.state = SessionState::Pending;
            s.started = s.ended = {};
            continue;
        }
        const ScheduledSession &was = day.sessions[known];
        s.state = was.state;
        s.started = was.started;
        s.ended = was.ended;
    }
    const int active = day.ActiveIndex();
    if (active >= 0 && std::none_of(edited.begin(), edited.end(),
                                    [&](const ScheduledSession &s) { return s.idx == day.sessions[active].idx; })) {
        emit problem(tr("La sessione in corso non si può togliere."));
        return false;
    }
    db.queries.Ask(
        this,
        [edited](StoreReader &r) mutable {
            r.schedule.SaveSchedule(edited);
            return edited;
        },
        [this](QList<ScheduledSession> stored) {
            // What ran meanwhile stays as it is now.
            for (ScheduledSession &s : stored) {
                if (const int now = day.IndexOf(s.idx); now >= 0) {
                    s.state = day.sessions[now].state;
                    s.started = day.sessions[now].started;
                    s.ended = day.sessions[now].ended;
                }
            }
            for (const ScheduledSession &gone : day.sessions)
                if (std::none_of(stored.begin(), stored.end(), [&](const ScheduledSession &s) { return s.idx == gone.idx; }))
                    results.remove(gone.idx);
            day.sessions = stored;
            emit scheduleChanged();
        },
        [this](const QString &why) {
            qCWarning(lcStation) << "the day's schedule was not kept:" << why;
            emit problem(tr("Il programma non è stato salvato:") + QLatin1Char('\n') + why);
        });
    return true;
}

bool ScheduleRunner::StartSession(int index) { return Step(index, ScheduleEvent::Start); }

bool ScheduleRunner::StartNext() { return Step(day.NextIndex(), ScheduleEvent::Start); }

bool ScheduleRunner::StopSession(int index) { return Step(index, ScheduleEvent::Stop); }

bool ScheduleRunner::SkipSession(int index) { return Step(index, ScheduleEvent::Skip); }

bool ScheduleRunner::ReopenSession(int index) { return Step(index, ScheduleEvent::Reopen); }

bool ScheduleRunner::Step(int index, ScheduleEvent event)
{
    const Schedule before = day;
    const ScheduleStep step = day.Apply(index, event);
    if (step.action == ScheduleStep::Refused) {
        if (event == ScheduleEvent::Start)
            emit problem(day.ActiveIndex() >= 0 ? tr("Una sessione è già in corso.")
                                                : tr("Nessuna sessione da avviare."));
        return false;
    }
    if (step.action == ScheduleStep::BeginTiming && !Begin(day.sessions[index])) {
        day = before; // nothing started
        return false;
    }
    Carry(index, step);
    // Every session the step moved (a hand start calls off a countdown).
    for (int k = 0; k < day.sessions.size(); ++k)
        if (k >= before.sessions.size() || day.sessions[k].state != before.sessions[k].state || k == index)
            SaveState(day.sessions[k]);
    emit scheduleChanged();
    return true;
}

void ScheduleRunner::Carry(int index, const ScheduleStep &step)
{
    ScheduledSession &s = day.sessions[index];
    switch (step.action) {
    case ScheduleStep::ShowFlag:
        standings.ShowFlag();
        lastCrossingTick = clock.tick();
        break;
    case ScheduleStep::EndTiming:
        End(s);
        break;
    case ScheduleStep::Forget: {
        results.remove(s.idx);
        const int32_t idx = s.idx;
        Keep([idx](StoreReader &r) { r.schedule.SaveResults(idx, {}); },
             QStringLiteral("the dropping of the results of session %1").arg(s.name), false);
        break;
    }
    default:
        break;
    }
    if (step.nextWaiting >= 0)
        pauseTick = clock.tick();
}

bool ScheduleRunner::Begin(ScheduledSession &s)
{
    s.started = clock.now();
    s.ended = {};
    if (s.kind == SessionKind::Race) {
        if (s.gridFrom != 0 && s.grid.isEmpty()) {
            const int at = day.IndexOf(s.idx);
            BuildRaceGrid(at);
        }
        // The race mode runs the race with this session's limits
        // (EffectiveRaceControls asks ActiveRace()).
        if (!runtime.StartRace()) {
            emit problem(tr("Manca il decoder del traguardo: la gara non può partire."));
            return false;
        }
    } else {
        standings.Reset();
        startTick = clock.tick();
        lastCrossingTick = startTick;
    }
    qCInfo(lcStation) << "session" << s.name << "started";
    return true;
}

void ScheduleRunner::End(ScheduledSession &s)
{
    s.ended = clock.now();
    QList<SessionResult> lines;
    if (s.kind == SessionKind::Race) {
        if (core.race.raceRunning) {
            ending = true;
            runtime.StopRace(false);
            ending = false;
        }
        lines = RaceResults();
    } else {
        lines = standings.Results();
    }
    results.insert(s.idx, lines);
    const int32_t idx = s.idx;
    Keep([idx, lines](StoreReader &r) { r.schedule.SaveResults(idx, lines); },
         tr("I risultati della sessione %1 non sono stati salvati:").arg(s.name), true);
    qCInfo(lcStation) << "session" << s.name << "ended with" << lines.size() << "karts";
    if (s.kind == SessionKind::Qualifying)
        RebuildGridsFrom(s.idx);
    // A race's drivers get their sheets as the race ends; the others' here,
    // in the order of the results.
    if (s.kind != SessionKind::Race) {
        QList<int32_t> drivers;
        for (const SessionResult &line : lines)
            drivers << line.transp;
        runtime.SessionEnded(drivers);
    }
    emit sessionEnded(s.idx);
}

QList<SessionResult> ScheduleRunner::RaceResults()
{
    // From the race's own state, in the order the race stands; the race
    // tables are written behind the timing and are not waited for.
    QList<SessionResult> results;
    const QDateTime now = clock.now();
    for (const int32_t key : StandingsOrder(core.state.raceTable, core.race.Penalties())) {
        const RaceSlot &racer = core.state.raceTable.at(key);
        const Runner runner = RunnerOfKey(db, key, now);
        const DriverInfo driver = db.drivers.NamesOpen() ? db.drivers.LookupDriver(runner.transp) : DriverInfo{};
        SessionResult line;
        line.pos = int32_t(results.size()) + 1;
        line.transp = runner.transp;
        line.kart = runner.kart;
        line.nome = driver.nome;
        line.cognome = driver.cognome;
        line.categ = driver.categoria;
        line.laps = racer.lapCount;
        if (racer.bestLap != NoLapYetMs)
            line.best = racer.bestLap;
        line.total = int32_t(std::min<int64_t>(racer.lastCrossing, NoLapYetMs));
        results.append(line);
    }
    return results;
}

void ScheduleRunner::SaveState(const ScheduledSession &s)
{
    Keep([s](StoreReader &r) { r.schedule.SaveState(s); }, QStringLiteral("the state of session %1").arg(s.name),
         false);
}

bool ScheduleRunner::BuildRaceGrid(int index)
{
    if (index < 0 || index >= day.sessions.size() || day.sessions[index].kind != SessionKind::Race)
        return false;
    ScheduledSession &race = day.sessions[index];
    if (race.gridFrom == 0) {
        emit problem(tr("La gara %1 non ha una qualifica da cui fare la griglia.").arg(race.name));
        return false;
    }
    QList<QualifyingTime> times;
    for (const SessionResult &r : Results(race.gridFrom))
        times.append({r.Number(), r.best, r.bestAt});
    race.grid = BuildGrid(times, race.entrants, race.reversedTop);
    SaveState(race);
    emit scheduleChanged();
    return true;
}

void ScheduleRunner::RebuildGridsFrom(int32_t qualifying)
{
    for (int k = 0; k < day.sessions.size(); ++k)
        if (day.sessions[k].kind == SessionKind::Race && day.sessions[k].gridFrom == qualifying &&
            (day.sessions[k].state == SessionState::Pending || day.sessions[k].state == SessionState::Waiting))
            BuildRaceGrid(k);
}

const ScheduledSession *ScheduleRunner::ActiveRace() const
{
    const int active = day.ActiveIndex();
    return active >= 0 && day.sessions[active].kind == SessionKind::Race ? &day.sessions[active] : nullptr;
}

void ScheduleRunner::Tick()
{
    const uint32_t now = clock.tick();
    const int active = day.ActiveIndex();
    if (active < 0) {
        for (int k = 0; k < day.sessions.size(); ++k)
            if (day.sessions[k].state == SessionState::Waiting &&
                now - pauseTick >= uint32_t(std::max(0, day.sessions[k].pauseSeconds)) * 1000)
                Step(k, ScheduleEvent::PauseOver);
        return;
    }
    const ScheduledSession &s = day.sessions[active];
    if (s.kind == SessionKind::Race) {
        if (s.state == SessionState::Running && core.race.raceEnding)
            Step(active, ScheduleEvent::LimitReached);
    } else if (s.state == SessionState::Running) {
        if (s.minutes > 0 && now - startTick >= uint32_t(s.minutes) * 60000)
            Step(active, ScheduleEvent::LimitReached);
    } else if (s.state == SessionState::Ending && now - lastCrossingTick >= uint32_t(FlagQuietMs)) {
        Step(active, ScheduleEvent::Quiet);
    }
}

void ScheduleRunner::PassingHandled(const Passing &passing, const PassingOutcome &outcome)
{
    const int active = day.ActiveIndex();
    if (active < 0)
        return;
    const ScheduledSession &s = day.sessions[active];
    if (s.kind == SessionKind::Race) {
        if (outcome.raceFinished)
            Step(active, ScheduleEvent::AllFinished);
        else if (s.state == SessionState::Running && core.race.raceEnding)
            Step(active, ScheduleEvent::LimitReached);
        return;
    }
    if (passing.transp <= 0)
        return;
    const QDateTime now = clock.now();
    const Runner runner = RunnerOf(db, passing.transp, now);
    if (!s.TakesPart(runner.transp, runner.kart))
        return;
    if (passing.point == PitIn || passing.point == PitOut) {
        standings.Pit(runner);
        return;
    }
    if (passing.point != FinishLine)
        return;
    const DriverInfo driver = db.drivers.NamesOpen() ? db.drivers.LookupDriver(passing.transp) : DriverInfo{};
    standings.Crossing(runner, passing.timeMs, now, db.settings.tMinimo, db.settings.tMassimo, driver);
    lastCrossingTick = clock.tick();
    if (s.state == SessionState::Running && s.laps > 0 && standings.LeaderLaps() >= s.laps)
        Step(active, ScheduleEvent::LimitReached);
    if (day.sessions[active].state == SessionState::Ending && standings.AllFinished())
        Step(active, ScheduleEvent::AllFinished);
    else
        emit scheduleChanged();
}

void ScheduleRunner::RaceStateChanged()
{
    // The race of a race session ended another way: by F9, or by the
    // automatic close. The session ends with it.
    if (ending)
        return;
    if (const ScheduledSession *race = ActiveRace(); race && !core.race.raceRunning)
        Step(day.IndexOf(race->idx), ScheduleEvent::Stop);
}

SessionStatus ScheduleRunner::Current() const
{
    SessionStatus status;
    const int current = day.CurrentIndex();
    if (current < 0)
        return status;
    const ScheduledSession &s = day.sessions[current];
    status.any = true;
    status.idx = s.idx;
    status.name = s.name;
    status.kind = s.kind;
    status.state = s.state;
    status.minutes = s.minutes;
    status.laps = s.laps;
    status.started = s.started;
    const uint32_t now = clock.tick();
    if (s.Active()) {
        if (s.kind == SessionKind::Race) {
            status.elapsedMs = core.race.ElapsedMs();
            status.leaderLaps = core.race.leaderLaps;
        } else {
            status.elapsedMs = now - startTick;
            status.leaderLaps = standings.LeaderLaps();
            status.standings = standings.Results();
        }
        if (s.minutes > 0)
            status.remainingMs = std::max<int64_t>(0, int64_t(s.minutes) * 60000 - status.elapsedMs);
    }
    if (s.state == SessionState::Waiting)
        status.pauseLeftMs = std::max<int64_t>(0, int64_t(s.pauseSeconds) * 1000 - int64_t(now - pauseTick));
    for (int k = current + 1; k < day.sessions.size(); ++k)
        if (day.sessions[k].state == SessionState::Pending || day.sessions[k].state == SessionState::Waiting) {
            status.nextName = day.sessions[k].name;
            break;
        }
    return status;
}
