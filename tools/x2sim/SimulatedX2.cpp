#include "x2sim/SimulatedX2.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcX2Sim, "kestrino.x2sim")

namespace {
int64_t PcUtcMicros() { return QDateTime::currentMSecsSinceEpoch() * 1000; }
} // namespace

SimulatedX2System::SimulatedX2System(SimulatedX2Sdk &sdk, QByteArray user, QByteArray password)
    : Sdk(sdk), User(std::move(user)), Password(std::move(password)), Clock(PcUtcMicros)
{
}

uint32_t SimulatedX2System::AddLoop(const QByteArray &name)
{
    std::lock_guard lock(Sdk.Lock);
    Loops[NextId] = name;
    return NextId++;
}

uint32_t SimulatedX2System::AddTransponder(int32_t number, bool batteryLow)
{
    std::lock_guard lock(Sdk.Lock);
    Transponders[NextId] = {number, batteryLow};
    return NextId++;
}

void SimulatedX2System::SetClock(std::function<int64_t()> utcMicros)
{
    std::lock_guard lock(Sdk.Lock);
    Clock = std::move(utcMicros);
}

int64_t SimulatedX2System::Now() const
{
    std::lock_guard lock(Sdk.Lock);
    return Clock();
}

uint32_t SimulatedX2System::LoopId(const QByteArray &name) const
{
    std::lock_guard lock(Sdk.Lock);
    for (const auto &[id, loop] : Loops)
        if (loop == name)
            return id;
    return 0;
}

uint32_t SimulatedX2System::TransponderId(int32_t number) const
{
    std::lock_guard lock(Sdk.Lock);
    for (const auto &[id, t] : Transponders)
        if (t.number == number)
            return id;
    return 0;
}

void SimulatedX2System::ReportPassings(int kind, const std::vector<x2::PassingRecord> &records)
{
    Sdk.Queue(*this, x2::PassingData, {kind, false, records, {}});
}

void SimulatedX2System::ReportStatus(int kind, const x2::DecoderStatusRecord &status)
{
    Sdk.Queue(*this, x2::StatusData, {kind, true, {}, status});
}

void SimulatedX2System::Pass(const QByteArray &loop, int32_t transponder, int64_t utcMicros, uint16_t hits,
                             int16_t strength)
{
    ReportPassings(x2::EventInsert, {{utcMicros, LoopId(loop), TransponderId(transponder), hits, strength}});
}

SimulatedX2Sdk::SimulatedX2Sdk() = default;
SimulatedX2Sdk::~SimulatedX2Sdk() = default;

SimulatedX2System &SimulatedX2Sdk::AddSystem(const QByteArray &address, const QByteArray &user,
                                             const QByteArray &password)
{
    std::lock_guard lock(Lock);
    auto &system = Systems[address];
    if (!system)
        system.reset(new SimulatedX2System(*this, user, password));
    return *system;
}

int SimulatedX2Sdk::LiveHandles() const
{
    std::lock_guard lock(Lock);
    return int(Objects.size());
}

int SimulatedX2Sdk::ConnectCalls() const
{
    std::lock_guard lock(Lock);
    return Connects;
}

int SimulatedX2Sdk::LinksUp() const
{
    std::lock_guard lock(Lock);
    return int(std::count_if(Objects.begin(), Objects.end(), [](const auto &o) { return o.second.system; }));
}

int SimulatedX2Sdk::StaleHandleUses() const
{
    std::lock_guard lock(Lock);
    return Stale;
}

void SimulatedX2Sdk::RefuseEventHandles(bool refuse)
{
    std::lock_guard lock(Lock);
    Refuse = refuse;
}

x2::Handle SimulatedX2Sdk::Allocate(Object::Kind kind, x2::Handle owner)
{
    // Handles are never used twice, so a stale one cannot pass for a new one.
    const auto handle = reinterpret_cast<x2::Handle>(NextHandle++);
    Object &o = Objects[handle];
    o.kind = kind;
    o.owner = owner;
    return handle;
}

