#pragma once
// The text form of a lap time that the grids and the printed sheets share.

#include <QString>

#include <cstdint>

// 1:02:03.456 past an hour, 1:05.237 past a minute (or with alwaysMinutes),
// 07.004 below; hundredths gives 59.12. The separators are always a colon,
// whatever the locale says: scoreboards and sheets are read the same way
// everywhere. ms must not be negative.
QString FormatLapTime(bool alwaysMinutes, bool hundredths, int64_t ms);
