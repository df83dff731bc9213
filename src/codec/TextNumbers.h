#pragma once
// How the decoders' text numbers are read. Two rules meet in their wire
// formats: the C library's scanf "%d" (reads a number off the front and stops
// at the first character that does not belong) and the whole-text integer
// (the text is a number or it is not).

#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace codec {

// scanf "%d": leading blanks skipped, a sign allowed, digits up to the first
// non-digit. Nothing when no digit follows. `end` receives the position just
// after the last digit. Values beyond 32 bits wrap, they never trap.
std::optional<int32_t> ScanDecimal(QByteArrayView text, qsizetype *end = nullptr);

// The whole text as a decimal 32-bit integer, blanks around it allowed;
// nothing when it is not one (including out of range).
std::optional<int32_t> ParseInteger(QByteArrayView text);

} // namespace codec
