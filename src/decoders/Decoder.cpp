#include "decoders/Decoder.h"

DecoderTransport ChooseTransport(int decoderType, const QString &portText, int comNumber)
{
    const TransportSet transports = FamilyFor(decoderType).transports;
    if (transports.has(DecoderTransport::Sdk))
        return DecoderTransport::Sdk; // the port text is the server's address; no COM number
    if (transports.has(DecoderTransport::None))
        return DecoderTransport::None;
    if (transports.has(DecoderTransport::Usb) && portText.toLower() == QLatin1String("usb"))
        return DecoderTransport::Usb;
    // A COM number wins over an address text.
    if (transports.has(DecoderTransport::Tcp) && !portText.isEmpty() && comNumber == 0)
        return DecoderTransport::Tcp;
    if (transports.has(DecoderTransport::Search) && portText.isEmpty() && comNumber == -1)
        return DecoderTransport::Search;
    if (comNumber == 0)
        throw DecoderError(QStringLiteral("Invalid port number (0)!"));
    return DecoderTransport::Com;
}

std::unique_ptr<TThSeriale> CreateSearchReader(int decoderType, DecoderEventTarget *target)
{
    const DecoderFamily &family = FamilyFor(decoderType);
    if (!family.search || !family.create)
        throw DecoderError(QStringLiteral("Decoder family %1 (%2) cannot search the network!")
                               .arg(decoderType)
                               .arg(QLatin1String(family.name)));
    std::unique_ptr<TThSeriale> reader =
        family.create(DecoderPort{{}, -1, decoderType, NoPoint, {}, {}, {}, DecoderTransport::Search});
    reader->Launch();
    reader->SetTargetWindow(target);
    return reader;
}

TDecoder::TDecoder(DecoderEventTarget *targetWindow, const QString &portText, int comNumber, int decoderType,
                   int detectionPoint, const QString &loopName, const QString &userName, const QString &password)
    : TThSeriale(true)
{
    const DecoderFamily &family = FamilyFor(decoderType);
    DecoderPort port{portText, comNumber, decoderType, detectionPoint, loopName, userName, password,
                     ChooseTransport(decoderType, portText, comNumber)};
    if (!family.create)
        throw DecoderError(QStringLiteral("Decoder family %1 (%2) is not available in this build!")
                               .arg(decoderType)
                               .arg(QLatin1String(family.name)));
    Inner = family.create(port);
    // A port given by its path is looked for there again when it vanishes.
    if (port.transport == DecoderTransport::Com && portText.trimmed().startsWith(QLatin1Char('/')))
        Inner->SetComDevice(portText.trimmed());
    Inner->Launch();
    Inner->SetTargetWindow(targetWindow);
    Inner->InitDecoder();
}

TDecoder::~TDecoder() = default;

void TDecoder::RequestMarker(int id) { Inner->RequestMarker(id); }
qint64 TDecoder::StartSession() { return Inner->StartSession(); }
void TDecoder::StopSession() { Inner->StopSession(); }
void TDecoder::SendCommand(const QByteArray &text) { Inner->SendCommand(text); }
void TDecoder::RequestResend(int from, int to, bool hasTo, qint64 reference, QIODevice *stream)
{
    Inner->RequestResend(from, to, hasTo, reference, stream);
}
void TDecoder::SetResumePoints(const QList<codec::ResumePoint> &points) { Inner->SetResumePoints(points); }
QString TDecoder::GetPortText() { return Inner->GetPortText(); }
QString TDecoder::GetDecoderInfo() { return Inner->GetDecoderInfo(); }
QString TDecoder::GetDecoderDetails() { return Inner->GetDecoderDetails(); }
void TDecoder::StartDiscovery() { Inner->StartDiscovery(); }
void TDecoder::SetNetworkConfig(const QByteArray &decoderId, const QString &address, const QString &mask)
{
    Inner->SetNetworkConfig(decoderId, address, mask);
}
void TDecoder::SetReceiverParams(int sensitivity, int level) { Inner->SetReceiverParams(sensitivity, level); }
void TDecoder::GetReceiverParams(int &sensitivity, int &level) { Inner->GetReceiverParams(sensitivity, level); }
void TDecoder::GetReceiverStatus(int &a, int &b, int &c, int &d, int &e) { Inner->GetReceiverStatus(a, b, c, d, e); }
