#include "decoders/Seriale.h"

#include "decoders/ComPorts.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QSemaphore>
#include <QTimer>

#include <chrono>

Q_LOGGING_CATEGORY(lcDecoder, "kestrino.decoder")

uint32_t SystemMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TThSeriale::TThSeriale(bool /*createSuspended*/)
{
    // A thread object that never runs: the manager's own form.
    BuildCrcTable();
}

TThSeriale::TThSeriale(int decoderType, int comPort, int baud, char parity, int dataBits, int stopBits)
    : TThSeriale(decoderType, comPort, baud, parity, dataBits, stopBits, 0)
{
}

TThSeriale::TThSeriale(int decoderType, int comPort, int baud, char parity, int dataBits, int stopBits,
                       int detectionPoint)
{
    OpenComPort(decoderType, comPort, baud, parity, dataBits, stopBits, detectionPoint);
}

TThSeriale::~TThSeriale() { StopThread(); }

void TThSeriale::Launch()
{
    if (ErrorCode != 0 || isRunning() || isFinished())
        return;
    // The link was made on the creating thread; from now on only the
    // reader touches it.
    if (Link) {
        LinkIsUp = Link->IsConnected();
        Link->moveToThread(this);
    }
    start(QThread::HighPriority);
}

void TThSeriale::SetLink(std::unique_ptr<DecoderLink> link) { Link = std::move(link); }

void TThSeriale::SetComDevice(const QString &path)
{
    if (auto *serial = qobject_cast<SerialLink *>(Link.get()))
        serial->ReopenFrom(path);
}

void TThSeriale::StopThread()
{
    if (!isRunning())
        return;
    requestInterruption();
    // Every loop polls for the request at least every 40 ms and a pending
    // delivery gives up waiting on it, so 5 s is only reached by a bug.
    if (!wait(QDeadlineTimer(5000))) {
        qCCritical(lcDecoder) << "reader of point" << DetectionPoint << "did not stop within 5 s; still waiting";
        wait();
    }
}

void TThSeriale::OpenComPort(int decoderType, int comPort, int baud, char parity, int dataBits, int stopBits,
                             int detectionPoint)
{
    BuildCrcTable();
    TargetWindow = nullptr;
    Online = Running = Ready = DebugDump = false;
    ErrorCode = 0;
    ErrorText.clear();
    ComPort = 0;
    DetectionPoint = detectionPoint;
    DecoderType = decoderType;
    DecoderInfo.clear();
    DecoderDetails.clear();
    if (comPort == 0)
        return;

    auto serial = std::make_unique<SerialLink>(ComDevicePath(comPort),
                                               SerialLink::LineSettings{baud, parity, dataBits, stopBits});
    if (const int32_t error = serial->OpenError()) {
        const char *why = error == ErrNotComDevice   ? "Not a COM Handle!"
                          : error == ErrLineSettings ? "Error setting COM status !"
                                                     : "Invalid Handle!";
        ErrorCode = error;
        ErrorText = QStringLiteral("Error opening COM (%1).\n").arg(comPort) + QLatin1String(why);
        qCWarning(lcDecoder).noquote() << ErrorText.simplified() << ComDevicePath(comPort);
        return;
    }
    ComPort = comPort;
    Link = std::move(serial);
}

void TThSeriale::ServeLink(int turnMs, uint32_t silenceLimitMs)
{
    if (DecoderLink *link = Link.get()) {
        connect(link, &DecoderLink::Received, link, [this](const QByteArray &bytes) { LinkReceived(bytes); });
        connect(link, &DecoderLink::Connected, link, [this] {
            LinkIsUp = true;
            LinkUp();
        });
        connect(link, &DecoderLink::Lost, link, [this, link, silenceLimitMs](const QString &why) {
            LinkIsUp = false;
            qCWarning(lcDecoder).noquote() << "point" << DetectionPoint << "lost its decoder link:" << why;
            // Without the link the decoder is not heard; only a family with
            // a silence watch says so, the others never report their state.
            if (link->SilentWhileDown() && Online.exchange(false) && silenceLimitMs)
                PostSilence();
            LinkLost();
        });
        link->Open();
    }
    QTimer turn;
    turn.start(turnMs);
    QAbstractEventDispatcher *dispatcher = eventDispatcher();
    while (!Terminated()) {
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        ServeTurn();
    }
    // What was asked for as the reader stopped (a farewell) goes out now.
    if (Link) {
        QCoreApplication::sendPostedEvents(Link.get(), QEvent::MetaCall);
        QObject::disconnect(Link.get(), nullptr, Link.get(), nullptr);
    }
}

