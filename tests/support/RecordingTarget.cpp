#include "support/RecordingTarget.h"

#include <QDeadlineTimer>
#include <QTest>

QList<Passing> RecordingTarget::passings() const
{
    QList<Passing> out;
    for (const Entry &e : entries)
        if (e.kind == PassingEvent)
            out.append(e.passing);
    return out;
}

QList<Status> RecordingTarget::statuses() const
{
    QList<Status> out;
    for (const Entry &e : entries)
        if (e.kind == StatusEvent)
            out.append(e.status);
    return out;
}

QList<ClockTick> RecordingTarget::ticks() const
{
    QList<ClockTick> out;
    for (const Entry &e : entries)
        if (e.kind == ClockEvent)
            out.append(e.tick);
    return out;
}

bool RecordingTarget::waitFor(RecordedKind kind, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    auto have = [&] {
        int n = 0;
        for (const Entry &e : entries)
            n += e.kind == kind;
        return n >= count;
    };
    while (!have() && !deadline.hasExpired())
        QTest::qWait(5);
    return have();
}
