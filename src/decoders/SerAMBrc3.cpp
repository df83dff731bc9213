#include "decoders/SerAMBrc3.h"

#include "codec/HostPort.h"
#include "codec/P3Records.h"
#include "decoders/TcpLink.h"

#include <QAbstractEventDispatcher>
#include <QIODevice>
#include <QUdpSocket>

Q_LOGGING_CATEGORY(lcP3, "kestrino.p3")

using codec::P3PassingOrder;
namespace Record = codec::P3Type;

namespace {

// A decoder that refuses is asked again soon, but not in a busy loop, and
// less often the longer it stays away.
constexpr int ReconnectPauseMs = 40;
constexpr int ReconnectPauseLimitMs = 2000;
constexpr int LoopTurnMs = 40;

// Raises DecoderError for a bad port, so the constructor and the factory that call it fail before
// a reader exists.
codec::HostPort DecoderAddress(const QString &text, quint16 defaultPort)
{
    const codec::HostPort where = codec::ParseHostPort(text, defaultPort);
    if (!where.ok())
        throw DecoderError(QStringLiteral("Invalid port number (%1)!").arg(where.portText));
    return where;
}

// The assembler can complete a piece that does not begin with the start byte, such as the tail of
// a frame joined midway; such a piece is not worth decoding. The empty test must come first, since
// at(0) needs a byte.
bool IsFrame(const QByteArray &piece) { return !piece.isEmpty() && uint8_t(piece.at(0)) == codec::P3Start; }

// The ok flag is needed because 0 is also the value of the valid address 0.0.0.0.
std::optional<uint32_t> Ipv4(const QString &text)
{
    bool ok = false;
    const QHostAddress address(text.trimmed());
    const uint32_t value = address.toIPv4Address(&ok);
    return ok ? std::optional<uint32_t>(value) : std::nullopt;
}

} // namespace

TThSerAMBrc3::TThSerAMBrc3(int decoderType, int detectionPoint, const QString &address, SearchTarget search)
    : TThSeriale(decoderType, 0, 0, 'N', 0, 0, detectionPoint), TcpMode(true), Search(search),
      Frame(codec::P3FrameAssembler())
{
    const codec::HostPort target = DecoderAddress(address, DefaultTcpPort);
    Address = target.host.toLatin1();
    TcpPort = target.port;
    if (!Address.isEmpty())
        SetLink(std::make_unique<TcpLink>(QString::fromLatin1(Address), TcpPort, ReconnectPauseMs,
                                          ReconnectPauseLimitMs));
}

TThSerAMBrc3::TThSerAMBrc3(int decoderType, int detectionPoint, int comPort)
    : TThSeriale(decoderType, comPort, 9600, 'n', 8, 1, detectionPoint), Frame(codec::P3FrameAssembler())
{
}

// The thread must end here, while the members that its loop uses still exist.
TThSerAMBrc3::~TThSerAMBrc3() { StopThread(); }

// --- operations, on the caller's thread --------------------------------------

void TThSerAMBrc3::InitDecoder()
{
    if (!HasLink() || !WaitForDecoder(3000, [this] { return LinkConnected(); }))
        return;
    // Each answer normally comes within 200 ms; a decoder that says nothing
    // is asked again at its next status record.
    Ready = false;
    if (SendFrame(codec::P3TimeRequest()))
        WaitForDecoder(2000, [this] { return Ready.load(); });
    VersionSeen = false;
    if (SendFrame(codec::P3VersionRequest()))
        WaitForDecoder(2000, [this] { return VersionSeen.load(); });
    DetailsSeen = false;
    if (SendFrame(codec::P3DetailsRequest()))
        WaitForDecoder(2000, [this] { return DetailsSeen.load(); });
}

