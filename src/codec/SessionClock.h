#pragma once
// A duration since a reader's session zero point, as the events carry it.
// Hours are not reduced modulo 24: a session of 25 h 3 min reads 25:03.

#include <cstdint>

namespace codec {

struct ClockSplit {
    uint16_t hours = 0;
    uint16_t minutes = 0;
    uint16_t seconds = 0;
    uint16_t millis = 0;
};

constexpr ClockSplit SplitMilliseconds(uint64_t t)
{
    return ClockSplit{static_cast<uint16_t>(t / 3600000u), static_cast<uint16_t>((t / 60000u) % 60u),
                      static_cast<uint16_t>((t / 1000u) % 60u), static_cast<uint16_t>(t % 1000u)};
}

constexpr uint64_t JoinMilliseconds(const ClockSplit &c)
{
    return uint64_t(c.hours) * 3600000u + uint64_t(c.minutes) * 60000u + uint64_t(c.seconds) * 1000u + c.millis;
}

} // namespace codec
