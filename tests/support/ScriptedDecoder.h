#pragma once
// Plays a decoder on the master side of a pseudo-terminal from a thread of
// its own: every time the station sends a request of the script, the decoder
// writes the reply. Everything the station sent is kept for the test.

#include "support/PseudoTerminal.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <thread>

class ScriptedDecoder {
public:
    explicit ScriptedDecoder(PseudoTerminal &pty) : pty(pty) {}
    ~ScriptedDecoder();

    // Before start(): each occurrence of `request` in what the station sends
    // is answered with `reply`.
    void answer(const QByteArray &request, const QByteArray &reply);
    void start();

    QByteArray received() const;
    // Processes events until `bytes` has been received; true when it was.
    bool waitReceived(const QByteArray &bytes, int timeoutMs = 5000) const;

private:
    struct Rule {
        QByteArray request;
        QByteArray reply;
        qsizetype searchFrom = 0;
    };
    void run();

    PseudoTerminal &pty;
    QList<Rule> rules;
    mutable std::mutex lock;
    QByteArray input;
    std::atomic<bool> stopping{false};
    std::thread worker;
};
