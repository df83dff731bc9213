#pragma once
// The P3 records the station reads and the requests it sends, as values and
// texts. A decoder's clock counts microseconds since 1970 (UTC).

#include "codec/P3Frame.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

#include <optional>

namespace codec {

namespace P3Type {
constexpr uint16_t NetworkApply = 0x0000;
constexpr uint16_t Passing = 0x0001;
constexpr uint16_t Status = 0x0002;
constexpr uint16_t Version = 0x0003;
constexpr uint16_t Resend = 0x0004;
constexpr uint16_t NetworkSettings = 0x0016;
constexpr uint16_t Time = 0x0024;
constexpr uint16_t Details = 0x004A;
constexpr uint16_t Error = 0xFFFF;
} // namespace P3Type

// The field every answer of a decoder carries its id in.
constexpr uint8_t P3DecoderIdField = 0x81;

struct P3Passing {
    std::optional<uint32_t> passingNo; // the decoder numbers every passing it keeps
    int32_t transp = 0;
    uint64_t timeUs = 0;
    int32_t strength = -1;
    int32_t hits = -1;
    int32_t flags = 0; // bit 0: transponder battery low
    float trVolt = -1.0f;
    float trTemp = -1.0f;
    int32_t extra = 0;
};

struct P3Status {
    int32_t noise = -1;
    float temperature = -1.0f;
    float inputVolt = -1.0f;
    std::optional<bool> gpsSync;        // only when the record carries it
    std::optional<int32_t> satellites;  // likewise
};

struct P3Version {
    uint32_t decoderId = 0;
    QByteArray type;
    QByteArray version;
    std::optional<QDate> buildDate; // none when the build time gives no date
};

struct P3Details {
    QByteArray name;
    uint32_t value = 0;
    uint32_t index = 0;
};

P3Passing ReadP3Passing(const P3Frame &frame);
P3Status ReadP3Status(const P3Frame &frame);
P3Version ReadP3Version(const P3Frame &frame);
P3Details ReadP3Details(const P3Frame &frame);

// A transponder code text such as "AB-123456" names the transponder by its
// digits after the dash; digits that are no number give 11. Nothing when the
// text has no dash in third place.
std::optional<int32_t> P3TransponderFromCode(QByteArrayView code);

// The UTC calendar date of a count of seconds since 1970.
std::optional<QDate> P3DateFromSeconds(uint64_t seconds);

// The decoder's descriptive texts, as the receiver panels show them.
QByteArray P3DecoderInfo(const P3Version &version, const QLocale &locale);
QByteArray P3DecoderDetails(const P3Details &details);
// One "<id = value,"text">" per field, for the frame dump.
QByteArray P3DebugText(const P3Frame &frame);

// The line a network search shows for one answer; nothing for records that
// are no search answer.
std::optional<QString> P3DiscoveryLine(const P3Frame &frame, const QLocale &locale);

// A passing record as a decoder sends it: its number (when it has one),
// transponder, time, strength and hits (when known), flags, and the
// decoder's id. ReadP3Passing reads it back.
P3Payload P3PassingRecord(const P3Passing &passing, uint32_t decoderId);

// Request payloads (record type and fields), ready for EncodeP3Frame.
QByteArray P3TimeRequest();
QByteArray P3VersionRequest();
QByteArray P3DetailsRequest();
// The three requests of a network search, in the order they go out.
QList<QByteArray> P3SearchRequests();
// Asks for the kept passings from `from` on, up to `to` when hasTo.
QByteArray P3ResendRequest(uint32_t from, uint32_t to, bool hasTo);
// The network settings of one decoder (addresses as 32-bit numbers, e.g.
// 0xC0A80132 for 192.168.1.50), then the record that makes it apply them.
QList<QByteArray> P3NetworkConfigRequests(const QByteArray &decoderId, uint32_t address, uint32_t mask);

} // namespace codec