SimulatedX2Sdk::Object *SimulatedX2Sdk::Live(x2::Handle handle, Object::Kind kind)
{
    const auto it = Objects.find(handle);
    if (it != Objects.end() && it->second.kind == kind)
        return &it->second;
    ++Stale;
    qCWarning(lcX2Sim) << "call with a handle that is not live:" << handle;
    return nullptr;
}

SimulatedX2Sdk::Object *SimulatedX2Sdk::OwnerOf(const Object &o)
{
    const auto it = Objects.find(o.owner);
    return it == Objects.end() ? nullptr : &it->second;
}

x2::Handle SimulatedX2Sdk::mdp_sdk_alloc(const char *, void *)
{
    std::lock_guard lock(Lock);
    return Allocate(Object::Instance, nullptr);
}

void SimulatedX2Sdk::mdp_sdk_dealloc(x2::Handle sdk)
{
    std::lock_guard lock(Lock);
    if (Live(sdk, Object::Instance))
        Objects.erase(sdk);
}

x2::Handle SimulatedX2Sdk::mta_handle_alloc(x2::Handle sdk, void *)
{
    std::lock_guard lock(Lock);
    return Live(sdk, Object::Instance) ? Allocate(Object::Connection, sdk) : nullptr;
}

void SimulatedX2Sdk::mta_handle_dealloc(x2::Handle sdk, x2::Handle connection)
{
    std::lock_guard lock(Lock);
    if (Live(sdk, Object::Instance) && Live(connection, Object::Connection))
        Objects.erase(connection);
}

x2::Handle SimulatedX2Sdk::mta_eventdata_handle_alloc_live_with_resend(x2::Handle connection, int64_t, int64_t,
                                                                      void *context)
{
    std::lock_guard lock(Lock);
    if (Refuse || !Live(connection, Object::Connection))
        return nullptr;
    const x2::Handle event = Allocate(Object::Event, connection);
    Objects[event].context = context;
    return event;
}

void SimulatedX2Sdk::mta_eventdata_handle_dealloc(x2::Handle connection, x2::Handle event)
{
    std::lock_guard lock(Lock);
    if (Live(connection, Object::Connection) && Live(event, Object::Event))
        Objects.erase(event);
}

void SimulatedX2Sdk::mta_notify_passing(x2::Handle event, x2::PassingCallback callback)
{
    std::lock_guard lock(Lock);
    if (Object *e = Live(event, Object::Event))
        e->onPassing = callback;
}

void SimulatedX2Sdk::mta_notify_decoderstatus(x2::Handle event, x2::StatusCallback callback)
{
    std::lock_guard lock(Lock);
    if (Object *e = Live(event, Object::Event))
        e->onStatus = callback;
}

void SimulatedX2Sdk::mta_eventdata_subscribe(x2::Handle event, int data, int64_t, int64_t)
{
    std::lock_guard lock(Lock);
    if (Object *e = Live(event, Object::Event))
        e->data.insert(data);
}

void SimulatedX2Sdk::mta_objectdata_subscribe(x2::Handle connection, int objects)
{
    std::lock_guard lock(Lock);
    if (Object *c = Live(connection, Object::Connection))
        c->objects.insert(objects);
}

void SimulatedX2Sdk::mta_connect(x2::Handle connection, const char *address, const char *user,
                                 const char *password, bool)
{
    std::lock_guard lock(Lock);
    Object *c = Live(connection, Object::Connection);
    if (!c)
        throw std::invalid_argument("mta_connect: no such connection");
    ++Connects;
    c->address = address;
    c->user = user;
    c->password = password;
    c->connectAsked = true;
}

void SimulatedX2Sdk::mta_disconnect(x2::Handle connection)
{
    std::lock_guard lock(Lock);
    if (Object *c = Live(connection, Object::Connection)) {
        c->connectAsked = false;
        c->system = nullptr;
        c->authenticated = false;
    }
}

bool SimulatedX2Sdk::mta_is_authenticated(x2::Handle connection)
{
    std::lock_guard lock(Lock);
    const Object *c = Live(connection, Object::Connection);
    return c && c->authenticated;
}

