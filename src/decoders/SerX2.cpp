#include "decoders/SerX2.h"

#include <chrono>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcX2, "kestrino.x2")

namespace {
// Before the first event the server may be unreachable: say so soon. Once
// it spoke, a quiet minute on the track is normal.
constexpr uint32_t FirstEventLimitMs = 5000;
constexpr uint32_t SilenceLimitMs = 65000;
constexpr int IdleMs = 40;
// Each pump waits this long for SDK work before the reader's other duties.
constexpr int64_t PumpWaitMicros = 100000;
} // namespace

// Truncates towards zero after scaling: -50 dB gives 141.14, so 141, while -100 dB gives -1.71 and
// ends at 0.
int StrengthScale(double decibels)
{
    const int scaled = int(decibels * 2.857142857142857 + 284.0);
    return scaled < 0 ? 0 : scaled;
}

// ---------------------------------------------------------------------------

TSerDeco::TSerDeco(std::shared_ptr<x2::Sdk> sdk) : Sdk(std::move(sdk)) {}

TSerDeco::~TSerDeco() { Release(); }

std::shared_ptr<TSerDeco> TSerDeco::Shared()
{
    // The weak pointer lets the table die with its last reader; the next call then builds a fresh
    // one and asks for the SDK again.
    static std::mutex lock;
    static std::weak_ptr<TSerDeco> current;
    std::lock_guard guard(lock);
    std::shared_ptr<TSerDeco> table = current.lock();
    if (!table) {
        std::shared_ptr<x2::Sdk> sdk = x2::InstalledSdk();
        if (!sdk)
            return nullptr;
        table = std::make_shared<TSerDeco>(std::move(sdk));
        current = table;
    }
    return table;
}

bool TSerDeco::Register(TThSerX2 *reader, int point, const QByteArray &loopName, const QByteArray &address,
                        const QByteArray &user, const QByteArray &password)
{
    // Readers are made on the user-interface thread only; the one that finds
    // no connection makes it before any reader thread of this table runs.
    const bool makes = !Connected;
    // When this throws, no entry has been taken yet, so the failed reader leaves nothing behind in
    // the table.
    if (makes)
        Connect(address, user, password);
    std::lock_guard lock(EntriesLock);
    for (Entry &e : Entries)
        if (!e.reader) {
            // Freed slots are filled first, so the order of the entries is not the order of
            // registration.
            e = {reader, point, loopName};
            return makes;
        }
    qCWarning(lcX2) << "no room for the X2 reader of point" << point << "loop" << loopName << "; it gets no events";
    return makes;
}

void TSerDeco::Unregister(TThSerX2 *reader)
{
    // Callbacks call Take under this same lock, so once Unregister returns no event can reach the
    // departing reader.
    std::lock_guard lock(EntriesLock);
    for (Entry &e : Entries)
        if (e.reader == reader)
            e = {};
}

void TSerDeco::Connect(const QByteArray &address, const QByteArray &user, const QByteArray &password)
{
    try {
        // Each handle is made from the one before it and a null is passed down the chain, so the
        // single test of EventHandle covers all three.
        SdkHandle = Sdk->mdp_sdk_alloc("C: Decoder", nullptr);
        ConnectionHandle = SdkHandle ? Sdk->mta_handle_alloc(SdkHandle, nullptr) : nullptr;
        EventHandle = ConnectionHandle
                          ? Sdk->mta_eventdata_handle_alloc_live_with_resend(ConnectionHandle, 0, 0, this)
                          : nullptr;
        if (!EventHandle)
            throw std::runtime_error("the SDK gave no live event handle");
        // Callbacks and subscriptions are in place before connecting, so that nothing the server
        // sends at login finds them missing.
        Sdk->mta_notify_passing(EventHandle, OnPassing);
        Sdk->mta_notify_decoderstatus(EventHandle, OnStatus);
        Sdk->mta_eventdata_subscribe(EventHandle, x2::PassingData, 0, 0);
        Sdk->mta_eventdata_subscribe(EventHandle, x2::StatusData, 0, 0);
        Sdk->mta_objectdata_subscribe(ConnectionHandle, x2::TransponderObjects);
        Sdk->mta_objectdata_subscribe(ConnectionHandle, x2::LoopObjects);
        Sdk->mta_objectdata_subscribe(ConnectionHandle, x2::ApplianceObjects);
        Sdk->mta_connect(ConnectionHandle, address.constData(), user.constData(), password.constData(), true);
    } catch (const std::exception &e) {
        qCWarning(lcX2) << "X2 set-up failed:" << e.what();
        // Frees whatever part of the chain exists and nulls it, so the destructor's later Release
        // finds nothing left to free.
        Release();
        throw DecoderError(QStringLiteral("Error creating X2 connection!"));
    }
    ServerAddress = address;
    Connected = true;
}

