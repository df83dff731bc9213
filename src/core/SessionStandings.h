#pragma once
// The standings of a practice or qualifying session as it runs: each
// kart's laps and best lap inside the session's time window, timed on the
// passings' own clock the way the free laps are. A kart's first crossing
// after the start opens his session (the lap it closes began before); a pit
// passing leaves his next crossing without a lap; a crossing too soon after
// the last counts for nothing; once the flag is out, his next crossing is
// his last.

#include "core/Runner.h"
#include "store/DriverStore.h"
#include "store/ScheduleStore.h"

#include <QHash>

class SessionStandings {
public:
    void Reset();
    // A finish crossing of a runner taking part (a kart keeps his laps
    // across a change of transponder), at timeMs on the reader's clock, at
    // PC time `at`; a lap under minimumSeconds is not counted,
    // one over maximumSeconds (0: none) counts but is no best.
    void Crossing(const Runner &runner, int64_t timeMs, const QDateTime &at, int minimumSeconds, int maximumSeconds,
                  const DriverInfo &driver);
    // A pit-in or pit-out passing.
    void Pit(const Runner &runner);
    void ShowFlag();

    int LeaderLaps() const;
    // Every kart that opened his session has crossed since the flag.
    bool AllFinished() const;
    // Fastest best lap first (on a tie who set it first), karts without a
    // lap after them in the order they came.
    QList<SessionResult> Results() const;

private:
    struct Kart {
        int order = 0; // when he first crossed
        SessionResult line;
        std::optional<int64_t> lastCrossing; // none after a pit passing
        bool finished = false;
    };
    QHash<int32_t, Kart> karts; // by Runner::Key
    bool flag = false;
};
