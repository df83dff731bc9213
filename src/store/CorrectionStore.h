#pragma once
// The corrections table (correzioniFree, or correzioniFree<istanza> on a
// foreign server) and what a correction does to the lap table. A correction
// and the laps it changes are written in the caller's transaction, so they
// stand or fall together; written again (a replay after a crash) it finds
// itself by its key and changes nothing more. Every call raises StoreError;
// a correction that no longer fits the laps (its lap gone, a split time
// outside the lap) is refused with the reason.

#include "store/CorrectedLaps.h"
#include "store/StoreTable.h"

class LapStore;

class CorrectionStore : public StoreTable {
public:
    // Every correction, in force or undone, oldest first.
    QList<LapCorrection> Corrections();
    std::optional<LapCorrection> Find(const QString &key);

    // Stores the correction (its lap number, time and the crossing put in
    // fixed from the laps as they are: the correction comes back so) and
    // computes again the laps of the transponders it concerns.
    CorrectionOutcome Make(LapCorrection &correction, LapStore &laps);
    // The correction of undo's key stops being in force from undo.undone,
    // undone by undo.undoneBy; undo comes back as the correction stored.
    CorrectionOutcome Undo(LapCorrection &undo, LapStore &laps);

    // The runner's laps computed again from its rows, after a passing
    // timed while a correction of its laps was on its way.
    CorrectionOutcome Recompute(int32_t runner, LapStore &laps);

    // The laps of one runner (LapCorrection::transp) as its passings and
    // corrections give them.
    CorrectedLaps LapsOf(int32_t runner);

private:
    QList<LapCorrection> Concerning(int32_t runner);
    QList<TimedLapRow> RowsOf(int32_t runner);
    // Writes the laps of each transponder computed again; before: their
    // laps as they stood.
    CorrectionOutcome Write(const QList<std::pair<int32_t, CorrectedLaps>> &before, LapStore &laps);
};
