#pragma once
// The reader of a station without a decoder: it keeps the session clock,
// posts its ticks and the markers the windows ask for (the race start).

#include "decoders/DecoderPort.h"
#include "decoders/Seriale.h"

class TThTastiera : public TThSeriale {
    Q_OBJECT
public:
    explicit TThTastiera(int decoderType);
    ~TThTastiera() override;

    void InitDecoder() override;
    qint64 StartSession() override;
    void StopSession() override;
    QString GetPortText() override { return QStringLiteral("Kbd"); }

protected:
    void run() override;
};

std::unique_ptr<TThSeriale> CreateKeyboardReader(const DecoderPort &port);