qint64 TThSerAMBrc3::StartSession()
{
    // Until the new zero point is set, the old session is over.
    Running = false;
    Replaying = false;
    Post([this, points = std::exchange(ResumeForNextSession, {})] { BeginResume(points); });
    // Cleared before the request, because HandleTime takes a new zero point only while this is
    // false.
    ReferenceKnown = false;
    DecoderTimeRef = 0;
    // The wait is bounded, so the session begins even without an answer. The method then returns
    // 0, and HandleTime sets the zero point when the answer comes.
    if (SendFrame(codec::P3TimeRequest()))
        WaitForDecoder(1000, [this] { return ReferenceKnown.load(); });
    StartPcSession();
    // The race start marker counts from the moment the decoder told its
    // time; a later answer is taken back to this moment (HandleTime).
    if (ReferenceKnown)
        SessionStart = ReferenceArrival.load();
    // TryResume does nothing until the session runs, so it is asked again now that it does.
    Post([this] { TryResume(); });
    return DecoderTimeRef;
}

void TThSerAMBrc3::StopSession() { Running = false; }

// The text goes out framed as a P3 payload. Without a connection or an open port it is not kept
// for later.
void TThSerAMBrc3::SendCommand(const QByteArray &text) { SendFrame(text); }

void TThSerAMBrc3::RequestResend(int from, int to, bool hasTo, qint64 reference, QIODevice *stream)
{
    QByteArray recorded;
    // Read here and not in the job, which runs later on another thread, when the caller may
    // already have closed the stream.
    if (stream) {
        if (!stream->isSequential())
            stream->seek(0);
        recorded = stream->readAll();
    }
    // The given reference replaces the session's zero point. It is stored before the flag, so that
    // a reader that sees ReferenceKnown set finds the new value, and a later time answer leaves it
    // alone.
    DecoderTimeRef = reference;
    ReferenceKnown = true;
    // Whether a stream was given is passed on its own: an empty recording must still end the
    // replay and must not turn into a request to the decoder.
    Post([this, from, to, hasTo, recorded, replayStream = stream != nullptr] {
        Replaying = true;
        ResendFrom = uint32_t(from);
        ResendTo = uint32_t(to);
        ResendHasTo = hasTo;
        Order.Replay(uint32_t(from), Now());
        if (!replayStream) {
            WriteNow(codec::P3ResendRequest(uint32_t(from), uint32_t(to), hasTo));
            return;
        }
        // An assembler of its own, so that the recorded bytes do not mix with a live frame that
        // has arrived only in part.
        codec::LineAssembler frame = codec::P3FrameAssembler();
        Receive(frame, recorded);
        // A recording has no end-of-resend record: its end is the end.
        HandleResendEnd();
    });
}

// Only stored here. The next StartSession takes the points and leaves the list empty, so they
// serve a single session.
void TThSerAMBrc3::SetResumePoints(const QList<codec::ResumePoint> &points) { ResumeForNextSession = points; }

QString TThSerAMBrc3::GetPortText()
{
    if (TcpMode)
        return QString::fromLatin1(Address);
    return ComPort ? QStringLiteral("Com. %1").arg(ComPort) : QString();
}

QString TThSerAMBrc3::GetDecoderInfo()
{
    // The reader's thread rewrites this text in HandleFrame, so the copy is made under the lock.
    QMutexLocker lock(&TextLock);
    return QString::fromLatin1(DecoderInfo);
}

QString TThSerAMBrc3::GetDecoderDetails()
{
    QMutexLocker lock(&TextLock);
    return QString::fromLatin1(DecoderDetails);
}

void TThSerAMBrc3::StartDiscovery()
{
    // The exchange tests and sets in one step, so of two callers only one starts a search. The
    // flag falls again in EndSearch, or in BeginSearch when the search cannot start.
    if (!TcpMode || SearchRunning.exchange(true))
        return;
    Post([this] { BeginSearch(); });
}

