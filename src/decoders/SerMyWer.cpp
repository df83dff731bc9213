#include "decoders/SerMyWer.h"

#include "codec/HostPort.h"
#include "decoders/TcpLink.h"


#include <cstdlib>

Q_LOGGING_CATEGORY(lcMyWer, "kestrino.mywer")

namespace {

constexpr quint16 DecoderPortNumber = 4140;
// A decoder that said nothing for 40 s is taken as gone.
constexpr uint32_t SilenceLimitMs = 40000;
// Bounds one turn of either reader loop, and so how long a queued frame, a search request or a
// stop can go unnoticed while the line is quiet.
constexpr int IdleMs = 40;
// A refused connection fails at once; the pause keeps the reader from
// spinning on a decoder that is switched off, and grows while it stays off.
constexpr int ReconnectPauseMs = 1000;
constexpr int ReconnectPauseLimitMs = 8000;

// Each parameter becomes one byte after the code, so {1, 4} gives a three-byte command; a value
// above 255 would lose its high bits.
QByteArray Command(uint8_t code, std::initializer_list<int> params = {})
{
    QByteArray c(1, char(code));
    for (int p : params)
        c.append(char(p));
    return c;
}

// Milliseconds since 1899-12-30, the scale on which InitDecoder compares the PC clock with
// ReferenceTime: 1900-01-01 06:00 is 2 * 86400000 + 21600000 = 194400000.
int64_t DayMilliseconds(const QDateTime &at)
{
    static const QDate dayZero(1899, 12, 30);
    return dayZero.daysTo(at.date()) * 86400000LL + at.time().msecsSinceStartOfDay();
}

// "host", "host:port", "[v6 address]:port" or a bare IPv6 address; a bad
// port is reported and the decoder's own taken instead.
codec::HostPort DecoderAddress(const QString &text)
{
    codec::HostPort where = codec::ParseHostPort(text, DecoderPortNumber);
    if (!where.ok())
        qCWarning(lcMyWer).noquote() << "decoder address" << text << "has no valid port; using" << DecoderPortNumber;
    return where;
}

} // namespace

TThSerMyWer::TThSerMyWer(int decoderType, int detectionPoint, int comPort)
    : TThSeriale(decoderType, comPort, 115200, 'N', 8, 1, detectionPoint), ComMode(true), TcpMode(false)
{
}

TThSerMyWer::TThSerMyWer(int decoderType, int detectionPoint, const QString &address)
    : TThSeriale(decoderType, 0, 0, 'N', 0, 0, detectionPoint), ComMode(false), TcpMode(true), Address(address)
{
    if (Address.isEmpty())
        return;
    const codec::HostPort target = DecoderAddress(Address);
    SetLink(std::make_unique<TcpLink>(target.host, target.port, ReconnectPauseMs, ReconnectPauseLimitMs));
}

// The thread must end here, while the members that run() works with still exist.
TThSerMyWer::~TThSerMyWer() { StopThread(); }

void TThSerMyWer::run()
{
    UdpSearch search;
    SearchSocket = &search;
    ReconnectPending = TcpMode;
    ServeLink(IdleMs, SilenceLimitMs);
    SearchSocket = nullptr;
}

void TThSerMyWer::ServeTurn()
{
    ServeSearch(*SearchSocket);
    ReaderLoopDuties(SilenceLimitMs);
}

void TThSerMyWer::LinkReceived(const QByteArray &bytes)
{
    if (TcpMode) {
        for (const codec::MyWerCandidate &c : TextFramer.push(bytes))
            HandleCandidate(c);
        return;
    }
    for (char byte : bytes) {
        if (SerialFramer.full()) {
            // Nothing but noise for 800 bytes: throw away what the line
            // holds and start clean.
            CurrentLink()->ClearInput();
            SerialFramer.clear();
            return;
        }
        if (const auto candidate = SerialFramer.push(byte))
            HandleCandidate(*candidate);
    }
}

void TThSerMyWer::LinkUp() { ReconnectPending = false; }

void TThSerMyWer::LinkLost() { ReconnectPending = TcpMode; }

