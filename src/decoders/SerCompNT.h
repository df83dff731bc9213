#pragma once
// The compatible no-timer device: one '@' line per passing carrying only the
// transponder, stamped with the PC session clock.

#include "decoders/DecoderPort.h"
#include "decoders/LineReader.h"

class TThSerCompNT : public LineReader {
    Q_OBJECT
public:
    TThSerCompNT(int decoderType, int detectionPoint, int comPort);
    ~TThSerCompNT() override;

protected:
    void HandleLine(const QByteArray &line) override;
};

std::unique_ptr<TThSeriale> CreateCompNTReader(const DecoderPort &port);
