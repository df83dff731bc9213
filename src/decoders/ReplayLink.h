#pragma once
// A decoder session played back in the reader's own process, as a link: the
// decoder's bytes come at the moments the session gives, on a clock of the
// session's own that the reader is run on, and what the reader writes is
// answered from the session's script. A whole family then runs, bytes to
// passings, without a serial line, a network or a decoder: for golden tests,
// benchmarks and demonstrations.

#include "decoders/DecoderLink.h"
#include "decoders/MillisecondClock.h"

#include <QByteArray>
#include <QList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

// The session: shared by the link in the reader's thread and whoever plays it.
class ReplaySession {
public:
    // Before the link opens: each time `request` appears in what the reader
    // writes, `reply` comes back at the next turn.
    void Answer(const QByteArray &request, const QByteArray &reply);
    // Before the link opens: the decoder sends `bytes` when the session's
    // clock reads atMs (entries in the order given, times not decreasing).
    void Send(uint32_t atMs, const QByteArray &bytes);

    // Any thread: the entries start to play, one a turn of the reader's loop.
    void Play() { playing = true; }
    // Every entry has been received by the reader.
    bool Done() const;
    // Everything the reader wrote so far.
    QByteArray Written() const;
    // The session's clock, for the reader (TThSeriale::SetClock): it reads
    // the time of the entry played last.
    MillisecondClock Clock() const;

private:
    friend class ReplayLink;
    struct Rule {
        QByteArray request;
        QByteArray reply;
        qsizetype searchFrom = 0;
    };
    struct Entry {
        uint32_t atMs;
        QByteArray bytes;
    };
    // The replies the bytes written so far have earned.
    QList<QByteArray> Take(const QByteArray &written);
    // The next entry, with the clock moved to its time; false when none is due.
    bool Next(QByteArray &bytes);

    mutable std::mutex lock;
    QList<Rule> rules;
    QList<Entry> entries;
    qsizetype next = 0;
    QByteArray written;
    std::atomic<bool> playing{false};
    std::shared_ptr<std::atomic<uint32_t>> now = std::make_shared<std::atomic<uint32_t>>(0);
};

class ReplayLink : public DecoderLink {
    Q_OBJECT
public:
    explicit ReplayLink(std::shared_ptr<ReplaySession> session);

    void Open() override;
    bool IsConnected() const override { return open; }
    bool Write(const QByteArray &bytes) override;
    QString ErrorText() const override { return {}; }

private:
    void Turn();

    const std::shared_ptr<ReplaySession> session;
    QList<QByteArray> replies; // for the next turn
    QTimer turn;
    bool open = false;
};
