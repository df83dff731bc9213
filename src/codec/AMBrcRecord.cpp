/*
 * Frames commands for the decoder and takes its records apart. ParseAMBrcRecord checks the
 * envelope and the checksum and splits the fields; the Read functions then pick fields by number
 * and convert them through AMBrcFieldValue. They do not look at status or type, so the caller
 * checks both first: a rejected record has no fields and would read as zeros.
 */
#include "codec/AMBrcRecord.h"

#include "codec/Crc16.h"
#include "codec/TextNumbers.h"

#include <algorithm>
#include <cctype>

namespace codec {

namespace {

constexpr char SOH = 0x01;

QByteArray CrcText(const QByteArray &text)
{
    // The decoder sums the text as a C string, characters signed.
    return QByteArray::number(Crc16Text(text.constData()), 16).toUpper();
}

// "12.345" seconds as 12345 ms. Decimal digits are taken exactly instead of
// through a binary fraction, which would turn 1.005 into 1004.
std::optional<int64_t> SecondsToMilliseconds(QByteArrayView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    // The only caller passes texts that contain a '.', so point is never -1 here.
    const qsizetype point = text.indexOf('.');
    const QByteArrayView whole = text.first(point), fraction = text.sliced(point + 1);
    auto digitsOnly = [](QByteArrayView t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    // 15 digits of seconds keep the milliseconds inside 64 bits.
    if (whole.size() + fraction.size() == 0 || whole.size() > 15 || !digitsOnly(whole) || !digitsOnly(fraction))
        return std::nullopt;
    int64_t ms = 0;
    for (char c : whole)
        ms = ms * 10 + (c - '0');
    // Three decimals are always taken, missing ones as 0 and further ones dropped: "1.5" gives
    // 1500, "1.2349" gives 1234.
    for (int i = 0; i < 3; ++i)
        ms = ms * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // The sign is applied to the finished sum, since a whole part of "-0" could not carry it:
    // "-0.5" gives -500.
    return negative ? -ms : ms;
}

} // namespace

std::optional<QByteArray> BuildAMBrcCommand(uint8_t decoderId, const QByteArray &command)
{
    const QByteArray body = "?;" + QByteArray::number(decoderId) + ";0;" + command + ";";
    if (body.size() > AMBrcMaxCommandBody)
        return std::nullopt;
    // The CRC covers the body from '?' through its last ';'; SOH and the 'x' stay outside the sum.
    return SOH + body + 'x' + CrcText(body) + "\r\n";
}

int64_t AMBrcFieldValue(const QByteArray &text)
{
    if (text.contains('.'))
        return SecondsToMilliseconds(text).value_or(0);
    return ParseInteger(text).value_or(0);
}

int64_t AMBrcRecord::value(int n) const { return AMBrcFieldValue(field(n)); }

AMBrcRecord ParseAMBrcRecord(const QByteArray &line)
{
    AMBrcRecord record;
    if (line.size() < 3 || line.front() != SOH || !line.endsWith("\r\n"))
        return record;
    // Drops three characters: SOH in front, CR and LF behind.
    const QByteArray text = line.mid(1, line.size() - 3);
    const qsizetype lastTab = text.lastIndexOf('\t');
    // The sum includes the last TAB itself. The comparison starts one character after it, which
    // skips the 'x'.
    if (lastTab >= 0 && CrcText(text.left(lastTab + 1)) != text.mid(lastTab + 2)) {
        record.status = AMBrcRecord::BadChecksum;
        return record;
    }
    record.status = AMBrcRecord::Valid;
    if (text.isEmpty())
        return record;
    record.type = text.front();
    // Fields start after the type and the character that follows it (the TAB).
    record.fields = text.mid(2).split('\t');
    // The last part is the checksum text: "1 TAB 2 TAB x1A2B" splits in three and leaves 1 and 2.
    // Split returns at least one part even for an empty text, so there is one to remove.
    record.fields.removeLast();
    return record;
}

AMBrcPassing ReadAMBrcPassing(const AMBrcRecord &r)
{
    return AMBrcPassing{int32_t(r.value(2)), int32_t(r.value(3)), r.value(4),
                        int32_t(r.value(5)), int32_t(r.value(6)), int32_t(r.value(7))};
}

AMBrcAnswer ReadAMBrcAnswer(const AMBrcRecord &r)
{
    AMBrcAnswer a;
    a.decoderId = uint8_t(r.value(1));
    a.code = r.value(3);
    a.value = r.value(4);
    if (a.code == 33) {
        QByteArray info;
        // Starts at the same field as value and stops at the first empty one; field() is empty
        // past the end, so the loop ends there at the latest.
        for (int n = 4; !r.field(n).isEmpty(); ++n)
            info += r.field(n) + ' ';
        a.info = info;
    }
    return a;
}

} // namespace codec