void TThSerMyWer::HandleCandidate(const codec::MyWerCandidate &candidate)
{
    // Any frame-shaped traffic shows the decoder alive, taken or not.
    MarkDataSeen();
    if (!candidate.answer) {
        // On the serial line this is the normal wait for a frame's real end.
        if (TcpMode)
            qCWarning(lcMyWer) << "point" << DetectionPoint << "dropped a frame it cannot take:"
                               << candidate.frame.toHex(' ');
        return;
    }
    const codec::MyWerAnswer &a = *candidate.answer;
    if (const auto *p = std::get_if<codec::MyWerPassing>(&a.content)) {
        HandlePassing(*p);
    } else if (const auto *s = std::get_if<codec::MyWerStatus>(&a.content)) {
        HandleStatus(*s);
    } else if (const auto *t = std::get_if<codec::MyWerStamp>(&a.content)) {
        HandleDateTime(*t);
    } else if (const auto *i = std::get_if<codec::MyWerIdentity>(&a.content)) {
        std::lock_guard lock(StateLock);
        DecoderInfo = i->text;
    } else if (const auto *r = std::get_if<codec::MyWerParams>(&a.content)) {
        std::lock_guard lock(StateLock);
        ReceiverParams = *r;
    }
    // Last, so that a caller waiting for this answer finds its values stored.
    LastAnswer = a.type;
}

void TThSerMyWer::HandlePassing(const codec::MyWerPassing &p)
{
    const int64_t reference = ReferenceTime;
    if (!Running || reference == 0)
        return;
    const auto at = codec::MyWerDayMilliseconds(p.stamp, Century());
    if (!at) {
        qCWarning(lcMyWer) << "point" << DetectionPoint << "dropped the passing of" << p.transponder
                           << "with an impossible date" << p.stamp.year << p.stamp.month << p.stamp.day
                           << p.stamp.hour << p.stamp.minute << p.stamp.second << p.stamp.millis;
        return;
    }
    const int64_t since = *at - reference;
    if (since == 0)
        return;
    if (since < 0) {
        qCWarning(lcMyWer) << "point" << DetectionPoint << "dropped the passing of" << p.transponder << "dated"
                           << -since << "ms before the session's zero point";
        return;
    }
    PostPassing({.point = DetectionPoint,
                 .transp = int32_t(p.transponder),
                 .timeMs = since,
                 .passingNo = 0,
                 .hits = p.hits,
                 .battlow = p.batteryLow});
}

void TThSerMyWer::HandleStatus(const codec::MyWerStatus &s)
{
    {
        std::lock_guard lock(StateLock);
        ReceiverStatus = s;
    }
    PostStatus({.point = DetectionPoint,
                .online = Online,
                .noise = s.noise,
                .inputVolt = float(s.inputTenths) * 0.1f,
                .temperature = float(s.temperature)});
}

void TThSerMyWer::HandleDateTime(const codec::MyWerStamp &stamp)
{
    const auto at = codec::MyWerDayMilliseconds(stamp, Century());
    if (!at)
        return;
    // The decoder's time and the PC's time of the same moment are kept as a pair. Each valid date
    // answer moves this zero point; an impossible date leaves the old one in place.
    ReferenceTime = *at;
    SessionStart = Now();
    Ready = true;
}

bool TThSerMyWer::SendFrame(const QByteArray &command)
{
    LastAnswer = 0;
    const QByteArray frame = codec::BuildMyWerFrame(command);
    if (frame.isEmpty())
        return false;
    if (!LinkConnected())
        return false;
    return WriteToDecoder(TcpMode ? codec::MyWerTcpText(frame) : frame);
}

// An answer carries the command's code plus 128, so command 5 waits for 133. The command must not
// be empty. A frame that SendFrame refuses gets no answer, and the wait then runs to its limit.
bool TThSerMyWer::SendAndWait(const QByteArray &command, int limitMs)
{
    SendFrame(command);
    const uint8_t expected = uint8_t(uint8_t(command.at(0)) + 128);
    return WaitForDecoder(limitMs, [&] { return LastAnswer == expected; });
}

void TThSerMyWer::Pause(int ms)
{
    // The condition is never met, so the wait lasts its full time unless WaitForDecoder itself
    // ends it.
    WaitForDecoder(ms, [] { return false; });
}

void TThSerMyWer::InitDecoder()
{
    const QDateTime noted = WallClock();
    for (int i = 0; i < 2 && ReferenceTime == 0; ++i)
        SendAndWait(Command(codec::MyWerAskDateTime), 1200);
    // Passing times count from the decoder's own reference, so a small
    // difference does no harm; only a clock plainly wrong (more than 4 whole
    // hours off) is set from the PC.
    if (ReferenceTime != 0 && std::abs(ReferenceTime - DayMilliseconds(WallClock())) / 3600000 > 4)
        for (int i = 0; i < 3 && LastAnswer != codec::MyWerClockSetType; ++i)
            SendAndWait(codec::MyWerClockCommand(noted), 3000);
    Pause(200);
    for (int i = 0; i < 2 && LastAnswer != codec::MyWerIdentityType; ++i)
        SendAndWait(Command(codec::MyWerAskIdentity), 1200);
    Pause(200);
    for (int i = 0; i < 2 && ReferenceTime == 0; ++i)
        SendAndWait(Command(codec::MyWerAskDateTime), 1200);
}

