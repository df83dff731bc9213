#pragma once
// The loop the serial line families share: one byte at a time into a line
// that a start byte restarts and LF completes, the idle duties whenever
// nothing waits, and the commands the other threads asked for written by
// this thread, which owns the port.

#include "codec/LineAssembler.h"
#include "decoders/Seriale.h"

#include <QList>

#include <mutex>

class LineReader : public TThSeriale {
    Q_OBJECT
protected:
    // Opens the port at 8 data bits, no parity. silenceLimitMs 0: the family
    // has no silence watch.
    LineReader(int decoderType, int detectionPoint, int comPort, int baud, int stopBits, const QByteArray &startBytes,
               uint32_t silenceLimitMs);

    void run() override;

    // A completed line, from its start byte (if one arrived) through the LF.
    virtual void HandleLine(const QByteArray &line) = 0;
    // Nothing waited for IdleMs: clock tick, marker and silence by default.
    virtual void IdleDuties() { ReaderLoopDuties(SilenceLimit); }
    // A line ran to the buffer's end without its LF; it is already dropped.
    virtual void LineOverflowed() {}

    // Any thread: the bytes go out, whole and in order, at the reader's next
    // turn (or as the loop ends, for a farewell command).
    void QueueWrite(const QByteArray &bytes);

    // "Com. %d", or nothing without a port.
    QString DottedPortText() const;

    // The decoders answer within a few characters' time; this is their idle
    // pause between polls of the port.
    static constexpr int IdleMs = 40;

private:
    void DrainOutbox();

    QByteArray StartBytes;
    uint32_t SilenceLimit;
    std::mutex OutboxLock;
    QList<QByteArray> Outbox;
    std::atomic<bool> OutboxPending{false};
};
