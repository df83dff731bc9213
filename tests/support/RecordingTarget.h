#pragma once
// A decoder event target for tests: lives on the test's main thread, copies
// every event it is handed, and lets the test wait for them.

#include "decoders/DecoderEvent.h"

#include <QList>
#include <QObject>

class RecordingTarget : public QObject, public DecoderEventTarget {
    Q_OBJECT
public:
    struct Entry {
        int kind;
        DecoderEvent event;       // kinds 0..2
        TDatiDecoderDBG debug;    // kind 3
        DiscoveryList discovery;  // kind 4
    };

    void OnDecoderMessage(int kind, const void *record) override;
    QObject *DecoderContext() override { return this; }

    QList<DecoderEvent> of(int kind) const;
    QList<DecoderEvent> passings() const { return of(PassingEvent); }
    // Processes events until `count` events of `kind` have arrived or the
    // timeout passes; true when they arrived.
    bool waitFor(int kind, int count, int timeoutMs = 5000);
    void clear() { entries.clear(); }

    QList<Entry> entries;
};
