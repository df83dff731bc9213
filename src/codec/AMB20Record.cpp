/*
 * Checks a line's start and end, then cuts it into six numbers at fixed positions.
 */
#include "codec/AMB20Record.h"

#include "codec/TextNumbers.h"

namespace codec {

std::optional<AMB20Record> ParseAMB20Record(const QByteArray &line)
{
    if (line.size() < 3 || line.front() != '@' || !line.endsWith("\r\n"))
        return std::nullopt;
    const QByteArrayView text = QByteArrayView(line).chopped(2);
    // In "@12" plus CR LF, pair(1) gives 12 and the later pairs, past the end, give 0.
    auto pair = [&](qsizetype at) {
        return at < text.size() ? ScanDecimal(text.sliced(at, std::min<qsizetype>(2, text.size() - at))).value_or(0)
                                : 0;
    };
    return AMB20Record{pair(1), pair(3), pair(5), pair(7), pair(9), pair(11)};
}

} // namespace codec
