#pragma once
// The AMB TranX decoder's text lines: '$' passing, '#' status, CR LF. Every
// number is hexadecimal at a fixed position (counted from 1, the start
// character being position 1):
//
//   '#'  4-5 noise
//   '$'  4-5 status byte (bit 7: transponder battery low), 6-11 transponder,
//        12-19 decoder time in ms (32-bit two's complement), 20-21 hits,
//        22-23 signal strength
//
// The character just before the CR is the decoder's trailer and never part
// of a field.

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace codec {

// The decoder answers the command t with a passing of this transponder whose
// time is the reference for every passing after it.
constexpr int32_t TranXSyncTransponder = 9993;
// The decoder's command buffer is 240 bytes with CR LF and the terminator.
constexpr int TranXMaxCommand = 237;

struct TranXLine {
    char kind = 0;        // '$' or '#'
    int32_t noise = 0;    // '#'
    int32_t status = 0;   // '$'
    int32_t transponder = 0;
    int32_t time = 0;
    int32_t hits = 0;
    int32_t strength = 0;

    bool battlow() const { return (status & 0x80) != 0; }
    bool isSync() const { return transponder == TranXSyncTransponder; }
};

// A line as received, start character through LF; nothing when it does not
// start with '$' or '#' or has no CR before the LF. A field that is not
// hexadecimal reads 0.
std::optional<TranXLine> ParseTranXLine(const QByteArray &line);

// The command line, or nothing when the command is too long for the decoder.
std::optional<QByteArray> BuildTranXCommand(const QByteArray &command);

} // namespace codec