bool TThSeriale::WriteToDecoder(const QByteArray &bytes)
{
    DecoderLink *link = Link.get();
    if (!link)
        return false;
    const int point = DetectionPoint;
    auto write = [link, bytes, point] {
        if (!link->Write(bytes))
            qCWarning(lcDecoder) << "point" << point << "could not send" << bytes.left(40).toHex(' ')
                                 << link->ErrorText();
    };
    if (QThread::currentThread() == this)
        write();
    else
        QMetaObject::invokeMethod(link, write, Qt::QueuedConnection);
    return true;
}

void TThSeriale::RequestRts(bool raised)
{
    if (DecoderLink *link = Link.get())
        QMetaObject::invokeMethod(link, [link, raised] { link->SetRts(raised); }, Qt::QueuedConnection);
}

void TThSeriale::RequestMarker(int id)
{
    MarkerAt = Now();
    MarkerId = id;
}
void TThSeriale::InitDecoder() {}
qint64 TThSeriale::StartSession() { return 0; }
void TThSeriale::StopSession() {}
void TThSeriale::SendCommand(const QByteArray &) {}
void TThSeriale::RequestResend(int, int, bool, qint64, QIODevice *) {}
void TThSeriale::SetResumePoints(const QList<codec::ResumePoint> &) {}
QString TThSeriale::GetPortText() { return QStringLiteral("Com: %1").arg(ComPort); }
QString TThSeriale::GetDecoderInfo() { return QString::fromLatin1(DecoderInfo); }
QString TThSeriale::GetDecoderDetails() { return QString::fromLatin1(DecoderDetails); }
void TThSeriale::StartDiscovery() {}
void TThSeriale::SetNetworkConfig(const QByteArray &, const QString &, const QString &) {}
void TThSeriale::SetReceiverParams(int, int) {}
void TThSeriale::GetReceiverParams(int &, int &) {}
void TThSeriale::GetReceiverStatus(int &, int &, int &, int &, int &) {}

void TThSeriale::StartPcSession()
{
    SessionStart = Now();
    LastSecond = -1;
    Running = true;
}

void TThSeriale::ReaderLoopDuties(uint32_t silenceLimitMs, bool tickWithMillis)
{
    const std::optional<int64_t> now = ClockAt(Now());
    if (Running && now) {
        if (const int32_t second = int32_t(*now / 1000 % 86400); second != LastSecond) {
            LastSecond = second;
            PostClock(tickWithMillis ? *now : *now - *now % 1000);
        }
    }
    PostPendingMarker();
    if (silenceLimitMs && Online && uint32_t(Now() - LastDataTime) > silenceLimitMs) {
        Online = false;
        PostSilence();
    }
}

void TThSeriale::PostPendingMarker()
{
    if (!Running) {
        MarkerId = 0;
        return;
    }
    if (MarkerId == 0)
        return;
    const std::optional<int64_t> at = ClockAt(MarkerAt);
    if (!at)
        return;
    if (const int marker = MarkerId.exchange(0))
        PostPlainPassing(marker, *at);
}

void TThSeriale::MarkDataSeen()
{
    Online = true;
    LastDataTime = Now();
}

