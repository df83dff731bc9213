#include "support/RecordingTarget.h"

#include <QDeadlineTimer>
#include <QTest>

namespace {

template <typename Value>
QList<Value> Of(const QList<RecordingTarget::Entry> &entries, RecordedKind kind, Value RecordingTarget::Entry::*field)
{
    QList<Value> out;
    for (const RecordingTarget::Entry &e : entries)
        if (e.kind == kind)
            out.append(e.*field);
    return out;
}

} // namespace

QList<Passing> RecordingTarget::passings() const { return Of(entries, PassingEvent, &Entry::passing); }
QList<Status> RecordingTarget::statuses() const { return Of(entries, StatusEvent, &Entry::status); }
QList<ClockTick> RecordingTarget::ticks() const { return Of(entries, ClockEvent, &Entry::tick); }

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
