#pragma once
// The PC's monotonic millisecond counter, unsigned 32-bit as the readers and
// the race clock compute with it (it wraps after 49 days; differences stay
// right across the wrap). Tests pass their own.

#include <cstdint>
#include <functional>

using MillisecondClock = std::function<uint32_t()>;
uint32_t SystemMilliseconds();