void TSerDeco::Release()
{
    // The destructor comes through here, so an SDK error may only be logged. Handles go in the
    // reverse order of their making, because each belongs to the one before.
    try {
        if (ConnectionHandle)
            Sdk->mta_disconnect(ConnectionHandle);
        if (EventHandle)
            Sdk->mta_eventdata_handle_dealloc(ConnectionHandle, EventHandle);
        if (ConnectionHandle)
            Sdk->mta_handle_dealloc(SdkHandle, ConnectionHandle);
        if (SdkHandle)
            Sdk->mdp_sdk_dealloc(SdkHandle);
    } catch (const std::exception &e) {
        qCWarning(lcX2) << "releasing the X2 connection failed:" << e.what();
    }
    SdkHandle = ConnectionHandle = EventHandle = nullptr;
    Connected = false;
}

bool TSerDeco::PumpFor(const TThSerX2 *reader)
{
    {
        // The lock must end with this block: the callbacks run inside the pump below and take
        // EntriesLock on the same thread, which would deadlock. When the leading reader
        // unregisters, the next occupied entry takes over the pumping on its next turn.
        std::lock_guard lock(EntriesLock);
        const Entry *first = std::find_if(std::begin(Entries), std::end(Entries), [](const Entry &e) {
            return e.reader != nullptr;
        });
        if (first == std::end(Entries) || first->reader != reader)
            return false;
    }
    if (ServerAddress.isEmpty())
        return false;
    Sdk->mdp_sdk_messagequeue_process(SdkHandle, true, PumpWaitMicros, 0);
    return true;
}

bool TSerDeco::IsAuthenticated() { return Sdk->mta_is_authenticated(ConnectionHandle); }

int64_t TSerDeco::ServerTime() { return Sdk->mta_time_get_utc(ConnectionHandle); }

TSerDeco::Entry *TSerDeco::EntryOf(const QByteArray &sdkLoopName)
{
    // Only the SDK's name is trimmed, so a registered name has to be free of surrounding blanks to
    // match. With two readers on one loop name, the earlier entry gets the events.
    const QByteArray name = sdkLoopName.trimmed();
    for (Entry &e : Entries)
        if (e.reader && e.loopName == name)
            return &e;
    return nullptr;
}

// The SDK is a C library: nothing may be thrown back into it.
void TSerDeco::OnPassing(x2::Handle event, int kind, const x2::PassingRecord *records, uint32_t count,
                         void *context)
{
    try {
        static_cast<TSerDeco *>(context)->TakePassings(event, kind, records, count);
    } catch (const std::exception &e) {
        qCWarning(lcX2) << "X2 passings dropped:" << e.what();
    }
}

void TSerDeco::OnStatus(x2::Handle event, int kind, const x2::DecoderStatusRecord *status, void *context)
{
    try {
        if (status)
            static_cast<TSerDeco *>(context)->TakeStatus(event, kind, *status);
    } catch (const std::exception &e) {
        qCWarning(lcX2) << "X2 status dropped:" << e.what();
    }
}

void TSerDeco::TakePassings(x2::Handle event, int kind, const x2::PassingRecord *records, uint32_t count)
{
    // A change to a passing told before must not count it twice.
    if (kind != x2::EventInsert)
        return;
    // The login is accepted inside the pump, and the SDK hands over what it
    // holds in that same turn, before the reader has taken its zero point:
    // such passings lie before it, and counted from zero their hours overflow.
    const int64_t reference = PrimaryTimeRef;
    if (reference == 0) {
        qCWarning(lcX2) << "dropped" << count << "passings that came before the session's zero point";
        return;
    }
    const x2::Handle appliance = Sdk->mta_eventdata_get_appliance_handle(event);
    for (uint32_t i = 0; i < count; ++i) {
        const x2::PassingRecord &r = records[i];
        const auto transponder = Sdk->mta_transponder_find(appliance, r.transponderId);
        const auto loop = Sdk->mta_loop_find(appliance, r.loopId);
        if (!transponder || !loop)
            continue;
        const int64_t t = (r.utcTime - reference) / 1000;
        if (t < 0) {
            qCWarning(lcX2) << "dropped the passing of" << transponder->number << "dated" << -t
                            << "ms before the session's zero point";
            continue;
        }
        Passing e;
        e.transp = transponder->number;
        e.timeMs = t;
        e.hits = r.hits;
        e.strength = StrengthScale(r.strength / 100.0);
        e.battlow = transponder->batteryLow;
        std::lock_guard lock(EntriesLock);
        if (Entry *entry = EntryOf(loop->name)) {
            e.point = entry->point;
            entry->reader->Take(e);
        }
    }
}

void TSerDeco::TakeStatus(x2::Handle event, int kind, const x2::DecoderStatusRecord &status)
{
    if (kind == x2::EventDelete)
        return;
    const auto loop = Sdk->mta_loop_find(Sdk->mta_eventdata_get_appliance_handle(event), status.loopId);
    if (!loop)
        return;
    Status e;
    e.online = true;
    e.noise = StrengthScale(status.noiseChannel1);
    e.temperature = status.temperature;
    e.inputVolt = float(status.voltage) / 10.0f;
    e.gpsSync = false;
    e.satellites = 0;
    std::lock_guard lock(EntriesLock);
    if (Entry *entry = EntryOf(loop->name)) {
        e.point = entry->point;
        entry->reader->Take(e);
    }
}

// ---------------------------------------------------------------------------

