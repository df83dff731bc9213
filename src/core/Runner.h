#pragma once
// Whose laps a passing makes. Where the track names its karts, a
// transponder that a kart carries times that kart: a swap of transponders
// during a session leaves the kart one runner, with one lap count, one open
// lap and one race standing. A transponder no kart carries (or any
// transponder where the track does not name karts) is a runner of its own,
// as always.
//
// The lap across a swap is the kart's: from the old transponder's last
// finish to the new one's first, timed and counted once (a pit passing in
// between opens a new run as for any kart).

#include "store/DataBase.h"

#include <QDateTime>

#include <cstdint>

struct Runner {
    int32_t transp = 0;
    int32_t kart = 0; // 0: no kart

    // The runner's key in the timing state: a transponder's own number, or
    // minus the kart's, so a kart never meets a transponder of its number.
    int32_t Key() const { return kart > 0 ? -kart : transp; }
};

// The runner the transponder timed at `when` (PC time of the passing).
Runner RunnerOf(const TDataB &db, int32_t transp, const QDateTime &when);
