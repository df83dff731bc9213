/*
 * Runs a thread that reads the pseudo-terminal, gathers the bytes in input and writes a reply for
 * each request it finds. The rules have no lock, so they must be complete before start; input is
 * shared with the test's thread under lock.
 */
#include "support/ScriptedDecoder.h"

#include <QDeadlineTimer>
#include <QTest>

ScriptedDecoder::~ScriptedDecoder()
{
    // With nothing to read, read returns after 20 ms, so run soon sees the flag and join returns.
    stopping = true;
    if (worker.joinable())
        worker.join();
}

void ScriptedDecoder::answer(const QByteArray &request, const QByteArray &reply)
{
    rules.append(Rule{request, reply});
}

void ScriptedDecoder::start()
{
    worker = std::thread([this] { run(); });
}

void ScriptedDecoder::run()
{
    while (!stopping) {
        const QByteArray bytes = pty.read(20);
        if (bytes.isEmpty())
            continue;
        QByteArray seen;
        {
            std::lock_guard guard(lock);
            input += bytes;
            seen = input;
        }
        for (Rule &rule : rules) {
            for (qsizetype at; (at = seen.indexOf(rule.request, rule.searchFrom)) >= 0;) {
                // Searching all input from here finds a request split over two reads and answers
                // none twice.
                rule.searchFrom = at + rule.request.size();
                pty.write(rule.reply);
            }
        }
    }
}

QByteArray ScriptedDecoder::received() const
{
    std::lock_guard guard(lock);
    return input;
}

bool ScriptedDecoder::waitReceived(const QByteArray &bytes, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!received().contains(bytes) && !deadline.hasExpired())
        QTest::qWait(5);
    return received().contains(bytes);
}
