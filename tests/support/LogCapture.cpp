/*
 * Hooks Qt's process-wide message handler: Capture copies the chosen category's lines into a
 * mutex-guarded list and forwards every line, while waitFor polls copies of that list.
 */
#include "support/LogCapture.h"

#include <QDeadlineTimer>
#include <QTest>

#include <mutex>

namespace {
std::mutex lock;
QByteArray category;
QStringList captured;
QtMessageHandler previous = nullptr;

void Capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        std::lock_guard guard(lock);
        if (context.category && category == context.category)
            captured.append(message);
    }
    // Forwarded after the lock is released, so readers and other logging threads need not wait for
    // its output.
    previous(type, context, message);
}
} // namespace

LogCapture::LogCapture(const char *name)
{
    {
        std::lock_guard guard(lock);
        category = name;
        captured.clear();
    }
    previous = qInstallMessageHandler(Capture);
}

LogCapture::~LogCapture() { qInstallMessageHandler(previous); }

QStringList LogCapture::lines() const
{
    std::lock_guard guard(lock);
    return captured;
}

QStringList LogCapture::matching(const QRegularExpression &pattern) const { return lines().filter(pattern); }

bool LogCapture::waitFor(const QRegularExpression &pattern, int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (matching(pattern).size() < count && !deadline.hasExpired())
        QTest::qWait(5);
    // Counted afresh, so a line that arrived during the last wait still counts after the deadline.
    return matching(pattern).size() >= count;
}
