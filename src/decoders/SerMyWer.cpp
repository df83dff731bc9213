#include "decoders/SerMyWer.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cstdlib>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

Q_LOGGING_CATEGORY(lcMyWer, "kestrino.mywer")

namespace {

constexpr quint16 DecoderPortNumber = 4140;
// A decoder that said nothing for 40 s is taken as gone.
constexpr uint32_t SilenceLimitMs = 40000;
constexpr int IdleMs = 40;
constexpr uint32_t SearchMs = 3000;
// A refused connection fails at once; the pause keeps the loop from spinning
// on a decoder that is switched off.
constexpr int ReconnectPauseMs = 1000;

QByteArray Command(uint8_t code, std::initializer_list<int> params = {})
{
    QByteArray c(1, char(code));
    for (int p : params)
        c.append(char(p));
    return c;
}

int64_t DayMilliseconds(const QDateTime &at)
{
    static const QDate dayZero(1899, 12, 30);
    return dayZero.daysTo(at.date()) * 86400000LL + at.time().msecsSinceStartOfDay();
}

struct HostAndPort {
    QString host;
    quint16 port = DecoderPortNumber;
};

// "host", "host:port", "[v6 address]:port" or a bare IPv6 address.
HostAndPort SplitAddress(const QString &text)
{
    QString host = text;
    QString port;
    if (text.startsWith('[') && text.contains(']')) {
        const qsizetype close = text.indexOf(']');
        host = text.mid(1, close - 1);
        if (text.mid(close + 1).startsWith(':'))
            port = text.mid(close + 2);
    } else if (text.count(':') == 1) {
        host = text.section(':', 0, 0);
        port = text.section(':', 1);
    }
    HostAndPort out{host.trimmed()};
    if (!port.isEmpty()) {
        bool ok = false;
        const uint number = port.trimmed().toUInt(&ok);
        if (ok && number > 0 && number <= 65535)
            out.port = quint16(number);
        else
            qCWarning(lcMyWer).noquote() << "decoder address" << text << "has no valid port; using"
                                         << DecoderPortNumber;
    }
    return out;
}

// A far end that vanished without closing (cable pulled, decoder switched
// off) shows only through keep-alive probes: after 8 s of quiet, every 3 s,
// so the link is re-opened long before the silence watch gives up.
void KeepAlive(QTcpSocket &socket)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    const int fd = int(socket.socketDescriptor());
    const int idle = 8, interval = 3;
    if (fd < 0 || ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0)
        qCWarning(lcMyWer) << "could not set the keep-alive times of the decoder link";
#endif
}

} // namespace

TThSerMyWer::TThSerMyWer(int decoderType, int detectionPoint, int comPort)
    : TThSeriale(decoderType, comPort, 115200, 'N', 8, 1, detectionPoint), ComMode(true), TcpMode(false)
{
}

TThSerMyWer::TThSerMyWer(int decoderType, int detectionPoint, const QString &address)
    : TThSeriale(decoderType, 0, 0, 'N', 0, 0, detectionPoint), ComMode(false), TcpMode(true), Address(address)
{
}

TThSerMyWer::~TThSerMyWer() { StopThread(); }

void TThSerMyWer::run()
{
    if (TcpMode)
        RunTcp();
    else
        RunSerial();
}

void TThSerMyWer::RunSerial()
{
    codec::MyWerSerialFramer framer;
    while (!Terminated() && !ComGone()) {
        WriteOutbox(*ComHandle);
        if (framer.full()) {
            // Nothing but noise for 800 bytes: throw away what the line holds
            // and start clean.
            ComHandle->clear(QSerialPort::Input);
            framer.clear();
        }
        char byte = 0;
        if (!ReadComByte(byte, IdleMs)) {
            ReaderLoopDuties(SilenceLimitMs);
            continue;
        }
        if (const auto candidate = framer.push(byte))
            HandleCandidate(*candidate);
    }
    if (!Terminated())
        ReportComGone(SilenceLimitMs);
}

void TThSerMyWer::RunTcp()
{
    QTcpSocket data;
    QUdpSocket search;
    codec::MyWerTextFramer framer;
    const HostAndPort target = SplitAddress(Address);
    QDeadlineTimer nextAttempt(0);
    ReconnectPending = true;
    while (!Terminated()) {
        ServeSearch(search);
        switch (data.state()) {
        case QAbstractSocket::UnconnectedState:
            if (ReconnectPending && !Address.isEmpty() && nextAttempt.hasExpired()) {
                ReconnectPending = false;
                nextAttempt.setRemainingTime(ReconnectPauseMs);
                data.connectToHost(target.host, target.port);
                data.waitForConnected(IdleMs);
            } else {
                msleep(IdleMs);
            }
            break;
        case QAbstractSocket::ConnectedState:
            if (!Connected) {
                KeepAlive(data);
                Connected = true;
            }
            WriteOutbox(data);
            if (data.waitForReadyRead(IdleMs))
                for (const codec::MyWerCandidate &c : framer.push(data.readAll()))
                    HandleCandidate(c);
            break;
        default: // looking the host up or connecting
            data.waitForConnected(IdleMs);
            break;
        }
        if (data.state() == QAbstractSocket::UnconnectedState && !ReconnectPending) {
            if (Connected)
                qCWarning(lcMyWer).noquote() << "decoder link to" << Address << "closed:" << data.errorString();
            Connected = false;
            ReconnectPending = true;
        }
        ReaderLoopDuties(SilenceLimitMs);
    }
    Connected = false;
}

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
    const codec::ClockSplit t = codec::SplitMilliseconds(uint64_t(since));
    PostPassing(DetectionPoint, int32_t(p.transponder), t.hours, t.minutes, t.seconds, t.millis, 0, p.hits, -1,
                p.batteryLow, 0, -1.0f, -1.0f, 0, false);
}

