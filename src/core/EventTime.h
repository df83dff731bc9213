#pragma once
// A passing's event time in milliseconds since its reader's session zero
// point. Hours run past 24 in a long session, so the value keeps rising.

#include "decoders/DecoderEvent.h"

#include <cstdint>
#include <optional>

// Empty for minutes, seconds or milliseconds out of range: a damaged frame
// that slipped through its reader must not become a lap.
inline std::optional<int64_t> EventTimeMs(const DecoderEvent &e)
{
    if (e.minutes > 59 || e.seconds > 59 || e.millis > 999)
        return std::nullopt;
    return int64_t(e.hours) * 3600000 + int64_t(e.minutes) * 60000 + int64_t(e.seconds) * 1000 + e.millis;
}
