/*
 * Builds the binary command frames for the decoder and turns its answers into typed values. In
 * both directions byte 1 is the type and the content starts at byte 3. ParseMyWerFrame compares
 * the length with the minimum of the type before it calls a reader, and the readers rely on that,
 * as they use fixed offsets without checks of their own.
 */
#include "codec/MyWerFrame.h"

#include <QDate>
#include <QTime>

namespace codec {

namespace {

constexpr char CrLf[] = "\r\n";

// Through unsigned, because char may be signed: 0xC8 must read 200, not -56.
uint8_t At(const QByteArray &frame, int offset) { return static_cast<uint8_t>(frame.at(offset)); }

// The first byte weighs most: 0x01, 0x2C gives 300. At most four bytes fit the result.
uint32_t BigEndian(const QByteArray &frame, int offset, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | At(frame, offset + i);
    return value;
}

// The sign has a byte of its own, and whatever is not zero there means negative: 1, 5 gives -5.
int Signed(uint8_t sign, uint8_t magnitude) { return sign ? -int(magnitude) : int(magnitude); }

MyWerPassing ReadPassing(const QByteArray &f)
{
    MyWerPassing p;
    // Bytes 9..12 and 17..18 are not the station's business.
    p.stamp = {At(f, 3), At(f, 4), At(f, 5), At(f, 6), At(f, 7), At(f, 8), int(BigEndian(f, 19, 2))};
    p.transponder = BigEndian(f, 13, 4);
    p.hits = int(BigEndian(f, 21, 2));
    p.batteryLow = At(f, 23) != 0;
    return p;
}

MyWerStatus ReadStatus(const QByteArray &f)
{
    MyWerStatus s;
    s.noise = At(f, 13);
    s.valueA = At(f, 14);
    s.valueB = Signed(At(f, 15), At(f, 16));
    s.inputTenths = At(f, 17);
    s.temperature = Signed(At(f, 18), At(f, 19));
    s.valueC = At(f, 20);
    return s;
}

MyWerStamp ReadDateTime(const QByteArray &f)
{
    // Byte 6 and bytes 10..11 are not read.
    return {At(f, 3), At(f, 4), At(f, 5), At(f, 7), At(f, 8), At(f, 9), int(BigEndian(f, 12, 2))};
}

// The text runs from byte 3 to the first zero byte, or to the end of the frame when there is none.
MyWerIdentity ReadIdentity(const QByteArray &f)
{
    const QByteArray rest = f.mid(3);
    const qsizetype end = rest.indexOf('\0');
    return {end < 0 ? rest : rest.left(end)};
}

} // namespace

uint32_t MyWerChecksum(std::span<const uint8_t> bytes)
{
    // The whole sum is halved once at the end, dropping an odd bit: bytes 0, 5, 1 add up to 6 and
    // give 3.
    uint32_t sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return sum >> 1;
}

QByteArray BuildMyWerFrame(const QByteArray &command)
{
    if (command.isEmpty())
        return {};
    QByteArray frame;
    // Eight more than the command: the 0 and the 1 around its first byte, four of checksum, CR and
    // LF.
    frame.reserve(command.size() + 8);
    frame.append('\0');
    frame.append(command.at(0));
    frame.append('\1');
    frame.append(command.mid(1));
    const uint32_t sum =
        MyWerChecksum({reinterpret_cast<const uint8_t *>(frame.constData()), size_t(frame.size())});
    // High byte first: a checksum of 3 goes out as 0, 0, 0, 3.
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.append(char((sum >> shift) & 0xFF));
    frame.append(CrLf, 2);
    return frame;
}

// The command byte comes first, where BuildMyWerFrame expects the type. Date and time are taken as
// the argument holds them, without a change of time zone.
QByteArray MyWerClockCommand(const QDateTime &at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    // Qt counts Monday 1 .. Sunday 7; the decoder Sunday 0 .. Saturday 6.
    const char bytes[] = {char(MyWerSetClock), char(d.year() % 100), char(d.month()), char(d.day()),
                          char(d.dayOfWeek() % 7), char(t.hour()), char(t.minute()), char(t.second())};
    return QByteArray(bytes, sizeof bytes);
}

// Binary fields can contain the CR LF pair themselves: a hit count of 3338 is the bytes 13, 10. A
// frame shorter than the minimum of its type is therefore not yet a whole answer.
int MyWerMinimumLength(uint8_t type)
{
    switch (type) {
    // Zero is no length but a refusal: ParseMyWerFrame rejects this type at any size.
    case 0: return 0;
    case MyWerPassingType: return 32;
    case MyWerStatusType: return 27;
    case 83: return 13;
    case MyWerIdentityType: return 9;
    case MyWerClockSetType: return 10;
    case MyWerDateTimeType: return 20;
    case MyWerParamsSetType: return 10;
    case MyWerParamsType: return 11;
    case 255: return 12;
    // Answers the station does not know may carry CR LF anywhere; only a
    // long one is taken as whole.
    default: return 100;
    }
}

std::optional<int64_t> MyWerDayMilliseconds(const MyWerStamp &s, int century)
{
    const QDate date(century * 100 + s.year, s.month, s.day);
    const QTime time(s.hour, s.minute, s.second, s.millis);
    // The year is checked apart because QDate would accept 125 with century 20 as the year 2125.
    if (s.year < 0 || s.year > 99 || !date.isValid() || !time.isValid())
        return std::nullopt;
    static const QDate dayZero(1899, 12, 30);
    // Counts from 30 December 1899: one second past midnight on 1 January 1900 is 2 days and 1000
    // ms, so 172801000.
    return dayZero.daysTo(date) * 86400000LL + time.msecsSinceStartOfDay();
}

std::optional<MyWerAnswer> ParseMyWerFrame(const QByteArray &frame)
{
    if (frame.size() < 2)
        return std::nullopt;
    const uint8_t type = At(frame, 1);
    const int minimum = MyWerMinimumLength(type);
    if (minimum == 0 || frame.size() < minimum)
        return std::nullopt;
    MyWerAnswer answer{type, {}};
    switch (type) {
    case MyWerPassingType: answer.content = ReadPassing(frame); break;
    case MyWerStatusType: answer.content = ReadStatus(frame); break;
    case MyWerIdentityType: answer.content = ReadIdentity(frame); break;
    case MyWerDateTimeType: answer.content = ReadDateTime(frame); break;
    case MyWerParamsType: answer.content = MyWerParams{At(frame, 3), At(frame, 4)}; break;
    // Other types are returned with their number and default content, so the caller still learns
    // that the answer came.
    default: break;
    }
    return answer;
}

} // namespace codec
