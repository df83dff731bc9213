#pragma once
// The per-port manager: picks the reader of the configured family, checks the
// port description fits it, creates it, hands it the target and stands in
// for it from then on.

#include "decoders/DecoderControl.h"
#include "decoders/DecoderFamily.h"
#include "decoders/Seriale.h"

#include <functional>
#include <memory>

// The transport the port description selects for a family; raises
// "Invalid port number (0)!" where the family needs a COM number and has 0.
DecoderTransport ChooseTransport(int decoderType, const QString &portText, int comNumber);

// The reader of a network search for a family's decoders (the settings
// dialog's): it talks to no decoder until StartDiscovery. Raises for a
// family that has no search.
std::unique_ptr<TThSeriale> CreateSearchReader(int decoderType, DecoderEventTarget *target);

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
    const DecoderFamily &family() const { return FamilyFor(Inner->DecoderType); }
    // The error box text of a reader that cannot reach its decoder, else empty.
    QString OpenError() const { return Inner->ErrorText; }
    TThSeriale *reader() const { return Inner.get(); }

private:
    std::unique_ptr<TThSeriale> Inner;
    std::unique_ptr<DecoderControl> Control; // made once Inner exists, gone before it
};
