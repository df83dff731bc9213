/*
 * Sorts a received line into passing, host time answer or other, and frames outgoing commands. In
 * a passing, the transponder stands between "/S" and the first colon; the other values come from
 * the comma list after "\LAP", which SixNumbers walks with ScanDecimal.
 */
#include "codec/XTraLine.h"

#include "codec/TextNumbers.h"

#include <array>

namespace codec {

namespace {

// scanf "%d,%d,%d,%d,%d,%d": stops at the first number or comma missing.
std::array<int32_t, 6> SixNumbers(QByteArrayView text)
{
    std::array<int32_t, 6> numbers{};
    qsizetype at = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != ',')
                break;
            ++at;
        }
        qsizetype end = 0;
        const std::optional<int32_t> n = ScanDecimal(text.sliced(at), &end);
        if (!n)
            break;
        numbers[i] = *n;
        // ScanDecimal counts from the start of the slice, so its end is added: in "12,7" the first
        // number moves at to 2, where the comma is expected.
        at += end;
    }
    return numbers;
}

} // namespace

std::optional<XTraLine> ParseXTraLine(const QByteArray &line)
{
    if (line.size() < 2 || !line.endsWith("\r\n"))
        return std::nullopt;
    // A bare CR LF passes the check above with size 2; the lower bound keeps the length at 0
    // instead of -1.
    const QByteArrayView text = QByteArrayView(line).first(std::max<qsizetype>(0, line.size() - 3));
    XTraLine l;
    if (const qsizetype s = text.indexOf("/S"); s >= 0) {
        QByteArrayView rest = text.sliced(s + 2);
        rest.chop(std::min<qsizetype>(1, rest.size()));
        const qsizetype lap = rest.indexOf("\\LAP");
        if (lap < 0)
            return l;
        const qsizetype colon = rest.indexOf(':');
        l.kind = XTraLine::Passing;
        l.passing.transponder = colon < 0 ? 0 : ParseInteger(rest.first(colon)).value_or(0);
        const std::array<int32_t, 6> n = SixNumbers(rest.sliced(lap + 4));
        l.passing.time = n[2];
        l.passing.hits = n[4];
        l.passing.strength = n[5];
    } else if (text.contains("HOST TIME")) {
        l.kind = XTraLine::HostTime;
    }
    return l;
}

std::optional<QByteArray> BuildXTraCommand(const QByteArray &command)
{
    if (command.size() > XTraMaxCommand)
        return std::nullopt;
    return "#0:2" + command + "\r\n";
}

} // namespace codec
