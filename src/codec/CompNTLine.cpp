#include "codec/CompNTLine.h"

#include <cctype>

namespace codec {

std::optional<int> ParseCompNTLine(const QByteArray &line)
{
    if (line.size() < 3 || line.at(0) != '@' || !line.endsWith("\r\n"))
        return std::nullopt;
    // sscanf "%d" over the two characters: leading blanks, a sign, digits.
    const QByteArray field = line.mid(1, 2);
    int i = 0;
    while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i])))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    int value = 0, digits = 0;
    for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i, ++digits)
        value = value * 10 + (field[i] - '0');
    if (digits == 0)
        return std::nullopt;
    if (negative)
        value = -value;
    return value >= 1 ? std::optional<int>(value) : std::nullopt;
}

} // namespace codec
