#pragma once
// A passing as a reader delivers it, at an event time given in milliseconds
// of its reader's clock. Header only, so benchmarks use it too.

#include "decoders/DecoderEvent.h"

inline Passing PassingAt(int point, int transp, int64_t atMs)
{
    return Passing{.point = point, .transp = transp, .timeMs = atMs, .hits = 40, .strength = 120};
}

// A time written as the decoders show it, in milliseconds.
constexpr qint64 ClockMs(qint64 hours, qint64 minutes, qint64 seconds, qint64 millis)
{
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
}
