#pragma once
// Keeps the log lines of one category while it lives, so that a test can
// wait for the line a swallowed fault must leave. One at a time.

#include <QRegularExpression>
#include <QStringList>

class LogCapture {
public:
    explicit LogCapture(const char *category);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    // The lines matching `pattern`.
    QStringList matching(const QRegularExpression &pattern) const;
    // Processes events until `count` lines match `pattern` or the timeout
    // passes; true when they came.
    bool waitFor(const QRegularExpression &pattern, int count = 1, int timeoutMs = 5000) const;
};
