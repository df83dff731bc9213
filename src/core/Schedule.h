#pragma once
// The day's schedule: practice, qualifying and race sessions run one after
// another. Each session goes
//
//   Pending --start--> Running --limit--> Ending --all finished/quiet--> Done
//      |                  |                  |
//      |                  +------stop--------+------------------------> Done
//      +--previous done, starts by itself--> Waiting --pause over--> Running
//      +--skip--> Skipped          (Waiting takes start and skip like Pending)
//   Done, Skipped --reopen--> Pending
//
// At most one session is Running or Ending. Apply() is a pure step: it
// returns what the station is to do (start timing, store the results ...)
// and the station carries it out; an event the state does not take is
// refused and changes nothing.

#include "store/ScheduleStore.h"

#include <optional>

enum class ScheduleEvent {
    Start,         // the operator starts the session
    PauseOver,     // a waiting session's pause has run out
    LimitReached,  // the time is up or the leader has done the laps: the flag
    AllFinished,   // every kart has taken the flag
    Quiet,         // nobody crossed the line for a while after the flag
    Stop,          // the operator ends the session now
    Skip,          // the operator leaves it out
    Reopen,        // the operator runs it again (its results are dropped)
};

struct ScheduleStep {
    enum Action {
        Refused,      // nothing changes
        BeginTiming,  // the session starts timing now
        ShowFlag,     // the flag is out: each kart finishes at his next crossing
        EndTiming,    // timing ends: keep the results
        StartPause,   // the next session counts its pause down (also with EndTiming)
        Forget,       // its results are dropped
        None,         // a change of state only
    };
    Action action = Refused;
    // The session whose pause starts when this step ended one; -1: none.
    int nextWaiting = -1;
};

class Schedule {
public:
    QList<ScheduledSession> sessions; // in the day's order

    // The event for the session at index; the step says what to do.
    ScheduleStep Apply(int index, ScheduleEvent event);

    // The Running or Ending session; -1 when none.
    int ActiveIndex() const;
    // The one the pages follow: the active one, else a waiting one, else
    // the next pending one, else the last done; -1 for an empty day.
    int CurrentIndex() const;
    // The first pending or waiting one after the last that ran; -1: none.
    int NextIndex() const;
    int IndexOf(int32_t idx) const;
};

// A race grid from a qualifying's results: fastest best lap first, on a
// tie the one who set it first, then the karts without a lap in the order
// given; with reversedTop N the fastest N start in reverse order (-1 or more
// than there are: every kart with a lap). entrants, when not empty, are the
// karts of the race: others are left out, and an entrant the qualifying
// never timed starts at the back.
struct QualifyingTime {
    int32_t transp = 0;
    std::optional<int32_t> best;
    QDateTime bestAt; // when he set it
};
QList<int32_t> BuildGrid(const QList<QualifyingTime> &qualifying, const QList<int32_t> &entrants, int reversedTop);
