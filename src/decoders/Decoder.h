#pragma once
// The per-port manager: picks the reader of the configured family, checks the
// port description fits it, creates it, hands it the target and stands in
// for it from then on.

#include "decoders/DecoderControl.h"
#include "decoders/DecoderPort.h"
#include "decoders/DecoderTypes.h"
#include "decoders/Seriale.h"

#include <functional>
#include <memory>

using ReaderFactory = std::unique_ptr<TThSeriale> (*)(const DecoderPort &);

struct DecoderFamily {
    DecoderType decoderType;
    const char *name;
    ReaderFactory create; // null while the family is not part of this build
};

// The family of a DecoderType; any code outside 1..8 is the keyboard reader.
const DecoderFamily &FamilyFor(int decoderType);

// The transport the port description selects for a family; raises
// "Invalid port number (0)!" where the family needs a COM number and has 0.
DecoderTransport ChooseTransport(int decoderType, const QString &portText, int comNumber);

// The operations that wait for the decoder (its initialisation, a session
// start, the receiver settings) are handed to the manager's control thread
// in the order they are asked for and return at once; StartSession then
// returns 0. The others are answered on the caller's thread.
class TDecoder : public TThSeriale {
    Q_OBJECT
public:
    TDecoder(DecoderEventTarget *targetWindow, const QString &portText, int comNumber, int decoderType,
             int detectionPoint, const QString &loopName, const QString &userName, const QString &password);
    ~TDecoder() override;

    void RequestMarker(int id) override;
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
    void SetReceiverParams(int sensitivity, int level) override;
    void GetReceiverParams(int &sensitivity, int &level) override;
    void GetReceiverStatus(int &a, int &b, int &c, int &d, int &e) override;

    // The receiver settings as the decoder tells them, handed to `answer` on
    // the application's main thread while `context` (an object of that
    // thread) lives: the window asks without waiting.
    void AskReceiverParams(QObject *context, std::function<void(int sensitivity, int level)> answer);
    // The initialisation or another waiting operation is not over yet.
    bool Busy() const { return Control->Busy(); }

    bool IsOnline() const { return Inner->Online; }
    bool IsReady() const { return Inner->Ready; }
    int GetDecoderType() const { return Inner->DecoderType; }
    // The error box text of a reader that cannot reach its decoder, else empty.
    QString OpenError() const { return Inner->ErrorText; }
    TThSeriale *reader() const { return Inner.get(); }

private:
    std::unique_ptr<TThSeriale> Inner;
    std::unique_ptr<DecoderControl> Control; // made once Inner exists, gone before it
};
