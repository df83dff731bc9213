#pragma once
// Recorded P3 traffic and the passings expected from it: hex captures (one
// frame per line, as on the wire) and CSV files of passings, as kept in
// tests/fixtures/p3 and written by the P3 simulator's --log.

#include "decoders/DecoderEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct ExpectedPassing {
    uint32_t passingNo = 0;
    int32_t transponder = 0;
    uint64_t decoderTimeUs = 0;
    int32_t hits = 0;
    int32_t strength = 0;
    int32_t flags = 0;
    QString eventTime; // empty where the file has no such column
};

// The passings of a CSV file whose first line that is no '#' comment names
// the columns: passingNo, transponder, decoderTimeUs, hits, strength, flags
// and, optionally, eventTime.
QList<ExpectedPassing> ReadExpectedPassings(const QString &path);
QList<QByteArray> ReadHexFrames(const QString &path);

// "H:MM:SS.mmm", hours not reduced.
QString EventTimeText(int64_t ms);
inline QString EventTimeText(const Passing &e) { return EventTimeText(e.timeMs); }
// A passing's time on the decoder's clock after the decoder time
// referenceUs (a whole millisecond), as the fixtures write it.
inline QString EventTimeAfter(const Passing &e, int64_t referenceUs) { return EventTimeText(e.timeMs - referenceUs / 1000); }
