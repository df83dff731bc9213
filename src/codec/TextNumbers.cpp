/*
 * Reads decimal numbers out of text by two rules: one takes a number off the front and reports
 * where it stopped, the other accepts the text only as a whole.
 */
#include "codec/TextNumbers.h"

#include <cctype>

namespace codec {

std::optional<int32_t> ScanDecimal(QByteArrayView text, qsizetype *end)
{
    qsizetype i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const qsizetype first = i;
    // Unsigned, so a number too long wraps modulo 2^32 instead of overflowing a signed value:
    // 4294967297 reads 1.
    uint32_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10u + uint32_t(text[i] - '0');
    if (i == first)
        return std::nullopt;
    if (end)
        *end = i;
    return static_cast<int32_t>(negative ? 0u - value : value);
}

std::optional<int32_t> ParseInteger(QByteArrayView text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

} // namespace codec