// One event on its way to the target's thread. It is handled once: by the
// target's event loop or, sooner, by a caller on that thread waiting for
// this reader. The target works on a copy, so a reader told to stop may give
// up waiting without leaving the target a dangling record.
class TThSeriale::PendingDelivery {
public:
    explicit PendingDelivery(std::function<void()> handle) : handle(std::move(handle)) {}
    void Run()
    {
        if (taken.exchange(true))
            return;
        handle();
        done.release();
    }
    bool Handled(int waitMs) { return done.tryAcquire(1, waitMs); }

private:
    std::function<void()> handle;
    std::atomic<bool> taken{false};
    QSemaphore done;
};

// The reader waits until the target has handled the event, which gives the
// natural back-pressure of a synchronous send; the event is still handled
// when the reader stops waiting: nothing is lost.
template <typename Record>
void TThSeriale::Deliver(const Record &record, void (DecoderEventTarget::*handler)(const Record &))
{
    DecoderEventTarget *target = TargetWindow;
    if (!target)
        return;
    QObject *context = target->DecoderContext();
    if (!context || QThread::currentThread() == context->thread()) {
        (target->*handler)(record);
        return;
    }
    if (HandsOverWithoutWaiting) {
        QMetaObject::invokeMethod(context, [target, handler, copy = record] { (target->*handler)(copy); },
                                  Qt::QueuedConnection);
        return;
    }
    auto delivery = std::make_shared<PendingDelivery>([target, handler, copy = record] { (target->*handler)(copy); });
    {
        std::lock_guard lock(DeliveryLock);
        Delivering = delivery;
    }
    QMetaObject::invokeMethod(context, [delivery] { delivery->Run(); }, Qt::QueuedConnection);
    // A reader told to stop waits no more, for this event or the ones it
    // still has to hand over (a resend may have released hundreds).
    while (!isInterruptionRequested() && !WaitsCancelled)
        if (delivery->Handled(20))
            break;
    std::lock_guard lock(DeliveryLock);
    Delivering.reset();
}

void TThSeriale::HandOverDelivery()
{
    std::shared_ptr<PendingDelivery> delivery;
    {
        std::lock_guard lock(DeliveryLock);
        delivery = Delivering;
    }
    DecoderEventTarget *target = TargetWindow;
    QObject *context = target ? target->DecoderContext() : nullptr;
    if (delivery && context && QThread::currentThread() == context->thread())
        delivery->Run();
}

bool TThSeriale::WaitForDecoder(int limitMs, const std::function<bool()> &done)
{
    // Decoders answer within a few milliseconds; a 10 ms step keeps the
    // caller's waits short without spinning.
    constexpr int StepMs = 10;
    const QDeadlineTimer deadline(limitMs);
    for (;;) {
        HandOverDelivery();
        if (done())
            return true;
        if (deadline.hasExpired() || WaitsCancelled)
            return false;
        QThread::msleep(StepMs);
    }
}

void TThSeriale::PostPassing(const Passing &passing) { Deliver(passing, &DecoderEventTarget::OnPassing); }

void TThSeriale::PostPlainPassing(int transp, int64_t timeMs)
{
    PostPassing({.point = DetectionPoint, .transp = transp, .timeMs = timeMs});
}

void TThSeriale::PostStatus(const Status &status) { Deliver(status, &DecoderEventTarget::OnStatus); }

void TThSeriale::PostClock(int64_t timeMs) { Deliver(ClockTick{DetectionPoint, timeMs}, &DecoderEventTarget::OnClockTick); }

void TThSeriale::PostDebug(int point, int recordType, const QByteArray &text, const QByteArray &data, int length)
{
    TDatiDecoderDBG d;
    d.port = point;
    d.recordType = recordType;
    d.length = length;
    d.text = text;
    d.data = data.left(TDatiDecoderDBG::DataSize);
    Deliver(d, &DecoderEventTarget::OnDebugDump);
}

void TThSeriale::PostDiscovery(const DiscoveryList &list) { Deliver(list, &DecoderEventTarget::OnDiscovery); }
