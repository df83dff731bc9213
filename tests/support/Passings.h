#pragma once
// A passing as a reader delivers it, at an event time given in milliseconds
// of its session clock. Header only, so benchmarks use it too.

#include "codec/SessionClock.h"
#include "decoders/DecoderEvent.h"

inline DecoderEvent Passing(int point, int transp, int64_t atMs)
{
    const codec::ClockSplit at = codec::SplitMilliseconds(uint64_t(atMs));
    DecoderEvent e;
    e.point = point;
    e.transp = transp;
    e.hours = at.hours;
    e.minutes = at.minutes;
    e.seconds = at.seconds;
    e.millis = at.millis;
    e.hits = 40;
    e.strength = 120;
    return e;
}
