#pragma once
// An X2 timing system simulated in this process, behind the SDK interface:
// servers by address, each with an account, loops by name, transponders and
// a server clock; passings and status reported on demand to every
// connection that logged in and subscribed. It checks every handle it is
// given, so a client that uses a released handle is caught, not crashed.

#include "decoders/x2/X2Sdk.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class SimulatedX2Sdk;

class SimulatedX2System {
public:
    uint32_t AddLoop(const QByteArray &name);
    uint32_t AddTransponder(int32_t number, bool batteryLow = false);
    // The server clock, microseconds; the PC's UTC unless set.
    void SetClock(std::function<int64_t()> utcMicros);
    int64_t Now() const;

    // Passings and status as the server reports them.
    void ReportPassings(int kind, const std::vector<x2::PassingRecord> &records);
    void ReportStatus(int kind, const x2::DecoderStatusRecord &status);
    // A new passing of a known transponder over a loop known by name.
    void Pass(const QByteArray &loop, int32_t transponder, int64_t utcMicros, uint16_t hits, int16_t strength);

    uint32_t LoopId(const QByteArray &name) const;
    uint32_t TransponderId(int32_t number) const;

private:
    friend class SimulatedX2Sdk;
    SimulatedX2System(SimulatedX2Sdk &sdk, QByteArray user, QByteArray password);

    SimulatedX2Sdk &Sdk;
    const QByteArray User;
    const QByteArray Password;
    std::function<int64_t()> Clock;
    std::map<uint32_t, QByteArray> Loops;
    std::map<uint32_t, x2::TransponderRecord> Transponders;
    uint32_t NextId = 1;
};

class SimulatedX2Sdk : public x2::Sdk {
public:
    SimulatedX2Sdk();
    ~SimulatedX2Sdk() override;

    // The server at an address; the first call for an address makes it.
    SimulatedX2System &AddSystem(const QByteArray &address, const QByteArray &user, const QByteArray &password);

    // What a test looks at: handles given and not released, connections
    // asked for, calls made with a handle that is not (or no longer) live.
    int LiveHandles() const;
    int ConnectCalls() const;
    // Connections that reached their server, logged in or not.
    int LinksUp() const;
    int StaleHandleUses() const;
    // Set-up failure: live event handles are refused.
    void RefuseEventHandles(bool refuse);

    x2::Handle mdp_sdk_alloc(const char *applicationName, void *reserved) override;
    void mdp_sdk_dealloc(x2::Handle sdk) override;
    void mdp_sdk_messagequeue_process(x2::Handle sdk, bool wait, int64_t timeoutMicros, int reserved) override;
    x2::Handle mta_handle_alloc(x2::Handle sdk, void *reserved) override;
    void mta_handle_dealloc(x2::Handle sdk, x2::Handle connection) override;
    x2::Handle mta_eventdata_handle_alloc_live_with_resend(x2::Handle connection, int64_t fromPassing,
                                                          int64_t fromStatus, void *context) override;
    void mta_eventdata_handle_dealloc(x2::Handle connection, x2::Handle event) override;
    void mta_notify_passing(x2::Handle event, x2::PassingCallback callback) override;
    void mta_notify_decoderstatus(x2::Handle event, x2::StatusCallback callback) override;
    void mta_eventdata_subscribe(x2::Handle event, int data, int64_t from, int64_t to) override;
    void mta_objectdata_subscribe(x2::Handle connection, int objects) override;
    void mta_connect(x2::Handle connection, const char *address, const char *user, const char *password,
                     bool keepConnected) override;
    void mta_disconnect(x2::Handle connection) override;
    bool mta_is_authenticated(x2::Handle connection) override;
    int64_t mta_time_get_utc(x2::Handle connection) override;
    x2::Handle mta_eventdata_get_appliance_handle(x2::Handle event) override;
    std::optional<x2::TransponderRecord> mta_transponder_find(x2::Handle appliance, uint32_t transponderId) override;
    std::optional<x2::LoopRecord> mta_loop_find(x2::Handle appliance, uint32_t loopId) override;

private:
    friend class SimulatedX2System;

    struct Delivery {
        int kind = 0;
        bool isStatus = false;
        std::vector<x2::PassingRecord> passings;
        x2::DecoderStatusRecord status;
    };
    struct Object {
        enum Kind { Instance, Connection, Event } kind;
        x2::Handle owner = nullptr; // instance of a connection, connection of an event
        // connection
        QByteArray address, user, password;
        bool connectAsked = false;
        SimulatedX2System *system = nullptr; // set once connected
        bool authenticated = false;
        std::set<int> objects;
        // event
        void *context = nullptr;
        x2::PassingCallback onPassing = nullptr;
        x2::StatusCallback onStatus = nullptr;
        std::set<int> data;
        std::deque<Delivery> pending;
    };

    x2::Handle Allocate(Object::Kind kind, x2::Handle owner);
    // The live object of a handle, or null (and counted) when there is none.
    Object *Live(x2::Handle handle, Object::Kind kind);
    // The owner of a live object, without counting: null when released.
    Object *OwnerOf(const Object &o);
    void Queue(SimulatedX2System &system, int data, const Delivery &delivery);
    struct Callback {
        x2::Handle event;
        void *context;
        x2::PassingCallback onPassing;
        x2::StatusCallback onStatus;
        Delivery delivery;
    };
    // Brings the instance's connections up and takes the deliveries due.
    std::vector<Callback> TakeDue(x2::Handle instance);

    mutable std::mutex Lock;
    std::condition_variable Work;
    std::map<x2::Handle, Object> Objects;
    std::map<QByteArray, std::unique_ptr<SimulatedX2System>> Systems;
    uintptr_t NextHandle = 0x1000;
    int Connects = 0;
    int Stale = 0;
    bool Refuse = false;
};

// Installs a new simulation as the station's X2 SDK and returns it, for a
// demonstration or a test to put its servers on.
std::shared_ptr<SimulatedX2Sdk> InstallSimulatedX2();
