#pragma once
// The road of one passing, while its reader waits: race start (marker or
// autostart), free-practice lap, race crossing. The core keeps the timing
// state; what happened goes out as values (signals of freeLaps and race,
// and the outcome) for whoever shows or feeds it.

#include "core/FreeLaps.h"
#include "core/RaceMode.h"
#include "core/TimingState.h"

// What the passing did to the race, for the window to show.
struct PassingOutcome {
    bool raceStarted = false;  // autostart
    bool clockStarted = false; // marker or autostart: the race clock runs from now
    bool raceFinished = false; // every racer has finished
    bool raceActivity = false; // a passing during the race; the automatic close waits again
};

class TimingCore {
public:
    TimingCore(TDataB &db, const StationClock &clock = {});
    TimingCore(const TimingCore &) = delete;
    TimingCore &operator=(const TimingCore &) = delete;

    PassingOutcome OnPassing(const Passing &passing, const RaceControls &controls);

    // The lap counters from the lap table: -1 rebuilds the table of
    // transponders (with each one's last finish on a decoder clock that
    // outlives a restart), 0 refreshes every known transponder's count, any other
    // number clears that transponder's count (its laps were deleted).
    void RefreshLapCounts(int32_t transp);
    // The same from the table's totals read elsewhere (the store's queries
    // thread), with the spool's taken in by LapJournal::WithKept.
    void TakeLapCounts(int32_t transp, const QList<LapTotal> &totals);
    // The day's best lap of each category, from today's counted laps (the
    // ones a lap could take a record with as it came).
    void LoadDayRecords();
    // The same from Q_loadRecord's rows read elsewhere.
    void TakeDayRecords(const QList<LapRow> &rows);
    // A correction of some runners' laps is on its way to the store.
    void CorrectionUnderWay(const QList<int32_t> &runners);
    // The store has it (or refused it, or computed a runner's laps again
    // with a passing timed meanwhile): the lap counters are the corrected
    // ones, and the lap under way is timed from the last crossing as
    // corrected, unless a passing came meanwhile: that one stays its start.
    void FollowCorrection(const CorrectionOutcome &outcome);
    QList<TDatiRecord> DayRecordsNow() { return *state.dayRecords.Lock(); }

    TimingState state;
    FreeLaps freeLaps;
    RaceMode race;

private:
    TDataB &db;
    StationClock clock;
};

Q_DECLARE_METATYPE(PassingOutcome)
