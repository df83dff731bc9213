#pragma once
// The binary frame of P3 decoders (AMB/MYLAPS): 8E, version, length, CRC,
// flags, record type, fields, 8F; numbers little-endian. The bytes 8D, 8E
// and 8F never appear inside a frame on the wire: they travel as 8D and the
// value + 0x20, so a receiver can resynchronise on any 8E.

#include "codec/LineAssembler.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

namespace codec {

constexpr uint8_t P3Start = 0x8E;
constexpr uint8_t P3End = 0x8F;
constexpr uint8_t P3EscapeByte = 0x8D;
// Header bytes before the first field: start, version, length, CRC, flags, type.
constexpr int P3HeaderSize = 10;
// Receive buffers hold one frame of at most this many bytes; real frames
// stay far below it.
constexpr int P3MaxFrame = 2000;

struct P3Field {
    uint8_t id = 0;
    QByteArrayView value; // within its frame's bytes, valid while the frame lives

    // The value as an unsigned little-endian number (its first 8 bytes).
    uint64_t number() const;
};

struct P3Frame {
    uint16_t recordType = 0;
    uint8_t flags = 0;  // the byte at offset 6; bit 0 selects 4-byte field lengths
    QByteArray bytes;   // the whole frame, unescaped, CRC as received; never changed
    std::vector<P3Field> fields; // views into bytes: a frame's fields are not copied

    const P3Field *find(uint8_t id) const;
    // The number of a field, or `absent` when the frame does not carry it.
    uint64_t number(uint8_t id, uint64_t absent = 0) const;
    // The bytes of a text field as they stand (a copy, to keep), empty when absent.
    QByteArray text(uint8_t id) const;
};

enum class P3Error { None, Malformed, BadCrc };

struct P3Decoded {
    P3Error error = P3Error::None;
    P3Frame frame;
    bool ok() const { return error == P3Error::None; }
};

// Assembles what arrives, byte by byte, into pieces from an 8E to the next
// 8F (an 8E restarts), on a serial line, a TCP stream or a datagram alike.
LineAssembler P3FrameAssembler();

// Escapes the bytes between the first and the last byte of a frame.
QByteArray P3Escape(const QByteArray &frame);
// Undoes P3Escape (most frames have nothing escaped: they come back
// shared, not copied). Nothing when an escape byte has no byte after it.
std::optional<QByteArray> P3Unescape(const QByteArray &wire);

// One frame as it arrived (escaped, from 8E to 8F): unescapes it, checks the
// CRC over the whole frame with the CRC bytes taken as zero, and walks the
// fields. The walk ends at the end byte, at an 8F where a field id belongs,
// or at a field whose length runs past the end.
P3Decoded DecodeP3Frame(const QByteArray &wire);

// The payload of a frame (record type and fields) under construction.
class P3Payload {
public:
    // wideLengths: every field length takes 4 bytes, and the frame says so
    // in bit 0 of its flags.
    explicit P3Payload(uint16_t recordType, bool wideLengths = false);

    // A field asked for: its id with length 0.
    P3Payload &ask(uint8_t id);
    P3Payload &add(uint8_t id, const QByteArray &value);
    // An unsigned number in `size` little-endian bytes.
    P3Payload &add(uint8_t id, uint64_t value, int size);

    const QByteArray &bytes() const { return payload; }
    bool wide() const { return wideLengths; }

private:
    QByteArray payload;
    bool wideLengths;
};

// The wire form of a frame around a payload: version 2, CRC inserted, then
// escaped. The station writes length 0, which decoders accept; a decoder
// writes the frame's real length (withLength).
QByteArray EncodeP3Frame(const QByteArray &payload, bool wideLengths = false, bool withLength = false);
QByteArray EncodeP3Frame(const P3Payload &payload, bool withLength = false);

} // namespace codec
