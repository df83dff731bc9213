#include "decoders/Decoder.h"

#include "decoders/SerAMB20.h"
#include "decoders/SerAMBrc.h"
#include "decoders/SerAMBrc3.h"
#include "decoders/SerCompNT.h"
#include "decoders/SerMyWer.h"
#include "decoders/SerTranX.h"
#include "decoders/SerX2.h"
#include "decoders/SerdHXtra.h"
#include "decoders/Tastiera.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace {

const DecoderFamily families[] = {
    {DecoderType::CompNT, "Compatibile no timer", CreateCompNTReader},
    {DecoderType::AMB20, "AMB20", CreateAMB20Reader},
    {DecoderType::AMBrc, "AMBrc", CreateAMBrcReader},
    {DecoderType::P3, "AMBrc3/4 P3", CreateAMBrc3Reader},
    {DecoderType::TranX, "AMB TranX", CreateTranXReader},
    {DecoderType::X2, "MYLAPS X2", CreateX2Reader},
    {DecoderType::XTra, "DeHaardt XTra", CreateXtraReader},
    {DecoderType::MyWer, "MyWer MCI 330", CreateMyWerReader},
};
const DecoderFamily keyboard{DecoderType(0), "Keyboard", CreateKeyboardReader};

} // namespace

const DecoderFamily &FamilyFor(int decoderType)
{
    for (const DecoderFamily &f : families)
        if (int(f.decoderType) == decoderType)
            return f;
    return keyboard;
}

DecoderTransport ChooseTransport(int decoderType, const QString &portText, int comNumber)
{
    auto comRequired = [&] {
        if (comNumber == 0)
            throw DecoderError(QStringLiteral("Invalid port number (0)!"));
        return DecoderTransport::Com;
    };
    switch (DecoderType(decoderType)) {
    case DecoderType::CompNT: case DecoderType::AMB20: case DecoderType::TranX: case DecoderType::XTra:
        return comRequired();
    case DecoderType::AMBrc:
        return portText.toLower() == QLatin1String("usb") ? DecoderTransport::Usb : comRequired();
    case DecoderType::P3: case DecoderType::MyWer:
        // A COM number wins over an address text.
        if (!portText.isEmpty() && comNumber == 0)
            return DecoderTransport::Tcp;
        if (portText.isEmpty() && comNumber == -1)
            return DecoderTransport::Search;
        return comRequired();
    case DecoderType::X2:
        return DecoderTransport::Sdk;
    default:
        return DecoderTransport::None;
    }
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
