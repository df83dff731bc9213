#pragma once
// Runs the day's schedule on the timing side: starts and ends each session
// (by the operator's command, or by itself after the previous one with its
// pause), follows the flag, keeps each session's results in the store and
// says what the current session is for the window and the web. A race
// session is timed by the race mode with the session's limits; practice and
// qualifying from the finish crossings, on the passings' clock.
//
// Nothing here waits on a window or on the database: the runtime owns the
// runner, passings and the race tell it what happened, a timer of its own
// moves the clock-driven steps (time up, pause over, the quiet after the
// flag), and what it keeps goes to the store through the queries thread in
// the order it happened. The day's list and each session's results are
// held here; the store is read once, at the start.

#include "core/Schedule.h"
#include "core/SessionStandings.h"
#include "core/TimingCore.h"

#include <QHash>
#include <QObject>

#include <functional>

class QTimer;
class StationRuntime;

// The current session as the pages show it; a value, taken on the
// station's thread.
struct SessionStatus {
    bool any = false; // false: the day has no session
    int32_t idx = 0;
    QString name;
    SessionKind kind = SessionKind::Practice;
    SessionState state = SessionState::Pending;
    int minutes = 0;
    int laps = 0;
    QDateTime started;       // PC time; invalid before
    int64_t elapsedMs = 0;   // since its start; 0 before
    int64_t remainingMs = -1; // of its time limit; -1: none
    int32_t leaderLaps = 0;
    int64_t pauseLeftMs = -1; // of a waiting session's pause; -1: none
    QString nextName;         // the session after it
    QList<SessionResult> standings; // practice and qualifying, as they stand
};

class ScheduleRunner : public QObject {
    Q_OBJECT
public:
    // After the flag of a practice or qualifying session, the session is
    // done once every kart crossed again, or once nobody crossed the line
    // for this long (a kart stopped in the pits never will).
    static constexpr int FlagQuietMs = 60 * 1000;

    ScheduleRunner(StationRuntime &runtime, const StationClock &clock, QObject *parent = nullptr);

    // At the station's start: the day's list and its results from the
    // store (on the queries thread; shown once they are in). A session the
    // last run left running or counting down is pending again: its timing
    // was cut short, and the operator starts it once more.
    void Load();

    // --- the operator's commands; false (and problem told) when refused ---
    // The day's list as edited, the states as they are: it becomes the
    // day's once the store has it (new sessions then have their idx).
    // False when refused at once (the running session left out).
    bool SetSessions(const QList<ScheduledSession> &sessions);
    bool StartSession(int index);
    // The next pending session.
    bool StartNext();
    bool StopSession(int index);
    bool SkipSession(int index);
    bool ReopenSession(int index);
    // A race's grid again from its qualifying's results.
    bool BuildRaceGrid(int index);

    const Schedule &schedule() const { return day; }
    SessionStatus Current() const;
    // The results a session left (empty when it has none).
    QList<SessionResult> Results(int32_t idx) const { return results.value(idx); }

    // The race session under way, whose limits the race runs with.
    const ScheduledSession *ActiveRace() const;

    // Every second (its own timer): time up, a pause over, the quiet
    // after the flag. Tests call it after moving their clock.
    void Tick();

signals:
    // The list, a state or the current session's standings changed (not
    // each second: the clock is in Current()).
    void scheduleChanged();
    // A session ended and its results are kept.
    void sessionEnded(int32_t idx);
    // A command was refused or the store could not keep what changed.
    void problem(const QString &why);

private:
    bool Step(int index, ScheduleEvent event);
    void Carry(int index, const ScheduleStep &step);
    bool Begin(ScheduledSession &s);
    void End(ScheduledSession &s);
    void SaveState(const ScheduledSession &s);
    // A write of the schedule's, in its turn on the queries thread; a
    // refusal is logged and, when told, shown.
    void Keep(std::function<void(StoreReader &)> write, const QString &what, bool tell);
    void PassingHandled(const Passing &passing, const PassingOutcome &outcome);
    void RaceStateChanged();
    QList<SessionResult> RaceResults();
    void RebuildGridsFrom(int32_t qualifying);

    StationRuntime &runtime;
    TDataB &db;
    TimingCore &core;
    StationClock clock;
    Schedule day;
    QHash<int32_t, QList<SessionResult>> results; // by session idx
    SessionStandings standings;
    QTimer *timer;
    uint32_t startTick = 0;     // of the active practice or qualifying
    uint32_t pauseTick = 0;     // a waiting session's pause began
    uint32_t lastCrossingTick = 0; // the quiet after the flag is measured from it
    bool ending = false;        // inside End: the race's stop is ours
};