int64_t SimulatedX2Sdk::mta_time_get_utc(x2::Handle connection)
{
    std::lock_guard lock(Lock);
    const Object *c = Live(connection, Object::Connection);
    // Not connected: the SDK's own estimate, the PC's clock.
    return c && c->system ? c->system->Clock() : PcUtcMicros();
}

x2::Handle SimulatedX2Sdk::mta_eventdata_get_appliance_handle(x2::Handle event)
{
    // The appliance is seen through the event's connection.
    std::lock_guard lock(Lock);
    const Object *e = Live(event, Object::Event);
    return e ? e->owner : nullptr;
}

std::optional<x2::TransponderRecord> SimulatedX2Sdk::mta_transponder_find(x2::Handle appliance, uint32_t id)
{
    std::lock_guard lock(Lock);
    const Object *c = Live(appliance, Object::Connection);
    if (!c || !c->system || !c->objects.count(x2::TransponderObjects))
        return std::nullopt;
    const auto it = c->system->Transponders.find(id);
    return it == c->system->Transponders.end() ? std::nullopt : std::optional(it->second);
}

std::optional<x2::LoopRecord> SimulatedX2Sdk::mta_loop_find(x2::Handle appliance, uint32_t id)
{
    std::lock_guard lock(Lock);
    const Object *c = Live(appliance, Object::Connection);
    if (!c || !c->system || !c->objects.count(x2::LoopObjects))
        return std::nullopt;
    const auto it = c->system->Loops.find(id);
    return it == c->system->Loops.end() ? std::nullopt : std::optional(x2::LoopRecord{it->second});
}

void SimulatedX2Sdk::Queue(SimulatedX2System &system, int data, const Delivery &delivery)
{
    {
        std::lock_guard lock(Lock);
        for (auto &[handle, e] : Objects) {
            if (e.kind != Object::Event || !e.data.count(data))
                continue;
            const Object *c = OwnerOf(e);
            if (c && c->system == &system && c->authenticated)
                e.pending.push_back(delivery);
        }
    }
    Work.notify_all();
}

std::vector<SimulatedX2Sdk::Callback> SimulatedX2Sdk::TakeDue(x2::Handle instance)
{
    std::vector<Callback> due;
    for (auto &[handle, o] : Objects) {
        if (o.kind == Object::Connection && o.owner == instance && o.connectAsked && !o.system) {
            const auto it = Systems.find(o.address);
            if (it != Systems.end()) {
                o.system = it->second.get();
                o.authenticated = o.user == o.system->User && o.password == o.system->Password;
            }
        }
    }
    for (auto &[handle, e] : Objects) {
        const Object *c = e.kind == Object::Event ? OwnerOf(e) : nullptr;
        if (!c || c->owner != instance)
            continue;
        for (; !e.pending.empty(); e.pending.pop_front())
            due.push_back({handle, e.context, e.onPassing, e.onStatus, e.pending.front()});
    }
    return due;
}

void SimulatedX2Sdk::mdp_sdk_messagequeue_process(x2::Handle sdk, bool wait, int64_t timeoutMicros, int)
{
    std::vector<Callback> due;
    {
        std::unique_lock lock(Lock);
        if (!Live(sdk, Object::Instance))
            return;
        due = TakeDue(sdk);
        if (due.empty() && wait) {
            Work.wait_for(lock, std::chrono::microseconds(timeoutMicros));
            if (Objects.count(sdk))
                due = TakeDue(sdk);
        }
    }
    // Outside the lock: the callbacks look records up through the SDK.
    for (const Callback &c : due) {
        const Delivery &d = c.delivery;
        if (!d.isStatus && c.onPassing)
            c.onPassing(c.event, d.kind, d.passings.data(), uint32_t(d.passings.size()), c.context);
        else if (d.isStatus && c.onStatus)
            c.onStatus(c.event, d.kind, &d.status, c.context);
    }
}

std::shared_ptr<SimulatedX2Sdk> InstallSimulatedX2()
{
    auto sdk = std::make_shared<SimulatedX2Sdk>();
    x2::InstallSdk(sdk);
    return sdk;
}
