/*
 * Reads the transponder from the two characters after '@': "@07" plus CR LF gives 7, "@00" gives
 * nothing.
 */
#include "codec/CompNTLine.h"

#include "codec/TextNumbers.h"

namespace codec {

std::optional<int> ParseCompNTLine(const QByteArray &line)
{
    if (line.size() < 3 || line.at(0) != '@' || !line.endsWith("\r\n"))
        return std::nullopt;
    const std::optional<int32_t> value = ScanDecimal(line.mid(1, 2));
    return value && *value >= 1 ? std::optional<int>(*value) : std::nullopt;
}

} // namespace codec
