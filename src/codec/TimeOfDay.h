#pragma once
// Decoders that tell the time of day (AMB20) start again at 0 at their
// midnight. The station unwraps it onto a clock that goes on rising: a
// session across midnight keeps its laps, and a station started again the
// same night finds its last finishes on the same clock.

#include <cstdint>

namespace codec {

constexpr int64_t DayMs = 24 * 3600 * 1000;

// The time congruent to timeOfDayMs modulo one day that lies nearest to
// nearMs: the reader's last time, or at the first one the PC's local time
// (a decoder clock set within 12 h of the PC's comes out on the PC's day).
constexpr int64_t UnwrapTimeOfDay(int64_t timeOfDayMs, int64_t nearMs)
{
    const int64_t intoDay = ((nearMs % DayMs) + DayMs) % DayMs;
    int64_t t = nearMs - intoDay + timeOfDayMs;
    if (t - nearMs > DayMs / 2)
        t -= DayMs;
    else if (nearMs - t > DayMs / 2)
        t += DayMs;
    return t;
}

} // namespace codec
