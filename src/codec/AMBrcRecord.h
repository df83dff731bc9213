#pragma once
// The AMBrc decoder's text records and the host's command frames.
//
// Decoder to host: SOH, a type character ('@' passing, '#' status, '$'
// answer), TAB, fields each ended by a TAB, then "x" and the CRC of
// everything from the type through the last TAB in upper-case hexadecimal
// without leading zeros, CR LF.
// Host to decoder: SOH "?;<id>;0;<command>;" "x<CRC>" CR LF.

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <optional>

namespace codec {

// The decoder reads a command body of at most 199 characters: with a
// three-digit decoder id that leaves 190 for the command text.
constexpr int AMBrcMaxCommandBody = 199;

// The frame of one command, or nothing when the body would not fit.
std::optional<QByteArray> BuildAMBrcCommand(uint8_t decoderId, const QByteArray &command);

struct AMBrcRecord {
    enum Status { Valid, Malformed, BadChecksum };
    Status status = Malformed;
    char type = 0;
    // The texts before each TAB after the type's own TAB; the checksum after
    // the last TAB is not a field.
    QList<QByteArray> fields;

    // Field n counted from 1; empty past the last one.
    QByteArray field(int n) const { return n >= 1 && n <= fields.size() ? fields[n - 1] : QByteArray(); }
    int64_t value(int n) const;
};

// A record as received: SOH through LF. Malformed without SOH first or CR
// before the LF; BadChecksum when the text after the last TAB is not the
// exact CRC text (lower case or leading zeros do not match). A record without
// any TAB carries no checksum and is not checked.
AMBrcRecord ParseAMBrcRecord(const QByteArray &line);

// A field's value: a text with a '.' is seconds and becomes milliseconds
// (truncated toward zero), any other text is a 32-bit integer; a text that
// is not a number reads 0.
int64_t AMBrcFieldValue(const QByteArray &text);

struct AMBrcPassing {
    int32_t passingNo = 0;
    int32_t transponder = 0;
    int64_t time = 0; // decoder milliseconds
    int32_t hits = 0;
    int32_t strength = 0;
    int32_t flags = 0;
};
AMBrcPassing ReadAMBrcPassing(const AMBrcRecord &record);

struct AMBrcAnswer {
    uint8_t decoderId = 0;
    int64_t code = 0;
    int64_t value = 0;
    // Answer 33 only: the decoder's version and identity words, each
    // followed by a blank.
    std::optional<QByteArray> info;
};
AMBrcAnswer ReadAMBrcAnswer(const AMBrcRecord &record);

// The loop noise of a '#' status record.
inline int32_t ReadAMBrcNoise(const AMBrcRecord &record) { return int32_t(record.value(3)); }

} // namespace codec
