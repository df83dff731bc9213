/*
 * Translates between P3 frames on the wire and records with their fields. Receiving runs from
 * P3Unescape through the CRC check to walkFields, which lays views over the frame's own bytes
 * instead of copying values. Sending runs the other way: P3Payload collects record type and
 * fields, and EncodeP3Frame adds the header and end byte, inserts the CRC and escapes last. The
 * CRC is taken over unescaped bytes in both directions, so escaping has to stay the outermost
 * step.
 */
#include "codec/P3Frame.h"

#include "codec/Crc16.h"

namespace codec {

namespace {

bool needsEscape(uint8_t b) { return b == P3EscapeByte || b == P3Start || b == P3End; }

uint8_t at(const QByteArray &bytes, qsizetype i) { return static_cast<uint8_t>(bytes.at(i)); }

uint64_t littleEndian(const char *data, qsizetype size)
{
    // Starts at the highest byte and works down to the first: 34 12 gives 0x12, then 0x1234. An
    // empty value never enters the loop and reads as 0.
    uint64_t value = 0;
    for (qsizetype i = std::min<qsizetype>(size, 8) - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(data[i]);
    return value;
}

void appendLittleEndian(QByteArray &out, uint64_t value, int size)
{
    // Shifting a 64-bit value by 64 or more is undefined, so bytes from the ninth on are written
    // as zero.
    for (int i = 0; i < size; ++i)
        out.append(i < 8 ? static_cast<char>((value >> (8 * i)) & 0xFF) : char(0));
}

std::vector<P3Field> walkFields(const QByteArray &frame, bool wideLengths)
{
    std::vector<P3Field> fields;
    fields.reserve(16); // more than any record the station reads carries
    const qsizetype end = frame.size() - 1; // the end byte
    const qsizetype lengthSize = wideLengths ? 4 : 1;
    qsizetype pos = P3HeaderSize;
    while (pos < end && at(frame, pos) != P3End) {
        const uint8_t id = at(frame, pos++);
        if (end - pos < lengthSize)
            break;
        const uint64_t length = littleEndian(frame.constData() + pos, lengthSize);
        pos += lengthSize;
        // pos has not passed end here, so the difference is not negative and keeps its value in
        // the cast. A field that runs too far ends the walk; those before it are kept.
        if (length > uint64_t(end - pos))
            break;
        fields.push_back(P3Field{id, QByteArrayView(frame).sliced(pos, qsizetype(length))});
        pos += qsizetype(length);
    }
    return fields;
}

} // namespace

LineAssembler P3FrameAssembler() { return LineAssembler(char(P3Start), char(P3End), P3MaxFrame); }

uint64_t P3Field::number() const { return littleEndian(value.constData(), value.size()); }

const P3Field *P3Frame::find(uint8_t id) const
{
    for (const P3Field &f : fields)
        if (f.id == id)
            return &f;
    return nullptr;
}

uint64_t P3Frame::number(uint8_t id, uint64_t absent) const
{
    const P3Field *f = find(id);
    return f ? f->number() : absent;
}

QByteArray P3Frame::text(uint8_t id) const
{
    const P3Field *f = find(id);
    return f ? f->value.toByteArray() : QByteArray();
}

QByteArray P3Escape(const QByteArray &frame)
{
    if (frame.size() < 2)
        return frame;
    QByteArray out;
    out.reserve(frame.size() + 8);
    out.append(frame.at(0));
    for (qsizetype i = 1; i < frame.size() - 1; ++i) {
        const uint8_t b = at(frame, i);
        // 8E leaves as 8D AE. The escape byte has to be escaped too, or P3Unescape would take it
        // for the start of a pair.
        if (needsEscape(b)) {
            out.append(static_cast<char>(P3EscapeByte));
            out.append(static_cast<char>(b + 0x20));
        } else {
            out.append(static_cast<char>(b));
        }
    }
    out.append(frame.back());
    return out;
}

std::optional<QByteArray> P3Unescape(const QByteArray &wire)
{
    if (wire.size() < 2 || !wire.contains(char(P3EscapeByte)))
        return wire;
    // Unescaping only ever shortens the frame.
    QByteArray out(wire.size(), Qt::Uninitialized);
    char *to = out.data();
    *to++ = wire.at(0);
    const qsizetype last = wire.size() - 1;
    for (qsizetype i = 1; i < last; ++i) {
        if (at(wire, i) != P3EscapeByte) {
            *to++ = wire.at(i);
            continue;
        }
        // The end byte is never the second half of an escape.
        if (++i >= last)
            return std::nullopt;
        *to++ = static_cast<char>(at(wire, i) - 0x20);
    }
    *to++ = wire.at(last);
    out.truncate(to - out.constData());
    return out;
}

P3Decoded DecodeP3Frame(const QByteArray &wire)
{
    P3Decoded result;
    if (wire.size() < 2 || at(wire, 0) != P3Start || at(wire, wire.size() - 1) != P3End) {
        result.error = P3Error::Malformed;
        return result;
    }
    std::optional<QByteArray> frame = P3Unescape(wire);
    // The minimum is the ten header bytes and the end byte; the fixed offsets 4 to 9 read below
    // rely on it.
    if (!frame || frame->size() < P3HeaderSize + 1) {
        result.error = P3Error::Malformed;
        return result;
    }
    // The CRC covers the frame with its own two bytes taken as zero; the
    // frame keeps the CRC it came with.
    const auto bytes = std::span(reinterpret_cast<const uint8_t *>(frame->constData()), size_t(frame->size()));
    constexpr uint8_t blankCrc[2] = {0, 0};
    // Each call continues from the CRC before it, as if over one run: bytes 0 to 3, two zeros,
    // then byte 6 to the end byte.
    uint16_t crc = Crc16(bytes.first(4));
    crc = Crc16(blankCrc, SharedCrcTable(), crc);
    crc = Crc16(bytes.subspan(6), SharedCrcTable(), crc);
    if (crc != static_cast<uint16_t>(bytes[4] | (bytes[5] << 8))) {
        result.error = P3Error::BadCrc;
        return result;
    }
    P3Frame &f = result.frame;
    f.flags = bytes[6];
    f.recordType = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
    // The walk comes after the move because its views must point into the array that is kept
    // beside them.
    f.bytes = std::move(*frame);
    f.fields = walkFields(f.bytes, f.flags & 1);
    return result;
}

P3Payload::P3Payload(uint16_t recordType, bool wide) : wideLengths(wide)
{
    appendLittleEndian(payload, recordType, 2);
}

P3Payload &P3Payload::ask(uint8_t id) { return add(id, QByteArray()); }

P3Payload &P3Payload::add(uint8_t id, const QByteArray &value)
{
    payload.append(static_cast<char>(id));
    // A one-byte length can state at most 255, so longer values need a payload built with
    // wideLengths.
    appendLittleEndian(payload, uint64_t(value.size()), wideLengths ? 4 : 1);
    payload.append(value);
    return *this;
}

P3Payload &P3Payload::add(uint8_t id, uint64_t value, int size)
{
    QByteArray bytes;
    appendLittleEndian(bytes, value, size);
    return add(id, bytes);
}

QByteArray EncodeP3Frame(const QByteArray &payload, bool wideLengths, bool withLength)
{
    QByteArray frame;
    frame.reserve(payload.size() + 9);
    frame.append(static_cast<char>(P3Start));
    frame.append(char(0x02));
    // The 9 are start, version, two bytes each of length, CRC and flags, and the end byte. A
    // five-byte payload gives 14, counted before escaping.
    appendLittleEndian(frame, withLength ? uint64_t(payload.size() + 9) : 0, 2);
    appendLittleEndian(frame, 0, 2);  // CRC, filled in below
    appendLittleEndian(frame, wideLengths ? 1 : 0, 2);
    frame.append(payload);
    frame.append(static_cast<char>(P3End));
    // Taken while the CRC bytes are still zero, as DecodeP3Frame expects. They may themselves turn
    // out as 8D to 8F, so escaping comes after they are in.
    const uint16_t crc = Crc16(frame);
    frame[4] = static_cast<char>(crc & 0xFF);
    frame[5] = static_cast<char>(crc >> 8);
    return P3Escape(frame);
}

QByteArray EncodeP3Frame(const P3Payload &payload, bool withLength)
{
    return EncodeP3Frame(payload.bytes(), payload.wide(), withLength);
}

} // namespace codec
