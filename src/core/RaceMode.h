#pragma once
// A timed race beside free practice: every runner (a transponder, or a kart
// whichever transponder it carries) that crosses the finish line after the
// start is a racer. The race ends after a number of
// minutes or when the leader has done a number of laps; each racer then
// finishes at his next crossing, and the race is over when all have.
// Standings go to the race tables as they change.

#include "core/Runner.h"
#include "core/StationClock.h"
#include "core/TimingState.h"
#include "decoders/DecoderEvent.h"
#include "decoders/DecoderTypes.h"
#include "store/DataBase.h"

#include <QObject>

class RaceMode : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Running, Ending };

    RaceMode(TDataB &db, TimingState &state, const StationClock &clock, QObject *parent = nullptr);

    // Clears the race state and empties the race tables (not on a client
    // station, which shares the master's tables).
    void ResetRace();
    // At the station's start: the results of a race nobody printed stay
    // (also of one the end of the last run cut short), and autostart waits
    // for their print; otherwise the race tables are emptied.
    void ResumeAtStart();
    // Resets and runs; the crossings count once the clock has been started.
    void Start();
    // The race ends; its results are kept until printed or until the
    // operator starts the next race (autostart does not wipe them).
    void Stop();
    void ResultsPrinted();
    // The race clock starts at startTime on the finish-line reader's session
    // clock (the start marker's time, or 1 ms before an autostarting passing).
    void StartClock(int64_t startTime, uint32_t startTick);

    // True when every racer has finished. Only finish crossings count; a
    // crossing under the minimum lap time is cut and not counted, one timed
    // before the race start is none. A crossing the store refuses raises
    // StoreError and changes nothing.
    bool ProcessRacePassing(const Passing &passing, int minutes, int laps);

    State RaceState() const;
    // Race time on the PC clock for the display; 0 until the clock started.
    uint32_t ElapsedMs() const;
    // The automatic close is due: closeAfterSeconds (> 0) without a race
    // passing, and when onlyWhenEnding, the limit has been reached.
    bool AutoCloseDue(int closeAfterSeconds, bool onlyWhenEnding) const;

    bool raceRunning = false;
    bool raceEnding = false;
    bool raceClockStarted = false;
    int64_t raceStartTime = 0; // ms on the finish-line reader's session clock
    uint32_t raceStartTick = 0;
    int32_t leaderLaps = 0;
    uint32_t lastRacePassingTick = 0;
    // A finished race whose results nobody printed yet.
    bool resultsKept = false;

signals:
    // The race tables could not be emptied; the race goes on regardless.
    void resetFailed(const QString &why);
    // The store refused a racer's crossing; the race goes on without it.
    void crossingNotStored(const QString &why);
    // garafree changed.
    void standingsChanged();
    // The race started, stopped or its clock began.
    void phaseChanged();

private:
    // Kept with the race tables: whether they hold results not printed yet.
    void KeepUnprinted(bool unprinted);
    void SaveCutLap(const Runner &runner, int32_t lap);

    TDataB &db;
    TimingState &state;
    StationClock clock;
};
