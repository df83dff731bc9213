#pragma once
// The laps of one runner (a transponder, or a kart across the transponders
// it carried) computed again from its passings with the
// corrections in force. Pure: rows and corrections in, the rows to change out.
//
// Each passing's row remembers the lap it was timed with (tempoPass,
// nGiroPass, kept once a correction first changes it). A run's crossings lie
// on a time line that starts at the PC time of its first row and moves on by
// the lap times the decoder measured, so the laps inside a run come out to
// the millisecond; only where two transponders' crossings meet (a crossing
// moved) does the PC clock place one among the other's.

#include "store/LapCorrection.h"

#include <optional>

// A row of the lap table with the lap it was first timed with.
struct TimedLapRow {
    LapRow row;
    std::optional<int32_t> tempoPass; // none: tempo is still the first
    std::optional<int32_t> nGiroPass;
    int32_t FirstTempo() const { return tempoPass ? *tempoPass : row.tempo.value_or(0); }
    int32_t FirstLapNo() const { return nGiroPass ? *nGiroPass : row.nGiro; }
};

// One crossing of the transponder as the corrections leave it.
struct CorrectedCrossing {
    int32_t idx = 0; // its row; 0 for one not yet put in
    QString key;     // of the correction that put it in; empty for a passing
    int64_t atMs = 0;
    int32_t tempo = 0; // 0: a run starts here
    int32_t nGiro = 0;
    bool removed = false;
};

struct CorrectedLaps {
    QList<CorrectedCrossing> crossings; // in time order
    QList<LapRow> changed;              // passings' rows whose lap time or number are to change
    QList<LapRow> changedPutIn;         // the same of rows corrections put in
    QList<LapRow> added;                // rows of crossings put in, not in the table yet
    QList<int32_t> dropped;             // rows of crossings whose correction was undone

    const CorrectedCrossing *Find(int32_t idx) const;
    // The latest crossing not removed; none without any.
    std::optional<int64_t> LastCrossingMs() const;
    int32_t LapCount() const;
};

// runner: as LapCorrection::transp; rows: every row of the runner (its
// passings and pit rows, and the rows corrections put in); corrections:
// every correction, in force or undone, in the order made.
CorrectedLaps CorrectLaps(int32_t runner, const QList<TimedLapRow> &rows, const QList<LapCorrection> &corrections);
