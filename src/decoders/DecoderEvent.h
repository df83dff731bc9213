#pragma once
// The records a reader hands to its target, and the target's interface.
// A record belongs to the sender and is valid only while the target's
// handler runs: the handler copies what it keeps.

#include <QByteArray>
#include <QMetaType>
#include <QStringList>
#include <cstdint>

class QObject;

// Message number the windows know the decoder events by.
constexpr int WM_DECODER = 1579;

enum DecoderEventKind : int {
    PassingEvent = 0,
    StatusEvent = 1,
    ClockEvent = 2,
    DebugEvent = 3,     // record TDatiDecoderDBG
    DiscoveryEvent = 4, // record QStringList (the discovery lines)
};

// One record for passings, status and clock ticks; each kind fills its own
// fields. Unknown values are -1 and -1.0.
struct DecoderEvent {
    int32_t point = 0;
    int32_t transp = -1; // -1 is the race start marker
    uint16_t hours = 0;  // not reduced modulo 24
    uint16_t minutes = 0;
    uint16_t seconds = 0;
    uint16_t millis = 0;
    int32_t passingNo = -1;
    uint32_t decoderId = 0; // who numbered the passing; 0 while the decoder has not said
    int32_t hits = -1;
    int32_t strength = -1;
    int32_t noise = -1;
    int32_t satellites = -1;
    float inputVolt = -1.0f;
    float trVolt = -1.0f;
    float temperature = -1.0f;
    float trTemp = -1.0f;
    bool battlow = false;
    bool online = false;
    bool gpsSync = false;
    int32_t flags = 0;
    int32_t extra = 0;
    bool resendDone = false;
};

struct TDatiDecoderDBG {
    static constexpr int DataSize = 2000;
    int32_t port = 0;
    int32_t recordType = 0;
    int32_t length = 0; // the whole frame's length, even beyond DataSize
    QByteArray text;
    QByteArray data; // the first min(length, DataSize) bytes
};

using DiscoveryList = QStringList;

Q_DECLARE_METATYPE(DecoderEvent)

// Whatever receives decoder events: the main window, the settings dialog's
// search, a test. OnDecoderMessage runs on the thread of DecoderContext().
class DecoderEventTarget {
public:
    virtual ~DecoderEventTarget() = default;
    virtual void OnDecoderMessage(int kind, const void *record) = 0;
    virtual QObject *DecoderContext() = 0;
};
