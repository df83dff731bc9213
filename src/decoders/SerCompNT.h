#pragma once
// The compatible no-timer device: one '@' line per passing carrying only the
// transponder, stamped with the PC session clock.

#include "decoders/Decoder.h"

class TThSerCompNT : public TThSeriale {
    Q_OBJECT
public:
    TThSerCompNT(int decoderType, int detectionPoint, int comPort);
    ~TThSerCompNT() override;

    qint64 StartSession() override;
    void StopSession() override;

protected:
    void run() override;
};

std::unique_ptr<TThSeriale> CreateCompNTReader(const DecoderPort &port);
