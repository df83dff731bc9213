#pragma once
// A decoder event target for tests: lives on the test's main thread, copies
// every event it is handed in the order they came, and lets the test wait
// for them.

#include "decoders/DecoderEvent.h"

#include <QList>
#include <QObject>

// What a recorded entry is; the order across kinds is part of what a reader
// does.
enum RecordedKind { PassingEvent, StatusEvent, ClockEvent, DebugEvent, DiscoveryEvent };

class RecordingTarget : public QObject, public DecoderEventTarget {
    Q_OBJECT
public:
    struct Entry {
        RecordedKind kind;
        Passing passing;
        Status status;
        ClockTick tick;
        TDatiDecoderDBG debug;
        DiscoveryList discovery;
    };

    void OnPassing(const Passing &passing) override { entries.append({.kind = PassingEvent, .passing = passing}); }
    void OnStatus(const Status &status) override { entries.append({.kind = StatusEvent, .status = status}); }
    void OnClockTick(const ClockTick &tick) override { entries.append({.kind = ClockEvent, .tick = tick}); }
    void OnDebugDump(const TDatiDecoderDBG &debug) override { entries.append({.kind = DebugEvent, .debug = debug}); }
    void OnDiscovery(const DiscoveryList &lines) override
    {
        entries.append({.kind = DiscoveryEvent, .discovery = lines});
    }
    QObject *DecoderContext() override { return this; }

    QList<Passing> passings() const;
    QList<Status> statuses() const;
    QList<ClockTick> ticks() const;
    // Processes events until `count` events of `kind` have arrived or the
    // timeout passes; true when they arrived.
    bool waitFor(RecordedKind kind, int count, int timeoutMs = 5000);
    void clear() { entries.clear(); }

    QList<Entry> entries;
};
