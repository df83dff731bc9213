#pragma once
// The values a reader hands to its target, one type per kind of event, and
// the target's interface. Times are whole milliseconds on the reader's clock
// (its session zero point, or the decoder's own time where the family has
// one): one integer unit from the reader to the lap row. Unknown readings are
// -1 and -1.0.

#include <QByteArray>
#include <QMetaType>
#include <QStringList>
#include <cstdint>

class QObject;

// A transponder crossing a loop, or the race start marker.
struct Passing {
    static constexpr int32_t StartMarker = -1;

    int32_t point = 0;
    int32_t transp = StartMarker;
    int64_t timeMs = 0;
    int32_t passingNo = -1; // the decoder's own numbering; -1 or 0 where the family has none
    uint32_t decoderId = 0; // who numbered the passing; 0 while the decoder has not said
    int32_t hits = -1;
    int32_t strength = -1; // in the family's own scale
    float trVolt = -1.0f;
    float trTemp = -1.0f;
    bool battlow = false;
    int32_t flags = 0; // the decoder's raw passing flags (P3)
    int32_t extra = 0; // P3 passing field 0x40
    bool resendDone = false;

    bool IsStartMarker() const { return transp == StartMarker; }
};

// The decoder's state as the receiver panels show it.
struct Status {
    int32_t point = 0;
    bool online = false; // false: the reader has just declared the decoder silent
    int32_t noise = -1;  // in the family's own scale
    int32_t satellites = -1;
    float inputVolt = -1.0f;
    float temperature = -1.0f;
    bool gpsSync = false;
};

// Once a second while a session runs: the reader's clock.
struct ClockTick {
    int32_t point = 0;
    int64_t timeMs = 0;
};

// One P3 frame as received, for a frame dump.
struct TDatiDecoderDBG {
    static constexpr int DataSize = 2000;
    int32_t port = 0;
    int32_t recordType = 0;
    int32_t length = 0; // the whole frame's length, even beyond DataSize
    QByteArray text;
    QByteArray data; // the first min(length, DataSize) bytes
};

// The answers to a network search, one line each.
using DiscoveryList = QStringList;

Q_DECLARE_METATYPE(Passing)
Q_DECLARE_METATYPE(Status)

// Whatever receives decoder events: the station runtime, the settings
// dialog's search, a test. The handlers run on the thread of
// DecoderContext() and work on the value they are given; a target takes only
// the kinds it acts on.
class DecoderEventTarget {
public:
    virtual ~DecoderEventTarget() = default;
    virtual void OnPassing(const Passing &) {}
    virtual void OnStatus(const Status &) {}
    virtual void OnClockTick(const ClockTick &) {}
    virtual void OnDebugDump(const TDatiDecoderDBG &) {}
    virtual void OnDiscovery(const DiscoveryList &) {}
    virtual QObject *DecoderContext() = 0;
};
