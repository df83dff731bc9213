#pragma once
// The two PC clocks the timing core reads: the millisecond counter (race
// clock, automatic close, name refresh) and the date and time rows are
// stamped with (and the 5 s pit duplicate test compares against). Tests and
// benchmarks pass their own.

#include "decoders/MillisecondClock.h"

#include <QDateTime>

#include <functional>

struct StationClock {
    MillisecondClock tick = SystemMilliseconds;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};
