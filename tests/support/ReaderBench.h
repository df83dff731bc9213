#pragma once
// One serial reader on a pseudo-terminal of its own, delivering to a
// recording target, on a clock the test moves.

#include "support/PseudoTerminal.h"
#include "support/RecordingTarget.h"

#include <QDeadlineTimer>
#include <QTest>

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

    // What the reader sent, up to and with the first `end` (or what came in
    // timeoutMs). Read while this thread handles events: a reader waiting
    // for this thread to take a clock tick sends nothing meanwhile.
    QByteArray readSent(const QByteArray &end = "\r\n", int timeoutMs = 5000)
    {
        QByteArray sent;
        QDeadlineTimer deadline(timeoutMs);
        while (!sent.contains(end) && !deadline.hasExpired()) {
            sent += pty.read(0);
            QTest::qWait(5);
        }
        return sent;
    }
};
