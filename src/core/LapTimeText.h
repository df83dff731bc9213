#pragma once
// The text form of a lap time that the grids and the printed sheets share.

#include <QString>

#include <cstdint>
#include <optional>

// 1:02:03.456 past an hour, 1:05.237 past a minute (or with alwaysMinutes),
// 07.004 below; hundredths gives 59.12. The separators are always a colon,
// whatever the locale says: scoreboards and sheets are read the same way
// everywhere. ms must not be negative.
QString FormatLapTime(bool alwaysMinutes, bool hundredths, int64_t ms);

// A lap time as the operator types it: "55.1", "0:55.100", "1:05,237",
// "1:02:03.456". Minutes and seconds past the first field stay below 60,
// at most three decimals; none for anything else.
std::optional<int32_t> ParseLapTime(const QString &text);
