#pragma once
// The AMB20 decoder: fixed-width '@' records with the decoder's time of day.
// It sends only while RTS is raised: during the start-up probe and while a
// session runs. Its time records are the clock ticks.

#include "decoders/DecoderPort.h"
#include "decoders/LineReader.h"

class TThSerAMB20 : public LineReader {
    Q_OBJECT
public:
    TThSerAMB20(int decoderType, int detectionPoint, int comPort);
    ~TThSerAMB20() override;

    // Raises RTS for up to 2.4 s and reports whether the decoder spoke.
    void InitDecoder() override;

    std::atomic<bool> Probing{false}; // records are only counted, not turned into events

protected:
    void HandleLine(const QByteArray &line) override;
    void IdleDuties() override;
};

std::unique_ptr<TThSeriale> CreateAMB20Reader(const DecoderPort &port);
