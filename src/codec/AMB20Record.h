#pragma once
// The AMB20 decoder's fixed-width records: '@', then pairs of decimal digits
// (transponder, hours, minutes, seconds, hundredths, hits), CR LF. A record of
// transponder 00 carries only the decoder's time of day: its clock tick.

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace codec {

struct AMB20Record {
    int transponder = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0; // passing records only
    int hits = 0;       // passing records only

    bool isTimeRecord() const { return transponder < 1; }
    // The record's time of day in milliseconds; nothing for minutes or
    // seconds past 59, which only a damaged line carries.
    std::optional<int64_t> timeMs() const;
};

// A record as received, '@' through LF; nothing without the '@' first or the
// CR before the LF. Each pair reads as scanf "%d" reads it (0 when it does not
// start with a number, or lies past the end of a short record).
std::optional<AMB20Record> ParseAMB20Record(const QByteArray &line);

} // namespace codec
