#pragma once
// P3 decoders (AMBrc3/4 and later AMB/MYLAPS decoders): over TCP, with
// reconnection and keep-alive; over a serial line at 9600 8N1; and, with no
// address, as the network search of the settings dialog.

#include "codec/P3PassingOrder.h"
#include "decoders/DecoderPort.h"
#include "decoders/Seriale.h"
#include "decoders/UdpSearch.h"

#include <QMutex>

#include <deque>

Q_DECLARE_LOGGING_CATEGORY(lcP3)

class TThSerAMBrc3 : public TThSeriale {
    Q_OBJECT
public:
    static constexpr quint16 DefaultTcpPort = 5403;
    // Where the network search and the network settings go: decoders listen
    // on 5403 and answer to 5303 of the sender.
    static inline const SearchTarget DefaultSearch{QHostAddress::Broadcast, 5403, 5303};
    // A decoder that stays silent this long is reported silent.
    static constexpr uint32_t SilenceMs = 7000;
    // A resend that brings nothing for this long is given up: whatever the
    // decoder did not send by then it no longer keeps.
    static constexpr uint32_t ResendPatienceMs = 5000;
    // Passings kept while the station waits to learn which resume point is
    // the decoder's: more than a full field passes in the seconds it takes.
    // Beyond it the oldest go (to be resent), so that memory stays bounded.
    static constexpr size_t BeforeResumeLimit = 1000;

    // TCP form: "address" or "address:port" ("[v6]:port"); an empty address
    // gives the network-search form. Raises DecoderError for a bad port.
    TThSerAMBrc3(int decoderType, int detectionPoint, const QString &address, SearchTarget search = DefaultSearch);
    // COM form, 9600 8N1.
    TThSerAMBrc3(int decoderType, int detectionPoint, int comPort);
    ~TThSerAMBrc3() override;

    void InitDecoder() override;
    qint64 StartSession() override;
    void StopSession() override;
    void SendCommand(const QByteArray &text) override;
    void RequestResend(int from, int to, bool hasTo, qint64 reference, QIODevice *stream) override;
    void SetResumePoints(const QList<codec::ResumePoint> &points) override;
    QString GetPortText() override;
    QString GetDecoderInfo() override;
    QString GetDecoderDetails() override;
    void StartDiscovery() override;
    void SetNetworkConfig(const QByteArray &decoderId, const QString &address, const QString &mask) override;

    bool IsSearchRunning() const { return SearchRunning; }

protected:
    void run() override;
    // Hands every frame completed by the bytes to HandleFrame.
    void LinkReceived(const QByteArray &bytes) override;
    void LinkUp() override;
    void ServeTurn() override;

private:
    using Job = std::function<void()>;

    // Hands every frame completed by `bytes` to HandleFrame.
    void Receive(codec::LineAssembler &frame, const QByteArray &bytes);
    void BeginSearch();
    void EndSearch(const QList<QByteArray> &answers);

    // Queues a frame for the reader's thread, which owns the socket or port;
    // false when there is no connection to send it on.
    bool SendFrame(const QByteArray &payload);
    void WriteNow(const QByteArray &payload);
    void Post(Job job);
    void RunJobs();

    void HandleFrame(const QByteArray &wire);
    void HandlePassing(const codec::P3Frame &frame);
    void HandleStatus(const codec::P3Frame &frame);
    void HandleTime(const codec::P3Frame &frame);
    void HandleResendEnd(bool refused = false);
    void BeginResume(const QList<codec::ResumePoint> &points);
    void TryResume();
    void Apply(codec::P3PassingOrder::Step step);
    void Forward(const codec::P3Passing &passing);
    void PostP3Passing(const codec::P3Passing &passing);
    bool WantedNow(const codec::P3Passing &passing) const;
    // Passings count on the decoder's own clock (ms since 1970), which a
    // restart of the station does not reset: the race start marker is its
    // time at the session's zero point plus the PC time since.
    std::optional<int64_t> ClockAt(uint32_t pcMs) const override;

    bool TcpMode = false; // else the COM form
    QByteArray Address;
    quint16 TcpPort = DefaultTcpPort;
    SearchTarget Search;
    UdpSearch *SearchSocket = nullptr;  // lives in run()
    codec::LineAssembler Frame;         // the reader's thread only
    bool EverConnected = false;

    std::atomic<int64_t> DecoderTimeRef{0}; // the decoder's time (us) at SessionStart
    std::atomic<bool> ReferenceKnown{false};
    std::atomic<uint32_t> ReferenceArrival{0}; // PC milliseconds when DecoderTimeRef came

    codec::P3PassingOrder Order;
    // Resume points for the next session; the caller's thread only.
    QList<codec::ResumePoint> ResumeForNextSession;
    // Set from the session's start until the decoder has said who it is:
    // only then is it known which resume point is its own. Numbered
    // passings wait meanwhile, so that none is taken ahead of the resend.
    std::optional<QList<codec::ResumePoint>> PendingResume;
    uint32_t PendingResumeSince = 0;
    std::vector<codec::P3Passing> BeforeResume;
    std::atomic<uint32_t> KnownDecoderId{0}; // from the version record
    std::atomic<bool> Replaying{false};
    uint32_t ResendFrom = 0;
    uint32_t ResendTo = 0;
    bool ResendHasTo = false;

    bool LastGpsSync = false;
    int32_t LastSatellites = 0;
    std::atomic<bool> VersionSeen{false};
    std::atomic<bool> DetailsSeen{false};
    codec::P3Version LastVersion; // the build date survives a record without one
    mutable QMutex TextLock;  // DecoderInfo and DecoderDetails are read from other threads

    std::atomic<bool> SearchRunning{false};

    QMutex JobLock;
    std::vector<Job> Jobs;
};

std::unique_ptr<TThSeriale> CreateAMBrc3Reader(const DecoderPort &port);