void TThSerAMBrc3::SetNetworkConfig(const QByteArray &decoderId, const QString &address, const QString &mask)
{
    if (!TcpMode)
        return;
    // Both texts are checked before anything is queued, so a bad mask does not let a good address
    // go out alone.
    const std::optional<uint32_t> ip = Ipv4(address);
    const std::optional<uint32_t> netmask = Ipv4(mask);
    if (!ip || !netmask) {
        qCWarning(lcP3).noquote() << "network settings not sent: bad address" << address << "or mask" << mask;
        return;
    }
    Post([this, requests = codec::P3NetworkConfigRequests(decoderId, *ip, *netmask)] {
        // A socket of its own, so that a search under way goes on.
        QUdpSocket socket;
        for (const QByteArray &payload : requests)
            socket.writeDatagram(codec::EncodeP3Frame(payload), Search.address, Search.port);
    });
}

bool TThSerAMBrc3::SendFrame(const QByteArray &payload)
{
    if (!LinkConnected())
        return false;
    if (QThread::currentThread() == this)
        WriteNow(payload);
    else
        Post([this, payload] { WriteNow(payload); });
    return true;
}

void TThSerAMBrc3::Post(Job job)
{
    {
        QMutexLocker lock(&JobLock);
        Jobs.push_back(std::move(job));
    }
    // Ends the wait for events in RunTcp, so the job runs without waiting for the timer. Before
    // the thread has started there is no dispatcher; the job then stays in Jobs until the first
    // turn.
    if (QAbstractEventDispatcher *dispatcher = eventDispatcher())
        dispatcher->wakeUp();
}

void TThSerAMBrc3::RunJobs()
{
    std::vector<Job> due;
    {
        QMutexLocker lock(&JobLock);
        // The jobs run without the lock held. A job may therefore call Post itself, which would
        // otherwise deadlock; what it adds runs at the next turn.
        due.swap(Jobs);
    }
    for (Job &job : due)
        job();
}

// --- the reader's thread -----------------------------------------------------

void TThSerAMBrc3::WriteNow(const QByteArray &payload)
{
    if (DecoderLink *link = CurrentLink(); link && !link->Write(codec::EncodeP3Frame(payload)))
        qCWarning(lcP3) << "send to the decoder failed:" << link->ErrorText();
}

void TThSerAMBrc3::run()
{
    LastDataTime = Now();
    Online = HasLink();
    UdpSearch search;
    SearchSocket = &search;
    ServeLink(LoopTurnMs, SilenceMs);
    SearchSocket = nullptr;
}

void TThSerAMBrc3::ServeTurn()
{
    RunJobs();
    if (const std::optional<QList<QByteArray>> answers = SearchSocket->Serve(Now()))
        EndSearch(*answers);
    Apply(Order.Expire(Now(), ResendPatienceMs));
    TryResume();
    ReaderLoopDuties(SilenceMs);
}

void TThSerAMBrc3::LinkReceived(const QByteArray &bytes) { Receive(Frame, bytes); }

void TThSerAMBrc3::Receive(codec::LineAssembler &frame, const QByteArray &bytes)
{
    for (char byte : bytes) {
        const auto result = frame.push(byte);
        if (result == codec::LineAssembler::Complete) {
            if (const QByteArray piece = frame.take(); IsFrame(piece))
                HandleFrame(piece);
        } else if (result == codec::LineAssembler::Overflow) {
            // 2000 bytes without a frame end: line noise or a wrong baud
            // rate. Start afresh from what arrives next.
            qCWarning(lcP3) << "no frame end in" << codec::P3MaxFrame << "bytes from point" << DetectionPoint
                            << "; input purged";
            if (DecoderLink *link = CurrentLink())
                link->ClearInput();
            return;
        }
    }
}

void TThSerAMBrc3::LinkUp()
{
    Frame.take(); // a frame cut by the last connection is gone
    // Whatever the decoder numbered while the link was down is asked for
    // now, before the next live passing goes out.
    if (EverConnected)
        Apply(Order.Reconnected(Now()));
    EverConnected = true;
}

