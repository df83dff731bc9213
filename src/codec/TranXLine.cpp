/*
 * Cuts a decoder line into numbers by fixed position and ends outgoing commands with CR LF.
 * Parsing checks the start character and the line end first, then reads the fields through
 * HexField, so a missing or damaged field gives 0 without rejecting the line.
 */
#include "codec/TranXLine.h"

#include <cctype>

namespace codec {

namespace {

// The characters at positions from..from+width-1 (as many as there are) as
// one hexadecimal number; 0 when they are not one.
int32_t HexField(QByteArrayView text, qsizetype from, qsizetype width)
{
    const qsizetype at = from - 1;
    if (at >= text.size())
        return 0;
    const QByteArrayView digits = text.sliced(at, std::min(width, text.size() - at));
    uint32_t value = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return 0;
        // Setting bit 0x20 folds A-F to lower case, so 'B' and 'b' both give 11. Eight digits fill
        // the 32 bits, and FFFFFFFF becomes -1 in the cast below.
        value = value * 16u + uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return static_cast<int32_t>(value);
}

} // namespace

std::optional<TranXLine> ParseTranXLine(const QByteArray &line)
{
    if (line.size() < 3 || (line.front() != '$' && line.front() != '#') || !line.endsWith("\r\n"))
        return std::nullopt;
    const QByteArrayView text = QByteArrayView(line).chopped(3);
    TranXLine l;
    l.kind = line.front();
    if (l.kind == '#') {
        l.noise = HexField(text, 4, 2);
        return l;
    }
    l.status = HexField(text, 4, 2);
    l.transponder = HexField(text, 6, 6);
    l.time = HexField(text, 12, 8);
    l.hits = HexField(text, 20, 2);
    l.strength = HexField(text, 22, 2);
    return l;
}

std::optional<QByteArray> BuildTranXCommand(const QByteArray &command)
{
    if (command.size() > TranXMaxCommand)
        return std::nullopt;
    return command + "\r\n";
}

} // namespace codec
