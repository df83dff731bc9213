#pragma once
// The X2 timing system is reached through its vendor SDK. These are the SDK
// calls and callbacks the X2 reader relies on, named as the SDK exports
// them. The reader sees the SDK only through this interface: the vendor
// library goes behind it with a thin adapter, the simulated X2 system of
// tools/x2sim stands behind it in tests and demonstrations.

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>

namespace x2 {

using Handle = void *; // opaque; null is no handle

// Event kinds a callback is told: a new record, a change to one reported
// before, a record withdrawn.
enum EventKind : int { EventInsert = 1, EventUpdate = 2, EventDelete = 4 };

// Event data a live event handle subscribes to.
enum EventData : int { StatusData = 2, PassingData = 4 };
// Object data a connection keeps up to date: the appliance itself, its
// transponders, its loops.
enum ObjectData : int { ApplianceObjects = 0, TransponderObjects = 2, LoopObjects = 6 };

// The SDK reports a loop's noise as this when it has no value.
constexpr float NoNoise = -127.5f;

struct PassingRecord {
    int64_t utcTime = 0; // server time, microseconds
    uint32_t loopId = 0;
    uint32_t transponderId = 0;
    uint16_t hits = 0;
    int16_t strength = 0; // hundredths of a dB
};

struct DecoderStatusRecord {
    uint32_t loopId = 0;
    uint8_t voltage = 0;   // supply, tenths of a volt
    int8_t temperature = 0; // degrees C
    float noiseChannel1 = NoNoise; // dB
};

struct TransponderRecord {
    int32_t number = 0;
    bool batteryLow = false;
};

struct LoopRecord {
    QByteArray name;
};

// Callbacks run on the thread that calls mdp_sdk_messagequeue_process; the
// records are valid only during the call. `context` is the value given to
// mta_eventdata_handle_alloc_live_with_resend.
using PassingCallback = void (*)(Handle event, int kind, const PassingRecord *records, uint32_t count,
                                 void *context);
using StatusCallback = void (*)(Handle event, int kind, const DecoderStatusRecord *status, void *context);

// Every call may be made from any thread. A call that fails may throw.
class Sdk {
public:
    virtual ~Sdk() = default;

    virtual Handle mdp_sdk_alloc(const char *applicationName, void *reserved) = 0;
    virtual void mdp_sdk_dealloc(Handle sdk) = 0;
    // Does the SDK's pending work and runs the callbacks on the calling
    // thread; with `wait`, waits up to timeoutMicros for work to arrive.
    virtual void mdp_sdk_messagequeue_process(Handle sdk, bool wait, int64_t timeoutMicros, int reserved) = 0;

    virtual Handle mta_handle_alloc(Handle sdk, void *reserved) = 0;
    virtual void mta_handle_dealloc(Handle sdk, Handle connection) = 0;
    // Live events, with the ones missed while the link was down sent again
    // from the given passing and status on (0: live only). Null on failure.
    virtual Handle mta_eventdata_handle_alloc_live_with_resend(Handle connection, int64_t fromPassing,
                                                              int64_t fromStatus, void *context) = 0;
    virtual void mta_eventdata_handle_dealloc(Handle connection, Handle event) = 0;
    virtual void mta_notify_passing(Handle event, PassingCallback callback) = 0;
    virtual void mta_notify_decoderstatus(Handle event, StatusCallback callback) = 0;
    virtual void mta_eventdata_subscribe(Handle event, int data, int64_t from, int64_t to) = 0;
    virtual void mta_objectdata_subscribe(Handle connection, int objects) = 0;

    // The SDK keeps the connection up by itself once asked.
    virtual void mta_connect(Handle connection, const char *address, const char *user, const char *password,
                             bool keepConnected) = 0;
    virtual void mta_disconnect(Handle connection) = 0;
    virtual bool mta_is_authenticated(Handle connection) = 0;
    // The server's time, microseconds.
    virtual int64_t mta_time_get_utc(Handle connection) = 0;

    // Lookups for the records a callback was given.
    virtual Handle mta_eventdata_get_appliance_handle(Handle event) = 0;
    virtual std::optional<TransponderRecord> mta_transponder_find(Handle appliance, uint32_t transponderId) = 0;
    virtual std::optional<LoopRecord> mta_loop_find(Handle appliance, uint32_t loopId) = 0;
};

// The SDK the station's X2 readers are made on. This build carries no vendor
// SDK: whoever has one (a vendor adapter, a demonstration with the simulated
// system, a test) installs it before the X2 readers are made; readers made
// while none is installed say so and deliver nothing. Null uninstalls.
void InstallSdk(std::shared_ptr<Sdk> sdk);
std::shared_ptr<Sdk> InstalledSdk();

} // namespace x2