void TThSerAMBrc3::BeginSearch()
{
    QList<QByteArray> requests;
    for (const QByteArray &payload : codec::P3SearchRequests())
        requests.append(codec::EncodeP3Frame(payload));
    if (const QString why = SearchSocket->Begin(Search, requests, Now()); !why.isEmpty()) {
        qCWarning(lcP3).noquote() << "network search not started:" << why;
        // Must fall here, as EndSearch will not run for this search; otherwise StartDiscovery
        // would refuse every later one.
        SearchRunning = false;
    }
}

void TThSerAMBrc3::EndSearch(const QList<QByteArray> &answers)
{
    DiscoveryList lines;
    for (const QByteArray &datagram : answers) {
        codec::LineAssembler frame = codec::P3FrameAssembler();
        for (char byte : datagram) {
            if (frame.push(byte) != codec::LineAssembler::Complete)
                continue;
            const codec::P3Decoded answer = codec::DecodeP3Frame(frame.take());
            if (!answer.ok())
                continue;
            if (const std::optional<QString> line = codec::P3DiscoveryLine(answer.frame, QLocale::system()))
                lines.append(*line);
        }
    }
    SearchRunning = false;
    PostDiscovery(lines);
}

void TThSerAMBrc3::HandleFrame(const QByteArray &wire)
{
    MarkDataSeen();
    const codec::P3Decoded decoded = codec::DecodeP3Frame(wire);
    if (decoded.error == codec::P3Error::BadCrc)
        ErrorCode = ErrBadCrc;
    if (!decoded.ok()) {
        qCWarning(lcP3) << (decoded.error == codec::P3Error::BadCrc ? "frame with a bad CRC dropped:"
                                                                    : "malformed frame dropped:")
                        << wire.toHex(' ');
        return;
    }
    const codec::P3Frame &f = decoded.frame;
    if (DebugDump)
        PostDebug(DetectionPoint, f.recordType, codec::P3DebugText(f), f.bytes, int(f.bytes.size()));
    switch (f.recordType) {
    case Record::Passing:
        HandlePassing(f);
        break;
    case Record::Status:
        HandleStatus(f);
        break;
    case Record::Version: {
        QMutexLocker lock(&TextLock);
        const codec::P3Version received = codec::ReadP3Version(f);
        LastVersion = codec::P3Version{received.decoderId, received.type, received.version,
                                       received.buildDate ? received.buildDate : LastVersion.buildDate};
        DecoderInfo = codec::P3DecoderInfo(LastVersion, QLocale::system());
        KnownDecoderId = received.decoderId;
        VersionSeen = true;
        lock.unlock();
        TryResume();
        break;
    }
    case Record::Resend:
        HandleResendEnd();
        break;
    case Record::Time:
        HandleTime(f);
        break;
    case Record::Details: {
        QMutexLocker lock(&TextLock);
        DecoderDetails = codec::P3DecoderDetails(codec::ReadP3Details(f));
        DetailsSeen = true;
        break;
    }
    case Record::Error:
        // The decoder refuses what it cannot do; a resend it refuses is over.
        if (Order.Waiting()) {
            qCWarning(lcP3) << "decoder refused the resend, code" << f.number(0x01) << f.text(0x02);
            HandleResendEnd(true);
        }
        break;
    default:
        break;
    }
}

void TThSerAMBrc3::HandlePassing(const codec::P3Frame &frame)
{
    const codec::P3Passing passing = codec::ReadP3Passing(frame);
    if (!passing.passingNo) {
        Forward(passing);
        return;
    }
    if (PendingResume) {
        if (BeforeResume.size() == BeforeResumeLimit)
            BeforeResume.erase(BeforeResume.begin()); // it is resent once the resume is settled
        BeforeResume.push_back(passing);
        return;
    }
    Apply(Order.Offer(passing, Now()));
}

void TThSerAMBrc3::BeginResume(const QList<codec::ResumePoint> &points)
{
    // Leftovers of an earlier session go first. With no points nothing is pending, and passings
    // reach Order directly.
    BeforeResume.clear();
    PendingResume.reset();
    if (points.isEmpty())
        return;
    PendingResume = points;
    PendingResumeSince = Now();
}

