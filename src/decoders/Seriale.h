#pragma once
// Base of every decoder reader: one thread per detection point that owns one
// connection to one decoder and turns its traffic into events.

#include "codec/Crc16.h"
#include "codec/ResumePoint.h"
#include "decoders/DecoderEvent.h"
#include "decoders/DecoderLink.h"
#include "decoders/MillisecondClock.h"
#include "decoders/SerialLink.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

class QIODevice;

Q_DECLARE_LOGGING_CATEGORY(lcDecoder)

// Raised where a reader or manager cannot be constructed; the message is the
// text the operator sees.
class DecoderError : public std::runtime_error {
public:
    explicit DecoderError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

class TThSeriale : public QThread {
    Q_OBJECT
public:
    enum : int32_t {
        ErrOpen = SerialLink::ErrOpen,
        ErrNotComDevice = SerialLink::ErrNotComDevice,
        ErrBadCrc = -5,
        ErrLineSettings = SerialLink::ErrLineSettings
    };

    // A reader without a serial port, created suspended (the manager's form).
    explicit TThSeriale(bool createSuspended);
    TThSeriale(int decoderType, int comPort, int baud, char parity, int dataBits, int stopBits);
    TThSeriale(int decoderType, int comPort, int baud, char parity, int dataBits, int stopBits,
               int detectionPoint);
    ~TThSeriale() override;

    // Starts the thread unless the port failed to open (such a reader never
    // runs). Readers start here, after their construction has completed;
    // the link moves to the reader's thread.
    void Launch();
    // Another way to the decoder than the one the reader made (a recorded
    // session played back); set before Launch.
    void SetLink(std::unique_ptr<DecoderLink> link);

    // The operations the windows control a reader with.
    virtual void RequestMarker(int id);
    virtual void InitDecoder();
    virtual qint64 StartSession();
    virtual void StopSession();
    virtual void SendCommand(const QByteArray &text);
    virtual void RequestResend(int from, int to, bool hasTo, qint64 reference, QIODevice *stream);
    // Where the next session takes up each decoder's numbered passings
    // (the lap table's resume points for this reader's point); set before
    // StartSession. Families whose decoders keep no passings ignore it.
    virtual void SetResumePoints(const QList<codec::ResumePoint> &points);
    virtual QString GetPortText();
    virtual QString GetDecoderInfo();
    virtual QString GetDecoderDetails();
    virtual void StartDiscovery();
    virtual void SetNetworkConfig(const QByteArray &decoderId, const QString &address, const QString &mask);
    virtual void SetReceiverParams(int sensitivity, int level);
    virtual void GetReceiverParams(int &sensitivity, int &level);
    virtual void GetReceiverStatus(int &a, int &b, int &c, int &d, int &e);

    bool IsOnline() const { return Online; }
    // Every wait for the decoder ends at once from now on, and so does a
    // delivery from another thread than the reader's: the owner is about to
    // stop the reader.
    void CancelWaits() { WaitsCancelled = true; }

    void SetTargetWindow(DecoderEventTarget *target) { TargetWindow = target; }
    // The device the serial port is opened again from when it vanished: a
    // link such as /dev/serial/by-id/... follows an adapter to whatever node
    // it gets when plugged in again. The opened device by default; set
    // before Launch.
    void SetComDevice(const QString &path);

    // Tests and simulations drive the session clock; set before Launch.
    void SetClock(MillisecondClock clock) { Clock = std::move(clock); }

    uint16_t Crc16(const char *text) const { return codec::Crc16Text(text, CrcTable); }
    uint16_t Crc16(const uint8_t *bytes, int count) const
    {
        return codec::Crc16(std::span(bytes, static_cast<size_t>(count)), CrcTable);
    }
    void BuildCrcTable() { CrcTable = codec::BuildCrcTable(); }

    // Fields every family shares.
    std::atomic<DecoderEventTarget *> TargetWindow{nullptr};
    codec::CrcTable CrcTable{};
    std::atomic<int32_t> ErrorCode{0};
    // The error box text when the reader cannot reach its decoder at all (the
    // port failed to open, no X2 SDK in this build); empty when fine.
    QString ErrorText;
    int32_t ComPort = 0;
    QByteArray DecoderInfo;
    QByteArray DecoderDetails;
    std::atomic<bool> Online{false};
    std::atomic<bool> Running{false};
    std::atomic<bool> Ready{false};
    std::atomic<int32_t> MarkerId{0};
    std::atomic<uint32_t> MarkerAt{0}; // PC ms of the marker's request: its moment
    int32_t DetectionPoint = 0;
    std::atomic<bool> DebugDump{false};
    int32_t DecoderType = 0;

