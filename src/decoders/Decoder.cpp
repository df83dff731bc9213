#include "decoders/Decoder.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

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
    Control = std::make_unique<DecoderControl>();
    TThSeriale *reader = Inner.get();
    Control->Post([reader] { reader->InitDecoder(); });
}

TDecoder::~TDecoder()
{
    // An operation still waiting for the decoder gives up at once.
    Inner->CancelWaits();
    Control.reset();
}

void TDecoder::RequestMarker(int id) { Inner->RequestMarker(id); }
qint64 TDecoder::StartSession()
{
    TThSeriale *reader = Inner.get();
    Control->Post([reader] { reader->StartSession(); });
    return 0;
}
void TDecoder::StopSession()
{
    TThSeriale *reader = Inner.get();
    Control->Post([reader] { reader->StopSession(); });
}
void TDecoder::SendCommand(const QByteArray &text)
{
    TThSeriale *reader = Inner.get();
    Control->Post([reader, text] { reader->SendCommand(text); });
}
void TDecoder::RequestResend(int from, int to, bool hasTo, qint64 reference, QIODevice *stream)
{
    // The stream is the caller's: it is read before this returns.
    Control->Run([&] { Inner->RequestResend(from, to, hasTo, reference, stream); });
}
void TDecoder::SetResumePoints(const QList<codec::ResumePoint> &points)
{
    TThSeriale *reader = Inner.get();
    Control->Post([reader, points] { reader->SetResumePoints(points); });
}
QString TDecoder::GetPortText() { return Inner->GetPortText(); }
QString TDecoder::GetDecoderInfo() { return Inner->GetDecoderInfo(); }
QString TDecoder::GetDecoderDetails() { return Inner->GetDecoderDetails(); }
void TDecoder::StartDiscovery() { Inner->StartDiscovery(); }
void TDecoder::SetNetworkConfig(const QByteArray &decoderId, const QString &address, const QString &mask)
{
    Inner->SetNetworkConfig(decoderId, address, mask);
}
void TDecoder::SetReceiverParams(int sensitivity, int level)
{
    TThSeriale *reader = Inner.get();
    Control->Post([reader, sensitivity, level] { reader->SetReceiverParams(sensitivity, level); });
}
void TDecoder::GetReceiverParams(int &sensitivity, int &level)
{
    Control->Run([&] { Inner->GetReceiverParams(sensitivity, level); });
}
void TDecoder::AskReceiverParams(QObject *context, std::function<void(int, int)> answer)
{
    TThSeriale *reader = Inner.get();
    // The context may be gone by the time the decoder answered; it is looked
    // at on its own thread only.
    QPointer<QObject> receiver(context);
    Control->Post([reader, receiver, answer = std::move(answer)] {
        int sensitivity = 0;
        int level = 0;
        reader->GetReceiverParams(sensitivity, level);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, answer, sensitivity, level] {
                if (receiver)
                    answer(sensitivity, level);
            },
            Qt::QueuedConnection);
    });
}
void TDecoder::GetReceiverStatus(int &a, int &b, int &c, int &d, int &e) { Inner->GetReceiverStatus(a, b, c, d, e); }
