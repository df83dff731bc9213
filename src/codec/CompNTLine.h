#pragma once
// The compatible no-timer device's line: '@', two characters of transponder
// number, anything, CR LF. No checksum.

#include <QByteArray>
#include <optional>

namespace codec {

// The transponder of a valid line, or nothing: the line must start with '@',
// end with CR LF, and its characters 1..2 must read (as sscanf "%d" reads
// them) as a number of at least 1.
std::optional<int> ParseCompNTLine(const QByteArray &line);

} // namespace codec