    std::atomic<uint32_t> SessionStart{0};
    std::atomic<int32_t> LastSecond{-1};
    std::atomic<uint32_t> LastDataTime{0};

protected:
    // Opens and sets up the serial line as the reader's link; on failure
    // sets ErrorCode and ErrorText and leaves the reader without a link.
    void OpenComPort(int decoderType, int comPort, int baud, char parity, int dataBits, int stopBits,
                     int detectionPoint);

    // Stops the thread with a bound. Every family's destructor calls it
    // first, while its own members still exist.
    void StopThread();

    uint32_t Now() const { return Clock(); }
    // Milliseconds since the session's zero point on the PC clock.
    int64_t SessionTimeMs() const { return uint32_t(Now() - SessionStart); }
    // The clock this reader's passings count on, at PC time pcMs: the PC
    // session clock here; a decoder's own clock in the families that time on
    // it (its last known time plus the PC time since). None while the
    // decoder has not told its time. Any thread.
    virtual std::optional<int64_t> ClockAt(uint32_t pcMs) const { return int64_t(uint32_t(pcMs - SessionStart)); }
    // Begins a session on the PC clock: zero point now, no tick posted yet.
    void StartPcSession();

    // The duties every reader loop shares: one clock tick per second and the
    // pending marker while a session runs (a marker asked for while stopped
    // is dropped), and the silence status once the decoder has said nothing
    // for longer than silenceLimitMs (0: the family has no silence watch).
    void ReaderLoopDuties(uint32_t silenceLimitMs, bool tickWithMillis = true);
    // The marker asked for, at the reader's clock at the moment it was
    // asked for (not when this loop came round to it); it waits while the
    // clock is unknown. One asked for while stopped is dropped.
    void PostPendingMarker();
    // A valid frame or line arrived.
    void MarkDataSeen();
    // Blocks a caller of the operations above until `done` holds or limitMs
    // has passed (or the waits are cancelled); true when it holds. The caller's other events wait: a
    // window closed meanwhile must not destroy this reader under the caller.
    // Only this reader's own delivery to the caller's thread is handed over
    // meanwhile, since the reader cannot take the decoder's answer while
    // that delivery waits.
    bool WaitForDecoder(int limitMs, const std::function<bool()> &done);
    bool Terminated() const { return isInterruptionRequested(); }

    // The reader's one loop, over whatever link it has (none: only the
    // family's turns): the link's events as they come, and ServeTurn at
    // least every turnMs, until the reader is stopped. A lost link is
    // looked after by the link itself; the reader hears it back through
    // LinkUp. A link that stays down a while (a port pulled out) makes a
    // family with a silence watch (silenceLimitMs not 0) say so at once.
    void ServeLink(int turnMs, uint32_t silenceLimitMs);
    // The reader's thread: bytes from the decoder; the link is usable (at
    // the first open and every time it is back); it is lost; a turn.
    virtual void LinkReceived(const QByteArray &) {}
    virtual void LinkUp() {}
    virtual void LinkLost() {}
    virtual void ServeTurn() {}
    // Any thread: the bytes go out on the reader's thread, whole and in
    // order (or as the loop ends, for a farewell command); false when the
    // reader has no link.
    bool WriteToDecoder(const QByteArray &bytes);
    // The reader has a way to its decoder (any thread); the link itself is
    // for the reader's thread only.
    bool HasLink() const { return Link != nullptr; }
    DecoderLink *CurrentLink() const { return Link.get(); }
    // The link is up now (any thread).
    bool LinkConnected() const { return LinkIsUp; }
    // RTS is switched by the reader's thread, which owns the port; other
    // threads only ask for it.
    void RequestRts(bool raised);

    void PostPassing(const Passing &passing);
    // A passing with nothing but its transponder and time, at this reader's point.
    void PostPlainPassing(int transp, int64_t timeMs);
    void PostStatus(const Status &status);
    void PostSilence() { PostStatus({.point = DetectionPoint}); }
    void PostClock(int64_t timeMs);
    void PostDebug(int point, int recordType, const QByteArray &text, const QByteArray &data, int length);
    void PostDiscovery(const DiscoveryList &list);

    MillisecondClock Clock = SystemMilliseconds;
    // A family that stamps its passings on the PC clock as their bytes
    // arrive must keep reading while the target is busy: its events are
    // queued for the target, in order, and the reader goes on at once.
    bool HandsOverWithoutWaiting = false;

private:
    class PendingDelivery;
    // Runs the delivery this reader waits on, when the caller is on the
    // target's thread.
    void HandOverDelivery();

    std::unique_ptr<DecoderLink> Link; // in the reader's thread once launched
    std::atomic<bool> LinkIsUp{false};
    std::atomic<bool> WaitsCancelled{false};
    std::mutex DeliveryLock;
    std::shared_ptr<PendingDelivery> Delivering; // set while a delivery waits
    template <typename Record> void Deliver(const Record &record, void (DecoderEventTarget::*handler)(const Record &));
};