void TThSerMyWer::HandleStatus(const codec::MyWerStatus &s)
{
    {
        std::lock_guard lock(StateLock);
        ReceiverStatus = s;
    }
    PostStatus(DetectionPoint, Online, s.noise, float(s.temperature), float(s.inputTenths) * 0.1f, false, -1);
}

void TThSerMyWer::HandleDateTime(const codec::MyWerStamp &stamp)
{
    const auto at = codec::MyWerDayMilliseconds(stamp, Century());
    if (!at)
        return;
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
    if (TcpMode ? !Connected : !ComHandle)
        return false;
    std::lock_guard lock(OutboxLock);
    Outbox.append(TcpMode ? codec::MyWerTcpText(frame) : frame);
    OutboxPending = true;
    return true;
}

bool TThSerMyWer::SendAndWait(const QByteArray &command, int limitMs)
{
    SendFrame(command);
    const uint8_t expected = uint8_t(uint8_t(command.at(0)) + 128);
    return WaitForDecoder(limitMs, [&] { return LastAnswer == expected; });
}

void TThSerMyWer::WriteOutbox(QIODevice &device)
{
    if (!OutboxPending)
        return;
    QList<QByteArray> out;
    {
        std::lock_guard lock(OutboxLock);
        out.swap(Outbox);
        OutboxPending = false;
    }
    for (const QByteArray &bytes : out)
        if (device.write(bytes) != bytes.size())
            qCWarning(lcMyWer) << "point" << DetectionPoint << "could not send" << bytes.toHex(' ')
                               << device.errorString();
    // Less than a hundred bytes: gone at once on both links.
    device.waitForBytesWritten(IdleMs);
}

void TThSerMyWer::Pause(int ms)
{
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
    ReferenceTime = 0;
    for (int i = 0; i < 2 && ReferenceTime == 0; ++i) {
        SendFrame(Command(codec::MyWerAskDateTime));
        WaitForDecoder(400, [this] { return ReferenceTime != 0; });
    }
    StartPcSession();
    return 0;
}

void TThSerMyWer::StopSession() { Running = false; }

void TThSerMyWer::SendCommand(const QByteArray &text) { SendFrame(text); }

void TThSerMyWer::SetReceiverParams(int sensitivity, int level)
{
    if (sensitivity > 1)
        sensitivity = 1;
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
    if (TcpMode && !SearchRunning)
        SearchRequested = true;
}

void TThSerMyWer::ServeSearch(QUdpSocket &socket)
{
    if (SearchRequested.exchange(false) && !SearchRunning)
        BeginSearch(socket);
    if (!SearchRunning)
        return;
    while (socket.hasPendingDatagrams()) {
        QByteArray answer(codec::MyWerBufferSize, Qt::Uninitialized);
        const qint64 size = socket.readDatagram(answer.data(), answer.size());
        if (size >= 0)
            SearchResults.append(QString::fromLatin1(answer.left(size)));
    }
    if (uint32_t(Now() - SearchStart) > SearchMs) {
        socket.close();
        SearchRunning = false;
        PostDiscovery(DetectionPoint, SearchResults);
    }
}

void TThSerMyWer::BeginSearch(QUdpSocket &socket)
{
    SearchResults.clear();
    socket.close();
    const QByteArray datagram = codec::MyWerSearchDatagram();
    if (!socket.bind(QHostAddress::AnyIPv4, Search.localPort) ||
        socket.writeDatagram(datagram, Search.address, Search.port) != datagram.size()) {
        qCWarning(lcMyWer).noquote() << "decoder search failed:" << socket.errorString();
        socket.close();
        return;
    }
    SearchStart = Now();
    SearchRunning = true;
}

std::unique_ptr<TThSeriale> CreateMyWerReader(const DecoderPort &port)
{
    if (port.transport == DecoderTransport::Com)
        return std::make_unique<TThSerMyWer>(port.decoderType, port.point, port.comNumber);
    return std::make_unique<TThSerMyWer>(port.decoderType, port.point, port.portText);
}
