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

namespace {

const DecoderFamily families[] = {
    {1, "Compatibile no timer", CreateCompNTReader},
    {2, "AMB20", CreateAMB20Reader},
    {3, "AMBrc", CreateAMBrcReader},
    {4, "AMBrc3/4 P3", CreateAMBrc3Reader},
    {5, "AMB TranX", CreateTranXReader},
    {6, "MYLAPS X2", CreateX2Reader},
    {7, "DeHaardt XTra", CreateXtraReader},
    {8, "MyWer MCI 330", CreateMyWerReader},
};
const DecoderFamily keyboard{0, "Keyboard", CreateKeyboardReader};

} // namespace

const DecoderFamily &FamilyFor(int decoderType)
{
    for (const DecoderFamily &f : families)
        if (f.decoderType == decoderType)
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
    switch (decoderType) {
    case 1: case 2: case 5: case 7:
        return comRequired();
    case 3:
        return portText.toLower() == QLatin1String("usb") ? DecoderTransport::Usb : comRequired();
    case 4: case 8:
        // A COM number wins over an address text.
        if (!portText.isEmpty() && comNumber == 0)
            return DecoderTransport::Tcp;
        if (portText.isEmpty() && comNumber == -1)
            return DecoderTransport::Search;
        return comRequired();
    case 6:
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
