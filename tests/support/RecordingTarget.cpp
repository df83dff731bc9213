/*
 * Stores a copy of each decoder message and answers questions by scanning the list. waitFor polls
 * with qWait, which runs the event loop, so messages queued for this thread can arrive during the
 * wait.
 */
#include "support/RecordingTarget.h"

#include <QDeadlineTimer>
#include <QTest>

void RecordingTarget::OnDecoderMessage(int kind, const void *record)
{
    Entry e{kind, {}, {}, {}};
    // The kind tells what record points to, so the cast has to match it; the other fields of the
    // entry stay empty.
    if (kind <= ClockEvent)
        e.event = *static_cast<const DecoderEvent *>(record);
    else if (kind == DebugEvent)
        e.debug = *static_cast<const TDatiDecoderDBG *>(record);
    else if (kind == DiscoveryEvent)
        e.discovery = *static_cast<const DiscoveryList *>(record);
    entries.append(e);
}

QList<DecoderEvent> RecordingTarget::of(int kind) const
{
    QList<DecoderEvent> out;
    for (const Entry &e : entries)
        if (e.kind == kind)
            out.append(e.event);
    return out;
}

bool RecordingTarget::waitFor(int kind, int count, int timeoutMs)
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
