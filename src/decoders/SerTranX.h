#pragma once
// The AMB TranX decoder: hexadecimal text lines. Passing times count from the
// decoder's synchronisation record, which the command t asks for at every
// session start.

#include "decoders/DecoderPort.h"
#include "decoders/LineReader.h"

class TThSerTranX : public LineReader {
    Q_OBJECT
public:
    TThSerTranX(int decoderType, int detectionPoint, int comPort);
    ~TThSerTranX() override;

    QString GetPortText() override { return DottedPortText(); }

    std::atomic<int64_t> DecoderTimeRef{-1}; // decoder ms of the last synchronisation, -1: none yet

protected:
    void HandleLine(const QByteArray &line) override;
    void LineOverflowed() override;
    std::optional<QByteArray> EncodeCommand(const QByteArray &text) const override;
    void ForgetTimeReference() override { DecoderTimeRef = -1; }
    bool AwaitingTimeReference() const override { return DecoderTimeRef == -1; }
};

std::unique_ptr<TThSeriale> CreateTranXReader(const DecoderPort &port);
