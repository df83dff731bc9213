#pragma once
// The X2 timing system, reached through its SDK. An X2 system has many
// loops; each detection point is bound to one loop by name. All X2 readers
// of the station share one SDK connection: the first one makes it, the
// others join it with their loop names. The connection lives until the last
// X2 reader is gone, whatever order they are destroyed in.

#include "decoders/DecoderPort.h"
#include "decoders/Seriale.h"
#include "decoders/x2/X2Sdk.h"

#include <QList>
#include <variant>

#include <condition_variable>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcX2)

class TThSerX2;

// The SDK connection and the readers registered on it, one entry each. The
// callbacks run on the thread of the first registered reader, find the
// entry of the event's loop and hand the event to that entry's reader.
class TSerDeco {
public:
    static constexpr int Size = 12;
    struct Entry {
        TThSerX2 *reader = nullptr; // null: free
        int point = 0;
        QByteArray loopName;
    };

    explicit TSerDeco(std::shared_ptr<x2::Sdk> sdk);
    ~TSerDeco(); // releases the connection
    TSerDeco(const TSerDeco &) = delete;
    TSerDeco &operator=(const TSerDeco &) = delete;

    // The table the station's X2 readers share while any of them lives, on
    // the installed SDK; null while no SDK is installed.
    static std::shared_ptr<TSerDeco> Shared();

    // Makes the connection for the first reader (raises "Error creating X2
    // connection!" when the SDK cannot) or joins it; then takes the first
    // free entry. True when this reader made the connection.
    bool Register(TThSerX2 *reader, int point, const QByteArray &loopName, const QByteArray &address,
                  const QByteArray &user, const QByteArray &password);
    void Unregister(TThSerX2 *reader);

    // Runs the SDK's work and callbacks when `reader` is the first reader
    // registered and the connection has a server; false when it is not its
    // turn.
    bool PumpFor(const TThSerX2 *reader);
    bool IsAuthenticated();
    int64_t ServerTime();

    // The zero point of every X2 reader's passings and markers, microseconds
    // of server time: the value the reader that made the connection took.
    std::atomic<int64_t> PrimaryTimeRef{0};

private:
    void Connect(const QByteArray &address, const QByteArray &user, const QByteArray &password);
    void Release();
    static void OnPassing(x2::Handle event, int kind, const x2::PassingRecord *records, uint32_t count,
                          void *context);
    static void OnStatus(x2::Handle event, int kind, const x2::DecoderStatusRecord *status, void *context);
    void TakePassings(x2::Handle event, int kind, const x2::PassingRecord *records, uint32_t count);
    void TakeStatus(x2::Handle event, int kind, const x2::DecoderStatusRecord &status);
    // The entry of a loop as the SDK names it, or null; under EntriesLock.
    Entry *EntryOf(const QByteArray &sdkLoopName);

    const std::shared_ptr<x2::Sdk> Sdk;
    x2::Handle SdkHandle = nullptr;
    x2::Handle ConnectionHandle = nullptr;
    x2::Handle EventHandle = nullptr;
    QByteArray ServerAddress;
    bool Connected = false;

    std::mutex EntriesLock;
    Entry Entries[Size];
};

class TThSerX2 : public TThSeriale {
    Q_OBJECT
public:
    // Without a table (no SDK in this build) the reader tells why in
    // ErrorText and delivers nothing.
    TThSerX2(int decoderType, const QString &serverAddress, int detectionPoint, const QString &loopName,
             const QString &userName, const QString &password,
             std::shared_ptr<TSerDeco> table = TSerDeco::Shared());
    ~TThSerX2() override;

    void InitDecoder() override;
    qint64 StartSession() override;
    void StopSession() override;
    QString GetPortText() override;

    const QByteArray ServerAddress;
    bool Secondary = false; // false for the reader that made the connection
    std::atomic<bool> AwaitingFirstEvent{false};
    std::atomic<int64_t> DecoderTimeRef{0}; // microseconds of server time

    // The SDK's thread hands this reader an event of its loop; the reader
    // delivers it from its own thread.
    void Take(const std::variant<Passing, Status> &event);

protected:
    void run() override;

private:
    void DeliverTaken();
    void SetTimeRef(int64_t serverTime);
    void Duties();

    const std::shared_ptr<TSerDeco> Table;
    std::mutex InboxLock;
    std::condition_variable InboxFilled;
    QList<std::variant<Passing, Status>> Inbox;
};

// The X2 signal and noise scale from a dB value; never below 0.
int StrengthScale(double decibels);

std::unique_ptr<TThSeriale> CreateX2Reader(const DecoderPort &port);