void TThSerAMBrc3::TryResume()
{
    if (!PendingResume || !Running)
        return;
    const uint32_t id = KnownDecoderId;
    // A decoder out of reach keeps its passings: the wait for its id and its
    // time counts only while it is connected.
    const bool told = id != 0 && ReferenceKnown;
    if (!told && !LinkConnected())
        PendingResumeSince = Now();
    if (!told && uint32_t(Now() - PendingResumeSince) <= ResendPatienceMs)
        return;
    const QList<codec::ResumePoint> points = *std::exchange(PendingResume, std::nullopt);
    const std::optional<int64_t> decoderNowMs =
        ClockAt(Now());
    const codec::ResumeChoice choice = codec::ChooseResumePoint(points, id, DetectionPoint, decoderNowMs);
    if (const std::optional<codec::ResumePoint> &from = choice.from) {
        qCInfo(lcP3) << "resuming after passing" << from->lastPassing << "of decoder" << Qt::hex << id;
        if (choice.movedSince)
            qCInfo(lcP3) << "the decoder served another point since; what that point stored is not asked for";
        if (choice.beyondHorizon)
            qCInfo(lcP3) << "the decoder's last passing stored here is" << (*decoderNowMs - *from->lastTimeMs) / 3600000
                         << "h old: only its passings of the last" << codec::ResumeHorizonMs / 3600000
                         << "h are taken, the others were made elsewhere";
        // The resume point keeps whole milliseconds: all of its last one is
        // that passing's.
        const auto us = [](std::optional<int64_t> ms) {
            return ms ? std::optional(uint64_t(*ms) * 1000 + 999) : std::nullopt;
        };
        Apply(Order.ResumeAfter(from->lastPassing, us(from->lastTimeMs), us(choice.staleUpToMs), Now()));
    } else if (id == 0) {
        qCWarning(lcP3) << "the decoder did not tell who it is: its passings are taken from now on";
    } else {
        // Another decoder's numbers mean nothing to this one.
        qCInfo(lcP3) << "decoder" << Qt::hex << id << "is new on point" << Qt::dec << DetectionPoint
                     << ": its passings are taken from now on";
    }
    for (const codec::P3Passing &passing : std::exchange(BeforeResume, {}))
        Apply(Order.Offer(passing, Now()));
}

void TThSerAMBrc3::HandleStatus(const codec::P3Frame &frame)
{
    const codec::P3Status status = codec::ReadP3Status(frame);
    if (status.gpsSync)
        LastGpsSync = *status.gpsSync;
    if (status.satellites)
        LastSatellites = *status.satellites;
    PostStatus({.point = DetectionPoint,
                .online = Online,
                .noise = status.noise,
                .satellites = LastSatellites,
                .inputVolt = status.inputVolt,
                .temperature = status.temperature,
                .gpsSync = LastGpsSync});
    if (!Ready) {
        WriteNow(codec::P3TimeRequest());
        WriteNow(codec::P3VersionRequest());
        WriteNow(codec::P3DetailsRequest());
    } else if (!ReferenceKnown) {
        // A session whose zero point never came asks again.
        WriteNow(codec::P3TimeRequest());
    }
}

void TThSerAMBrc3::HandleTime(const codec::P3Frame &frame)
{
    Ready = true;
    // The race start marker already placed on it keeps it: only the first
    // answer after the request sets it.
    if (ReferenceKnown)
        return;
    ReferenceArrival = Now();
    DecoderTimeRef = int64_t(frame.number(0x01));
    // The session began without the decoder's time (the reader was busy
    // delivering, or the decoder slow): the pair is taken back to the
    // session's start.
    if (const int32_t lateMs = int32_t(ReferenceArrival - SessionStart); Running && lateMs > 0) {
        qCInfo(lcP3) << "the decoder's time came" << lateMs << "ms after the session began";
        DecoderTimeRef -= int64_t(lateMs) * 1000;
    }
    ReferenceKnown = true;
}

