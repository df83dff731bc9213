#include "codec/FeedMessages.h"

#include "codec/TimeValues.h"

namespace {

// The printable characters Windows-1252 puts where Latin-1 has its C1
// controls, from 0x80 to 0x9F; 0 marks a byte the code page leaves unused.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char Cp1252Byte(char16_t c)
{
    // The characters that give a message its shape never come from a name:
    // a quote would end the field and let the rest of the name pose as
    // fields of its own, a bracket would open or close a part of the
    // message, and ETX or a line break would cut it.
    switch (c) {
    case u'"': return '\'';
    case u'<': return '(';
    case u'>': return ')';
    default: break;
    }
    if (c < 0x20 || c == 0x7F)
        return '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] != 0 && Cp1252High[i] == c)
            return char(0x80 + i);
    return '?';
}

} // namespace

QByteArray FeedText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A character outside the basic plane arrives as two surrogates; each
        // becomes '?', as the code page has neither.
        out.append(Cp1252Byte(c.unicode()));
    }
    return out;
}

QByteArray EncodeLapMessage(const FeedLap &lap, int32_t id)
{
    // A lap of a day or more does not fit the time field: it goes out as zero.
    const int32_t t = (lap.lapTime >= 0 && lap.lapTime < 86400000) ? lap.lapTime : 0;
    QByteArray out("<LAP_FREE>");
    out += QString::asprintf("<Lap = %02d:%02d:%02d.%03d,D%f,T%d,N\"", t / 3600000, t / 60000 % 60, t / 1000 % 60,
                             t % 1000, DayFractionFromDateTime(lap.stamp), lap.transponder)
               .toLatin1();
    out += FeedText(lap.driverName);
    out += QString::asprintf("\",G%d,V%f>", lap.lapNumber, double(lap.speed)).toLatin1();
    out += QString::asprintf("<id = %d>", id).toLatin1();
    out += "<END_LAP_FREE>";
    out += FeedLineEnd;
    return out;
}

QByteArray EncodeRecordsMessage(const QList<TDatiRecord> &records, int32_t id)
{
    QByteArray out("<RECORD_FREE>");
    for (const TDatiRecord &r : records) {
        out += QString::asprintf("<Record = T%.10f,N\"", DayFractionFromMs(r.bestTime)).toLatin1();
        out += FeedText(r.driverName);
        out += "\",C\"";
        out += FeedText(r.category);
        out += "\">";
    }
    out += QString::asprintf("<id = %d>", id).toLatin1();
    out += "<END_RECORD_FREE>";
    out += FeedLineEnd;
    return out;
}

QByteArray FeedGreeting()
{
    return QByteArray("Welcome to VortakKestrino\r\n") + FeedLineEnd;
}

QByteArray FeedBusy()
{
    return QByteArray("Sorry, too many clients") + FeedLineEnd;
}