TThSerX2::TThSerX2(int decoderType, const QString &serverAddress, int detectionPoint, const QString &loopName,
                   const QString &userName, const QString &password, std::shared_ptr<TSerDeco> table)
    : TThSeriale(decoderType, 0, 0, 'N', 0, 0, detectionPoint),
      ServerAddress(serverAddress.toLatin1()),
      Table(std::move(table))
{
    if (!Table) {
        ErrorText = QStringLiteral("X2 SDK not available in this build");
        qCWarning(lcX2).noquote() << "point" << detectionPoint << "at" << serverAddress << ":" << ErrorText;
        return;
    }
    // Without a server address this stays false, so Duties raises no early silence report for a
    // reader that expects nothing.
    AwaitingFirstEvent = !ServerAddress.isEmpty();
    Secondary = !Table->Register(this, detectionPoint, loopName.toLatin1(), ServerAddress, userName.toUtf8(),
                                 password.toUtf8());
}

TThSerX2::~TThSerX2()
{
    // The thread must end while this class's inbox and table pointer still exist; the base
    // destructor would stop it too late.
    StopThread();
    if (Table)
        Table->Unregister(this);
}

void TThSerX2::Take(const std::variant<Passing, Status> &event)
{
    {
        std::lock_guard lock(InboxLock);
        Inbox.append(event);
    }
    InboxFilled.notify_one();
}

void TThSerX2::run()
{
    if (!Table)
        return; // no SDK: nothing will ever come
    // Silence is measured from the start of the thread, not from the making of the reader.
    LastDataTime = Now();
    while (!Terminated()) {
        try {
            // The leading reader spends its wait inside the pump; the others sleep until Take
            // wakes them, or at most 40 ms, so that the stop request and the duties still get
            // their turn.
            if (!Table->PumpFor(this)) {
                std::unique_lock lock(InboxLock);
                InboxFilled.wait_for(lock, std::chrono::milliseconds(IdleMs), [this] { return !Inbox.isEmpty(); });
            }
            DeliverTaken();
            // The first turn after login sets the zero point; Ready keeps later turns from moving
            // it.
            if (!Ready && Table->IsAuthenticated()) {
                SetTimeRef(Table->ServerTime());
                Ready = true;
            }
            Duties();
        } catch (const std::exception &e) {
            qCWarning(lcX2) << "point" << DetectionPoint << "reader turn failed:" << e.what();
        }
    }
}

void TThSerX2::DeliverTaken()
{
    QList<std::variant<Passing, Status>> taken;
    {
        std::lock_guard lock(InboxLock);
        taken.swap(Inbox);
    }
    for (const auto &event : taken) {
        AwaitingFirstEvent = false;
        Online = true;
        LastDataTime = Now();
        if (const Passing *passing = std::get_if<Passing>(&event))
            PostPassing(*passing);
        else
            PostStatus(std::get<Status>(event));
    }
}

void TThSerX2::Duties()
{
    const uint32_t limit = AwaitingFirstEvent ? FirstEventLimitMs : SilenceLimitMs;
    if (uint32_t(Now() - LastDataTime) > limit && (Online || AwaitingFirstEvent)) {
        PostSilence();
        Online = false;
        AwaitingFirstEvent = false;
    }
    if (!Running) {
        MarkerId = 0;
        return;
    }
    const int64_t now = SessionTimeMs();
    if (const int32_t second = int32_t(now / 1000); second != LastSecond) {
        LastSecond = second;
        PostClock(now);
    }
    // Markers count on the server clock, like the passings they are
    // compared with, at the moment they were asked for.
    if (const int marker = MarkerId.exchange(0)) {
        const int64_t t = (Table->ServerTime() - Table->PrimaryTimeRef) / 1000 - int64_t(uint32_t(Now() - MarkerAt));
        PostPlainPassing(marker, std::max<int64_t>(t, 0));
    }
}

void TThSerX2::SetTimeRef(int64_t serverTime)
{
    // Each reader keeps its own reading for StartSession to return, but only the connection's
    // maker moves the shared zero point. A session start on a secondary reader leaves all passing
    // times as they were.
    DecoderTimeRef = serverTime;
    if (!Secondary)
        Table->PrimaryTimeRef = serverTime;
}

void TThSerX2::InitDecoder()
{
    if (!Table || ServerAddress.isEmpty())
        return;
    // Before login there is no zero point to take; the reader thread then takes it in run.
    if (Table->IsAuthenticated()) {
        SetTimeRef(Table->ServerTime());
        Ready = true;
    }
}

qint64 TThSerX2::StartSession()
{
    if (!Table)
        return 0;
    // The zero point is set before Running, so no marker of the new session is measured against
    // the old one.
    SetTimeRef(Table->ServerTime());
    StartPcSession();
    return DecoderTimeRef;
}

void TThSerX2::StopSession() { Running = false; }

QString TThSerX2::GetPortText() { return QString::fromLatin1(ServerAddress); }

std::unique_ptr<TThSeriale> CreateX2Reader(const DecoderPort &port)
{
    return std::make_unique<TThSerX2>(port.decoderType, port.portText, port.point, port.loopName, port.userName,
                                      port.password);
}
