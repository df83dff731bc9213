#pragma once
// The DeHaardt XTra decoder: "/S ... \LAP" passing lines with the decoder's
// millisecond times, counted from the answer to the host's time request.
// The decoder repeats a passing while the kart is over the loop; a repeat
// filter keeps one per transponder within 5 s.

#include "codec/XTraRepeatFilter.h"
#include "decoders/DecoderPort.h"
#include "decoders/LineReader.h"

class TThSerdHXtra : public LineReader {
    Q_OBJECT
public:
    TThSerdHXtra(int decoderType, int detectionPoint, int comPort);
    ~TThSerdHXtra() override;

    QString GetPortText() override { return DottedPortText(); }

    std::atomic<int32_t> TimeReference{-1}; // -1: the decoder has not answered the time request

protected:
    void HandleLine(const QByteArray &line) override;
    std::optional<QByteArray> EncodeCommand(const QByteArray &text) const override;
    void ForgetTimeReference() override { TimeReference = -1; }
    bool AwaitingTimeReference() const override { return TimeReference < 0; }

private:
    codec::XTraRepeatFilter TTransp; // the reader's thread only
};

std::unique_ptr<TThSeriale> CreateXtraReader(const DecoderPort &port);
