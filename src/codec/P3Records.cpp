#include "codec/P3Records.h"

#include <QDateTime>

namespace codec {

namespace {

QString latin1(const QByteArray &bytes) { return QString::fromLatin1(bytes); }

// Decoder ids are 24 bits behind the maker's prefix, written most
// significant byte first as in a MAC address.
QString macText(const P3Frame &frame)
{
    // A frame without the id field gives zero and thus 00-00-00 after the prefix; 0x123456 gives
    // 12-34-56.
    const uint64_t id = frame.number(P3DecoderIdField);
    return QString::asprintf("MAC: 00-04-B7-%02X-%02X-%02X", unsigned((id >> 16) & 0xFF), unsigned((id >> 8) & 0xFF),
                             unsigned(id & 0xFF));
}

QString dottedQuad(uint64_t value)
{
    return QString::asprintf("%d.%d.%d.%d", int((value >> 24) & 0xFF), int((value >> 16) & 0xFF),
                             int((value >> 8) & 0xFF), int(value & 0xFF));
}

QString obtainedText(uint64_t how)
{
    switch (how) {
    case 1: return QStringLiteral("Static");
    case 2: return QStringLiteral("DHCP");
    case 3: return QStringLiteral("APIPA");
    default: return QStringLiteral("-");
    }
}

// The payload is built with one-byte lengths, so it has to be encoded with wideLengths false.
QByteArray request(uint16_t type, std::initializer_list<uint8_t> ids)
{
    P3Payload payload(type);
    for (uint8_t id : ids)
        payload.ask(id);
    return payload.bytes();
}

} // namespace

P3Passing ReadP3Passing(const P3Frame &frame)
{
    P3Passing p;
    // Fields apply in the order they arrive: a number after a code text wins.
    for (const P3Field &f : frame.fields) {
        const uint64_t v = f.number();
        switch (f.id) {
        case 0x01: p.passingNo = uint32_t(v); break;
        case 0x03: p.transp = int32_t(v); break;
        case 0x04: p.timeUs = v; break;
        case 0x05: p.strength = int32_t(v); break;
        case 0x06: p.hits = int32_t(v); break;
        case 0x08: p.flags = int32_t(v); break;
        case 0x0A:
            // A code without the expected form leaves the number that an earlier field 0x03 may
            // have set.
            if (const auto coded = P3TransponderFromCode(f.value))
                p.transp = *coded;
            break;
        case 0x30: p.trVolt = float(double(v) * 0.1); break;
        // The value arrives with 100 added: 125 becomes 25 and 90 becomes -10. The temperature in
        // ReadP3Status carries no such offset.
        case 0x31: p.trTemp = float(double(int64_t(v)) - 100.0); break;
        case 0x40: p.extra = int32_t(v); break;
        default: break;
        }
    }
    return p;
}

P3Status ReadP3Status(const P3Frame &frame)
{
    P3Status s;
    if (const P3Field *f = frame.find(0x01))
        s.noise = int32_t(f->number());
    if (const P3Field *f = frame.find(0x06))
        s.gpsSync = (f->number() & 1) != 0;
    if (const P3Field *f = frame.find(0x07))
        s.temperature = float(f->number());
    if (const P3Field *f = frame.find(0x0A))
        s.satellites = int32_t(f->number());
    if (const P3Field *f = frame.find(0x0C))
        s.inputVolt = float(double(f->number()) * 0.1);
    return s;
}

P3Version ReadP3Version(const P3Frame &frame)
{
    P3Version v;
    v.decoderId = uint32_t(frame.number(0x01));
    v.type = frame.text(0x02);
    v.version = frame.text(0x03);
    if (const P3Field *f = frame.find(0x04))
        v.buildDate = P3DateFromSeconds(f->number());
    return v;
}

P3Details ReadP3Details(const P3Frame &frame)
{
    return P3Details{frame.text(0x01), uint32_t(frame.number(0x02)), uint32_t(frame.number(0x04))};
}

std::optional<int32_t> P3TransponderFromCode(QByteArrayView code)
{
    if (code.size() <= 3 || code.at(2) != '-')
        return std::nullopt;
    bool ok = false;
    const int32_t number = code.sliced(3).trimmed().toInt(&ok, 10);
    // "AB-1234" gives 1234. With the dash in place but no number behind it, as in "AB-x", the
    // result is 11 and not empty, so ReadP3Passing then takes 11 as the transponder.
    return ok ? number : 11;
}

std::optional<QDate> P3DateFromSeconds(uint64_t seconds)
{
    // Beyond the year 9999 no calendar date is meant.
    if (seconds > uint64_t(253402300799))
        return std::nullopt;
    // UTC keeps the date independent of the PC's time zone. The time of day is dropped, so 86400
    // to 172799 all give 2 January 1970.
    const QDate date = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC).date();
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QByteArray P3DecoderInfo(const P3Version &version, const QLocale &locale)
{
    const QString date = version.buildDate ? locale.toString(*version.buildDate, QLocale::ShortFormat) : QString();
    return QByteArray("0x") + QByteArray::number(version.decoderId, 16) + " \"" + version.type + "\" \"" +
           version.version + "\" " + date.toLatin1();
}

QByteArray P3DecoderDetails(const P3Details &details)
{
    return QByteArray("0x") + QByteArray::number(details.value, 16) + " \"" + details.name + "\" " +
           QByteArray::number(int32_t(details.index));
}

QByteArray P3DebugText(const P3Frame &frame)
{
    QByteArray text;
    // Ids print in decimal, so field 0x0A shows as 10. Numbers print as signed 64-bit values:
    // eight bytes of FF read -1.
    for (const P3Field &f : frame.fields)
        text += '<' + QByteArray::number(f.id) + " = " + QByteArray::number(qint64(f.number())) + ",\"" + f.value.toByteArray() +
                "\">";
    return text;
}

std::optional<QString> P3DiscoveryLine(const P3Frame &frame, const QLocale &locale)
{
    switch (frame.recordType) {
    case P3Type::Version: {
        // A missing date field reads as 0 seconds, which is 1 January 1970 too, so missing and
        // out-of-range dates look the same.
        const QDate release = P3DateFromSeconds(frame.number(0x04)).value_or(QDate(1970, 1, 1));
        return macText(frame) + QStringLiteral("; Desc: \"%1\"; Ver: \"%2\"; Rel: %3")
                                    .arg(latin1(frame.text(0x02)), latin1(frame.text(0x03)),
                                         locale.toString(release, QLocale::ShortFormat));
    }
    case P3Type::Details:
        return macText(frame) + QStringLiteral("; Name: \"%1\"; Index: %2")
                                    .arg(latin1(frame.text(0x01)))
                                    .arg(int(frame.number(0x02) & 0xFF));
    case P3Type::NetworkSettings:
        return macText(frame) + QStringLiteral("; Active IP: %1; Active Subnet: %2; Obtained: %3")
                                    .arg(dottedQuad(frame.number(0x08)), dottedQuad(frame.number(0x09)),
                                         obtainedText(frame.number(0x07)));
    default:
        return std::nullopt;
    }
}

P3Payload P3PassingRecord(const P3Passing &passing, uint32_t decoderId)
{
    P3Payload payload(P3Type::Passing);
    if (passing.passingNo)
        payload.add(0x01, *passing.passingNo, 4);
    // A negative transponder keeps its bit pattern in the four bytes and comes back unchanged
    // through ReadP3Passing.
    payload.add(0x03, uint32_t(passing.transp), 4).add(0x04, passing.timeUs, 8);
    // A negative strength or hit count leaves its field out, so a reader of the record keeps its
    // default for it.
    if (passing.strength >= 0)
        payload.add(0x05, uint64_t(passing.strength), 2);
    if (passing.hits >= 0)
        payload.add(0x06, uint64_t(passing.hits), 2);
    payload.add(0x08, uint64_t(passing.flags), 2).add(P3DecoderIdField, decoderId, 4);
    return payload;
}

QByteArray P3TimeRequest() { return request(P3Type::Time, {0x04, 0x01}); }
QByteArray P3VersionRequest() { return request(P3Type::Version, {0x01, 0x02, 0x03, 0x04}); }
QByteArray P3DetailsRequest() { return request(P3Type::Details, {0x01, 0x02, 0x04, 0x07}); }

// The three record types asked for are those P3DiscoveryLine can turn into a line.
QList<QByteArray> P3SearchRequests()
{
    return {request(P3Type::Version, {0x01, 0x02, 0x03, 0x04, 0x0C}), request(P3Type::Details, {0x01, 0x02}),
            request(P3Type::NetworkSettings, {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B})};
}

QByteArray P3ResendRequest(uint32_t from, uint32_t to, bool hasTo)
{
    P3Payload payload(P3Type::Resend);
    payload.add(0x01, from, 4);
    // Leaving field 0x02 out makes the range open; `to` is then ignored.
    if (hasTo)
        payload.add(0x02, to, 4);
    return payload.bytes();
}

QList<QByteArray> P3NetworkConfigRequests(const QByteArray &decoderId, uint32_t address, uint32_t mask)
{
    // The id as the decoder sends it in its field 0x81: three bytes and a zero.
    const QByteArray id = decoderId.left(3).leftJustified(3, '\0') + '\0';
    // An empty id has become four zero bytes by now, and a longer one has kept its first three.
    // Both payloads carry it, and the settings stand before the apply record in the list.
    P3Payload settings(P3Type::NetworkSettings);
    settings.add(0x02, address, 4).add(0x03, mask, 4).add(0x04, 0, 4).add(0x05, 0, 4).add(P3DecoderIdField, id);
    P3Payload apply(P3Type::NetworkApply);
    apply.add(P3DecoderIdField, id);
    return {settings.bytes(), apply.bytes()};
}

} // namespace codec
