#pragma once
// One serial reader on a pseudo-terminal of its own, delivering to a
// recording target, on a clock the test moves.

#include "support/PseudoTerminal.h"
#include "support/RecordingTarget.h"

#include <atomic>
#include <memory>

template <typename Reader> struct ReaderBench {
    PseudoTerminal pty;
    RecordingTarget target;
    std::atomic<uint32_t> now;
    std::unique_ptr<Reader> reader;

    // Reader(decoderType, detectionPoint, comPort), launched with its target.
    explicit ReaderBench(int decoderType, int point = 1, uint32_t startMs = 1000) : now(startMs)
    {
        reader = std::make_unique<Reader>(decoderType, point, pty.comNumber());
        reader->SetClock([this] { return now.load(); });
        reader->Launch();
        reader->SetTargetWindow(&target);
    }
};
