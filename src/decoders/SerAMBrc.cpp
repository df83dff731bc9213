#include "decoders/SerAMBrc.h"

#include <QDir>

namespace {
constexpr int SetupWaitMs = 3000;

LineRules AMBrcRules()
{
    // Records start with SOH. The decoder falls silent only when it is gone:
    // it sends status records all the time. "10" asks for its time reference.
    return LineRules{QByteArray(1, '\x01'), 40, 7000, false, "10"};
}
} // namespace

TThSerAMBrc::TThSerAMBrc(int decoderType, int detectionPoint, int comPort)
    : LineReader(decoderType, detectionPoint, comPort, 9600, 2, AMBrcRules())
{
}

TThSerAMBrc::TThSerAMBrc(int decoderType, int detectionPoint, const QString &usbNode)
    : LineReader(decoderType, detectionPoint, 0, 0, 0, AMBrcRules())
{
    UsbMode = true;
    if (usbNode.isEmpty()) {
        qCWarning(lcDecoder) << "no AMBrc decoder found on USB";
        return;
    }
    // The USB interface is a serial node of its own whose line settings mean
    // nothing to the decoder: it is opened raw, as it stands.
    auto usb = std::make_unique<SerialLink>(usbNode, SerialLink::LineSettings{.raw = true});
    if (usb->OpenError()) {
        qCWarning(lcDecoder) << "cannot open the AMBrc USB device" << usbNode << usb->ErrorText();
        return;
    }
    SetLink(std::move(usb));
}

TThSerAMBrc::~TThSerAMBrc()
{
    // Signs off with the decoder; the loop writes it as it ends.
    SendCommand("0");
    StopThread();
}

void TThSerAMBrc::InitDecoder()
{
    if (!HasLink())
        return;
    WaitForDecoder(SetupWaitMs, [this] { return SetupConfirmed.load(); });
    SendCommand("33");
    SendCommand("10");
}

void TThSerAMBrc::LinkUp()
{
    // The decoder is set up whenever the line is there: at the start and
    // when a port pulled out is back (the decoder may have been off too).
    SendCommand("37;0");
}

std::optional<QByteArray> TThSerAMBrc::EncodeCommand(const QByteArray &text) const
{
    return codec::BuildAMBrcCommand(DecoderId, text);
}

QString TThSerAMBrc::GetPortText() { return UsbMode ? QStringLiteral("USB") : DottedPortText(); }

QString TThSerAMBrc::GetDecoderInfo()
{
    std::lock_guard lock(InfoLock);
    return QString::fromLatin1(DecoderInfo);
}

void TThSerAMBrc::HandleLine(const QByteArray &line)
{
    const codec::AMBrcRecord record = codec::ParseAMBrcRecord(line);
    if (record.status == codec::AMBrcRecord::Malformed)
        return;
    // A record with a bad checksum still shows the decoder is there.
    MarkDataSeen();
    if (record.status == codec::AMBrcRecord::BadChecksum) {
        ErrorCode = ErrBadCrc;
        return;
    }
    switch (record.type) {
    case '#':
        PostStatus({.point = DetectionPoint, .online = Online, .noise = codec::ReadAMBrcNoise(record)});
        break;
    case '$':
        HandleAnswer(record);
        break;
    case '@':
        HandlePassing(record);
        break;
    default:
        break;
    }
}

void TThSerAMBrc::HandleAnswer(const codec::AMBrcRecord &record)
{
    const codec::AMBrcAnswer answer = codec::ReadAMBrcAnswer(record);
    if (answer.info) {
        std::lock_guard lock(InfoLock);
        DecoderInfo = *answer.info;
    }
    // The first answer tells who the decoder is; every command carries it.
    // A decoder calling itself 0 is taken as it is: asking again would only
    // bring the same answer back, and again.
    if (DecoderId == 0 && answer.decoderId != 0) {
        DecoderId = answer.decoderId;
        SendCommand("37;0");
    }
    if (answer.code == 37 && answer.value == 0) {
        // Set up, the decoder wants one and a half stop bits from the host.
        // Linux has none; the port keeps the two it was opened with, which a
        // receiver expecting one and a half accepts (it never checks beyond
        // the first).
        SetupConfirmed = true;
    }
    if (answer.code == 10) {
        TimeReference = answer.value;
        SessionStart = Now();
        Ready = true;
    }
}

void TThSerAMBrc::HandlePassing(const codec::AMBrcRecord &record)
{
    if (!Running)
        return;
    const codec::AMBrcPassing p = codec::ReadAMBrcPassing(record);
    const int64_t reference = TimeReference;
    // Until the decoder has told its time reference a passing has no time
    // in this session.
    if (reference == -1)
        return DropUntimedPassing(p.transponder);
    const int64_t d = p.time - reference;
    if (d <= 0)
        return;
    PostPassing({.point = DetectionPoint,
                 .transp = p.transponder,
                 .timeMs = d,
                 .passingNo = p.passingNo,
                 .hits = p.hits,
                 .strength = p.strength,
                 .battlow = (p.flags & 1) != 0,
                 .flags = p.flags});
}

QString FindAMBrcUsbNode(int member, const QString &byIdFolder)
{
    const QFileInfoList links = QDir(byIdFolder).entryInfoList(QDir::Files | QDir::System, QDir::Name);
    int index = 0;
    for (const QFileInfo &link : links) {
        const QString name = link.fileName();
        if (!name.contains(QLatin1String("AMB"), Qt::CaseInsensitive) &&
            !name.contains(QLatin1String("MYLAPS"), Qt::CaseInsensitive))
            continue;
        if (index++ == member)
            return link.canonicalFilePath();
    }
    return {};
}

std::unique_ptr<TThSeriale> CreateAMBrcReader(const DecoderPort &port)
{
    if (port.transport == DecoderTransport::Usb)
        return std::make_unique<TThSerAMBrc>(port.decoderType, port.point,
                                             FindAMBrcUsbNode(port.comNumber & 0xFF));
    return std::make_unique<TThSerAMBrc>(port.decoderType, port.point, port.comNumber);
}
