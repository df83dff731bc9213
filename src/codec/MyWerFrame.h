#pragma once
// The MyWer MCI 330 binary frame, both directions:
//
//   0  type  flag  payload...  checksum(4, MSB first)  CR LF
//
// Host frames carry 1 as flag and the command's parameters as payload. The
// checksum is the 32-bit sum of every byte before it, shifted right by one.
// Nothing marks a frame's length: a receiver ends a frame at a CR LF only
// when the frame is at least as long as its type needs, because payload
// bytes may read CR LF too.

#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace codec {

// Frame types the decoder answers with.
enum MyWerType : uint8_t {
    MyWerPassingType = 80,
    MyWerStatusType = 81,
    MyWerIdentityType = 129,
    MyWerClockSetType = 131,
    MyWerDateTimeType = 133,
    MyWerParamsSetType = 181,
    MyWerParamsType = 182,
};

// Host commands; the decoder answers a command with its code + 128.
enum MyWerCommand : uint8_t {
    MyWerAskIdentity = 1,
    MyWerSetClock = 3,
    MyWerAskDateTime = 5,
    MyWerSetParams = 53,
    MyWerAskParams = 54,
};

uint32_t MyWerChecksum(std::span<const uint8_t> bytes);

// The host frame of a command: its first byte is the code, the rest are the
// parameters. An empty command gives an empty frame.
QByteArray BuildMyWerFrame(const QByteArray &command);

// Command 3: the decoder's clock set to `at` (year of the century, month,
// day, weekday with Sunday 0, hour, minute, second).
QByteArray MyWerClockCommand(const QDateTime &at);

// The shortest frame of a type (CR LF included) that is taken as one; 0 for
// type 0, which is never a frame.
int MyWerMinimumLength(uint8_t type);

// A date and time as the decoder sends it: two-digit year.
struct MyWerStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millis = 0;
};

// Milliseconds since 30 December 1899 (the station's day zero) of a stamp in
// the given century (20 for 20xx); nothing when it is no valid date and time.
std::optional<int64_t> MyWerDayMilliseconds(const MyWerStamp &stamp, int century);

struct MyWerPassing {
    MyWerStamp stamp;
    uint32_t transponder = 0;
    int hits = 0;
    bool batteryLow = false;
};

// The receiver's status; what values A, B and C mean is the decoder's
// business, they are passed on as read.
struct MyWerStatus {
    int noise = 0;
    int valueA = 0;
    int valueB = 0;
    int inputTenths = 0; // input voltage in tenths of a volt
    int temperature = 0; // degrees C
    int valueC = 0;
};

struct MyWerIdentity {
    QByteArray text;
};

struct MyWerParams {
    int sensitivity = 0;
    int level = 0;
};

struct MyWerAnswer {
    uint8_t type = 0;
    // monostate: a type that is accepted and carries nothing the station reads.
    std::variant<std::monostate, MyWerPassing, MyWerStatus, MyWerStamp, MyWerIdentity, MyWerParams> content;
};

// The answer a frame carries, or nothing when it is no frame (yet): type 0,
// or shorter than its type needs. The decoder's checksum is not checked.
std::optional<MyWerAnswer> ParseMyWerFrame(const QByteArray &frame);

} // namespace codec