qint64 TThSerMyWer::StartSession()
{
    // Forgets the former zero point, so HandlePassing drops passings until the decoder gives a new
    // date. The session starts even when both requests, 400 ms each, stay unanswered; a later date
    // answer then lets passings through.
    ReferenceTime = 0;
    for (int i = 0; i < 2 && ReferenceTime == 0; ++i) {
        SendFrame(Command(codec::MyWerAskDateTime));
        WaitForDecoder(400, [this] { return ReferenceTime != 0; });
    }
    StartPcSession();
    return 0;
}

// Only the posting of passings stops; the reader thread goes on handling status and answers.
void TThSerMyWer::StopSession() { Running = false; }

// The text is the bare command, code byte first; SendFrame builds the frame around it.
void TThSerMyWer::SendCommand(const QByteArray &text) { SendFrame(text); }

void TThSerMyWer::SetReceiverParams(int sensitivity, int level)
{
    if (sensitivity > 1)
        sensitivity = 1;
    // A level outside 1 to 5 becomes 4 and is not moved to the nearest bound: 9 gives 4, not 5.
    if (level < 1 || level > 5)
        level = 4;
    // The setting goes twice, a pause apart; then the receiver is asked
    // what it holds now.
    SendAndWait(Command(codec::MyWerSetParams, {sensitivity, level}), 1000);
    Pause(400);
    SendAndWait(Command(codec::MyWerSetParams, {sensitivity, level}), 1000);
    SendAndWait(Command(codec::MyWerAskParams), 1000);
    Pause(200);
}

// Returns the values last stored, which are older ones if the decoder does not answer within the
// second.
void TThSerMyWer::GetReceiverParams(int &sensitivity, int &level)
{
    SendAndWait(Command(codec::MyWerAskParams), 1000);
    {
        std::lock_guard lock(StateLock);
        sensitivity = ReceiverParams.sensitivity;
        level = ReceiverParams.level;
    }
    Pause(200);
}

// Asks the decoder nothing: it copies the last status that HandleStatus stored.
void TThSerMyWer::GetReceiverStatus(int &a, int &b, int &c, int &d, int &e)
{
    std::lock_guard lock(StateLock);
    a = ReceiverStatus.valueA;
    b = ReceiverStatus.valueB;
    c = ReceiverStatus.temperature;
    d = ReceiverStatus.inputTenths;
    e = ReceiverStatus.valueC;
}

QString TThSerMyWer::GetPortText()
{
    if (TcpMode)
        return Address;
    return ComPort ? QStringLiteral("Com. %1").arg(ComPort) : QString();
}

QString TThSerMyWer::GetDecoderInfo()
{
    std::lock_guard lock(StateLock);
    return QString::fromLatin1(DecoderInfo);
}

void TThSerMyWer::StartDiscovery()
{
    // Only raises a flag, because the search socket lives in the reader thread; ServeSearch picks
    // it up on the next turn. A request during a running search is ignored.
    if (TcpMode && !SearchRunning)
        SearchRequested = true;
}

void TThSerMyWer::ServeSearch(UdpSearch &search)
{
    if (SearchRequested.exchange(false) && !SearchRunning) {
        if (const QString why = search.Begin(Search, {codec::MyWerSearchDatagram()}, Now()); !why.isEmpty())
            qCWarning(lcMyWer).noquote() << "decoder search failed:" << why;
        SearchRunning = search.Running();
    }
    if (const std::optional<QList<QByteArray>> answers = search.Serve(Now())) {
        DiscoveryList lines;
        for (const QByteArray &answer : *answers)
            lines.append(QString::fromLatin1(answer.left(codec::MyWerBufferSize)));
        SearchRunning = false;
        PostDiscovery(lines);
    }
}

std::unique_ptr<TThSeriale> CreateMyWerReader(const DecoderPort &port)
{
    // Any transport other than Com gets the TCP form, where an empty port text means search only.
    if (port.transport == DecoderTransport::Com)
        return std::make_unique<TThSerMyWer>(port.decoderType, port.point, port.comNumber);
    return std::make_unique<TThSerMyWer>(port.decoderType, port.point, port.portText);
}
