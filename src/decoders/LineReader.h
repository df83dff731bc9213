#pragma once
// What the serial line families share: the loop over the link that puts
// the bytes into a line that a start byte restarts and LF completes, runs
// the idle duties at every turn, and writes the commands the other threads
// asked for (this thread owns the link); and the session start and stop,
// which differ only in RTS and the decoder's time request.
//
// The time request is one command and one answer on a line that can lose
// either (noise, a bad checksum). A decoder hears and answers it within a
// few hundred milliseconds, so while a session runs without its answer the
// request goes out again every TimeRequestRetryMs; the passings that come
// meanwhile have no time in the session and are dropped, with a log line at
// most every DroppedLogIntervalMs.

#include "codec/LineAssembler.h"
#include "decoders/Seriale.h"

#include <optional>

struct LineRules {
    QByteArray startBytes;        // each one restarts the line
    int idleMs = 40;              // pause between polls of a quiet port
    uint32_t silenceLimitMs = 0;  // 0: the family has no silence watch
    bool rtsWhileRunning = false; // the decoder sends only while RTS is raised
    QByteArray sessionCommand;    // the time request sent at every session start; empty: none
};

class LineReader : public TThSeriale {
    Q_OBJECT
public:
    static constexpr uint32_t TimeRequestRetryMs = 2000;
    static constexpr uint32_t DroppedLogIntervalMs = 10000;

    // Without an open port these change nothing and send nothing.
    qint64 StartSession() override;
    void StopSession() override;
    void SendCommand(const QByteArray &text) override;

protected:
    // Opens the port at 8 data bits, no parity (COM number 0: no port).
    LineReader(int decoderType, int detectionPoint, int comPort, int baud, int stopBits, LineRules rules);

    void run() override;
    void LinkReceived(const QByteArray &bytes) override;
    void ServeTurn() override;

    // A completed line, from its start byte (if one arrived) through the LF.
    virtual void HandleLine(const QByteArray &line) = 0;
    // Every turn: clock tick, marker and silence by default.
    virtual void IdleDuties() { ReaderLoopDuties(Rules.silenceLimitMs); }
    // A line ran to the buffer's end without its LF; it is already dropped.
    virtual void LineOverflowed() {}
    // The family's form of a command; nothing when the decoder takes no
    // such command (too long for its buffer, or no commands at all).
    virtual std::optional<QByteArray> EncodeCommand(const QByteArray &) const { return std::nullopt; }
    // A session starts: the old time reference is void until the decoder
    // answers the session command.
    virtual void ForgetTimeReference() {}
    // The session still waits for the answer to its time request (families
    // without one never do).
    virtual bool AwaitingTimeReference() const { return false; }
    // A passing came while the session waited for its time reference.
    void DropUntimedPassing(int transponder);

    // "Com. %d", or nothing without a port.
    QString DottedPortText() const;

private:
    // Each turn: the time request again when its answer is overdue, and the
    // passings dropped since the last log line, when one is due.
    void WatchTimeRequest();
    void LogUntimedDrops();

    const LineRules Rules;
    // Reset by a session start, then the reader's own.
    std::atomic<uint32_t> TimeRequestSent{0}; // PC ms of the last time request
    std::atomic<bool> TimeRequestRepeated{false};
    std::atomic<int> UntimedDropped{0}; // since the last log line
    std::atomic<int> LastUntimed{0};    // transponder of the last one
    std::atomic<bool> UntimedLogged{false};
    std::atomic<uint32_t> UntimedLoggedAt{0};
    codec::LineAssembler Line; // the reader's thread only
};
