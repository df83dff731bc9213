#pragma once
// The AMB20 decoder: fixed-width '@' records with the decoder's time of day.
// It sends only while RTS is raised: during the start-up probe and while a
// session runs. Its time records are the clock ticks. Its times are taken
// across midnight (each record's time nearest the one before, the first one
// nearest the PC's local time), so they rise through a night session and a
// station started again finds them on the clock it stored them on.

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
    // The last time the decoder told plus the PC time since.
    std::optional<int64_t> ClockAt(uint32_t pcMs) const override;

private:
    // The record's time of day on the rising clock; it becomes the last known.
    int64_t Unwrapped(int64_t timeOfDayMs);

    mutable std::mutex ClockLock; // the race start asks from the window's thread
    std::optional<int64_t> LastDecoderTime;
    uint32_t LastDecoderTimeAt = 0; // PC ms when it came
};

std::unique_ptr<TThSeriale> CreateAMB20Reader(const DecoderPort &port);
