#pragma once
// A correction of the laps, kept beside the passings (table correzioniFree):
// a missed crossing put in (a double lap split at a time, or in the middle),
// a false crossing taken out (two laps merged into one), or a crossing given
// to another transponder. A passing's own row keeps its time and
// transponder: the laps are computed again from the passings with the
// corrections in force, and a correction undone simply stops being in force.

#include "store/LapStore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct LapCorrection {
    enum Kind : int16_t { SplitLap = 1, MergeLaps = 2, MoveCrossing = 3 };

    QString key; // a UUID's text: the correction is stored once however often it is written
    Kind kind = SplitLap;
    int32_t lapIdx = 0;  // the lap row acted on: the double lap, the false crossing, the crossing moved
    // Whose laps: a transponder's number, or minus a kart's where the track
    // names karts (a kart's laps go on across the transponders it carried).
    int32_t transp = 0;
    int32_t lapNo = 0;   // its lap number and time when the correction was made
    std::optional<int32_t> lapTime;
    std::optional<int32_t> splitAt; // split: the first part's time; none: the middle
    int32_t toTransp = 0;           // move: whose laps get the crossing, as transp
    // Where the crossing put in lies on the transponder's time line (ms;
    // split and move), fixed when the correction is first stored.
    std::optional<int64_t> crossingMs;
    // Where the crossing acted on lay on that time line (the end of the
    // double lap, the false crossing, the crossing moved): the race finds its
    // own crossing by it.
    std::optional<int64_t> lapAtMs;
    QDateTime made;
    QString station; // the station that made it
    QDateTime undone; // invalid while it is in force
    QString undoneBy;

    bool InForce() const { return !undone.isValid(); }
    // Whose laps a lap row is, as transp.
    static int32_t RunnerOf(const LapRow &row) { return row.kart > 0 ? -row.kart : row.transp; }
    // Whose laps it changes.
    QList<int32_t> Transponders() const;

    QJsonObject ToJson() const;
    static LapCorrection FromJson(const QJsonObject &o);
};

// What a correction (or its undo) changed once the tables have it.
struct CorrectionOutcome {
    struct Transponder {
        int32_t transp = 0;
        int32_t lapCount = 0; // its highest lap number now; -1: not known (nothing was written)
        // How far its last crossing moved (ms; negative: to an earlier
        // one): the lap under way is timed from the new one.
        int64_t lastCrossingShiftMs = 0;
    };
    QList<Transponder> transponders;
    QList<LapRow> rows;        // lap rows changed or put in, as the table has them now
    QList<int32_t> removedIdx; // rows of undone corrections taken out
};
