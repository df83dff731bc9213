#pragma once
// A timed race beside free practice: every runner (a transponder, or a kart
// whichever transponder it carries, Runner.h) that crosses the finish line
// after the start is a racer. The race ends after a number of minutes or when the leader has done a number of laps; each racer then
// finishes at his next crossing (the flag), and the race is over when all
// have. Run to the clock instead, it is over for everyone when time is up.
//
// Every finish crossing of the race is kept as it came, and so is every
// penalty; the standings are one function of those two. The live path
// applies it one crossing at a time, Rebuild() to all of them again (after
// a correction, a penalty, a kart swap), with the same result.
// Standings go to the race tables as they change.

#include "core/Runner.h"
#include "core/StationClock.h"
#include "core/TimingState.h"
#include "decoders/DecoderEvent.h"
#include "decoders/DecoderTypes.h"
#include "store/DataBase.h"

#include <QObject>

#include <functional>
#include <vector>

enum class RaceFinish {
    Flag,   // the limit reached, each racer finishes at his next crossing
    AtTime, // when time is up the race is over: later crossings do not count
};

// The race page's values at the moment of the passing.
struct RaceControls {
    int minutes = 5; // 0: no time limit
    int laps = 0;    // 0: no lap limit
    bool autostart = false;
    RaceFinish finish = RaceFinish::Flag;
};

// A lap the checks marked: left out of the best laps, listed for review.
struct LapCheck {
    enum Why { UnderMinimum, OverMaximum };
    int32_t racer = 0; // Runner::Key
    int32_t nGiro = 0; // the lap it closed; an uncounted lap: the racer's laps so far
    int32_t lapMs = 0;
    Why why = UnderMinimum;
    bool operator==(const LapCheck &) const = default;
};

class RaceMode : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Running, Ending };
    // Run to the clock, a race is closed this long after time is up when
    // no crossing has closed it.
    static constexpr uint32_t TimeUpGraceMs = 2000;

    RaceMode(TDataB &db, TimingState &state, const StationClock &clock, QObject *parent = nullptr);

    // Who races a crossing: the runner its transponder timed at its PC time
    // (RunnerOf), so a kart whose transponder was swapped keeps his laps
    // together. A change of the kart map is applied by Rebuild().
    Runner RunnerOfCrossing(const RaceCrossing &crossing) const;
    // The race's crossings as corrected (a crossing split, merged, moved to
    // another transponder), applied to those kept, in order, before each
    // Rebuild(); none by default. Corrections never change what is kept.
    std::function<void(std::vector<RaceCrossing> &)> corrections;

    // Clears the race state and empties the race tables (not on a client
    // station, which shares the master's tables).
    void ResetRace();
    // At the station's start: the results of a race nobody printed stay
    // (also of one the end of the last run cut short), with its crossings
    // and penalties, and autostart waits for their print; otherwise the
    // race tables are emptied.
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
    bool ProcessRacePassing(const Passing &passing, const RaceControls &controls);
    // The standings computed again from the kept crossings (through
    // corrections and RunnerOfCrossing) and the penalties, with the limits of the
    // last crossing, and written to the race tables in place of theirs.
    // Raises StoreError when the writer cannot take them; nothing changes.
    void Rebuild();

    // A penalty for a racer (Runner::Key, with a reason); its key is given here. Raises
    // StoreError when the writer cannot take it; nothing changes then.
    RacePenalty AddPenalty(int32_t racer, RacePenalty::Kind kind, int32_t value, const QString &reason);
    // Taken back; it stays listed as removed. False for an unknown key.
    bool RemovePenalty(const QString &key);
    const QList<RacePenalty> &Penalties() const { return penalties_; }
    // The penalties of a racer in force, as the standings show them.
    QString PenaltyText(int32_t racer) const;
    static QString PenaltyText(const RacePenalty &penalty);
    const std::vector<RaceCrossing> &Crossings() const { return crossings_; }
    const QList<LapCheck> &LapChecks() const { return checks_; }

    State RaceState() const;
    // Race time on the PC clock for the display; 0 until the clock started.
    uint32_t ElapsedMs() const;
    // The automatic close is due: closeAfterSeconds (> 0) without a race
    // passing, and when onlyWhenEnding, the limit has been reached; or, in
    // a race run to the clock, time is up.
    bool AutoCloseDue(int closeAfterSeconds, bool onlyWhenEnding) const;
    // Racers who have taken the flag, of all racers.
    int FinishedRacers() const;

    bool raceRunning = false;
    bool raceEnding = false;
    bool raceClockStarted = false;
    int64_t raceStartTime = 0; // ms on the finish-line reader's session clock
    uint32_t raceStartTick = 0;
    int32_t leaderLaps = 0;
    uint32_t lastRacePassingTick = 0;
    // A finished race whose results nobody printed yet.
    bool resultsKept = false;
    // The limits the race is run to (those of its last crossing).
    RaceControls controls;

signals:
    // The race tables could not be emptied; the race goes on regardless.
    void resetFailed(const QString &why);
    // The store refused a racer's crossing; the race goes on without it.
    void crossingNotStored(const QString &why);
    // garafree changed.
    void standingsChanged();
    // The race started, stopped or its clock began.
    void phaseChanged();
    // A penalty was given or taken back.
    void penaltiesChanged();

private:
    // What one crossing does to the racers (table, leader, limit, checks);
    // the row to write when it counts, nothing when it is cut or ignored.
    struct Step;
    Step Apply(const RaceCrossing &crossing, const Runner &racer, const RaceControls &limits, const RaceTable &table,
               bool ending) const;
    // The race as the crossings so far left it.
    struct Standing {
        RaceTable table;
        int32_t leader = 0;
        bool ending = false;
        QList<LapCheck> checks;
    };
    void Commit(const Step &step, const Runner &racer, Standing &standing) const;
    RaceRow RowOf(const RaceCrossing &crossing, const Runner &racer, const Step &step) const;
    bool AllFinished() const;
    void RebuildAfterPenalty();
    // The racer's row with his penalties in force.
    RaceRow Penalised(RaceRow row) const;
    // Kept with the race tables: whether they hold results not printed yet.
    void KeepUnprinted(bool unprinted);

    TDataB &db;
    TimingState &state;
    StationClock clock;
    std::vector<RaceCrossing> crossings_;
    QList<RacePenalty> penalties_;
    QList<LapCheck> checks_;
};