std::optional<int64_t> TThSerAMBrc3::ClockAt(uint32_t pcMs) const
{
    if (!ReferenceKnown)
        return std::nullopt;
    return (DecoderTimeRef + int64_t(int32_t(pcMs - SessionStart)) * 1000) / 1000;
}

void TThSerAMBrc3::HandleResendEnd(bool refused)
{
    Apply(Order.ResendEnded(refused));
    Replaying = false;
}

void TThSerAMBrc3::Apply(P3PassingOrder::Step step)
{
    if (step.verdict == P3PassingOrder::Verdict::Renumbered)
        qCWarning(lcP3) << "the decoder numbers its passings afresh (its memory was cleared): all of the new count "
                           "is taken";
    for (const P3PassingOrder::Range &lost : step.lost)
        qCWarning(lcP3) << "passings" << lost.from << "to" << lost.to << "were not resent by the decoder: lost";
    if (step.ask) {
        const P3PassingOrder::Range &r = *step.ask;
        if (r.hasTo)
            qCInfo(lcP3) << "asking the decoder for passings" << r.from << "to" << r.to;
        else
            qCInfo(lcP3) << "asking the decoder for passings from" << r.from << "on";
        WriteNow(codec::P3ResendRequest(r.from, r.to, r.hasTo));
    }
    for (const codec::P3Passing &passing : step.released)
        Forward(passing);
}

bool TThSerAMBrc3::WantedNow(const codec::P3Passing &passing) const
{
    if (Running)
        return true;
    // Outside a session only a replay asked for delivers, within its range.
    const uint32_t n = passing.passingNo.value_or(ResendFrom);
    // Both ends count: for 50 to 60, passings 50 and 60 are delivered and 61 is not; without an
    // upper end everything from 50 on is. A passing without a number is given the value of
    // ResendFrom and so always lies in the range.
    return Replaying && n >= ResendFrom && (!ResendHasTo || n <= ResendTo);
}

void TThSerAMBrc3::Forward(const codec::P3Passing &passing)
{
    if (!WantedNow(passing))
        return;
    PostP3Passing(passing);
}

void TThSerAMBrc3::PostP3Passing(const codec::P3Passing &p)
{
    Passing e;
    e.point = DetectionPoint;
    e.transp = p.transp;
    // Also a passing the decoder kept while nobody listened (the station was
    // down) has its own time: its lap is timed like any other.
    e.timeMs = int64_t(p.timeUs / 1000);
    e.passingNo = p.passingNo ? int32_t(*p.passingNo) : -1;
    e.decoderId = KnownDecoderId;
    e.hits = p.hits;
    e.strength = p.strength;
    e.battlow = (p.flags & 1) != 0;
    e.flags = p.flags;
    e.trVolt = p.trVolt;
    e.trTemp = p.trTemp;
    e.extra = p.extra;
    PostPassing(e);
}

std::unique_ptr<TThSeriale> CreateAMBrc3Reader(const DecoderPort &port)
{
    // A transport other than Com or Tcp gets an empty address below and so becomes a reader that
    // only searches.
    if (port.transport == DecoderTransport::Com)
        return std::make_unique<TThSerAMBrc3>(port.decoderType, port.point, port.comNumber);
    // Stations on odd networks, and demonstrations on one machine, point the
    // search somewhere else than the broadcast address.
    SearchTarget search = TThSerAMBrc3::DefaultSearch;
    if (const QString target = qEnvironmentVariable("KESTRINO_P3_SEARCH"); !target.isEmpty()) {
        // A target without a port keeps the default search port; one with a bad port raises
        // DecoderError.
        const codec::HostPort where = DecoderAddress(target, search.port);
        // QHostAddress takes a literal address only and does not look up host names.
        search.address = QHostAddress(where.host);
        search.port = where.port;
    }
    return std::make_unique<TThSerAMBrc3>(port.decoderType, port.point,
                                          port.transport == DecoderTransport::Tcp ? port.portText : QString(), search);
}
