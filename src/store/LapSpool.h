#pragma once
// The spool: an SQLite file of its own in the station's data folder, where a
// station on a database server keeps its passings (and its race crossings
// and resets) while the server cannot be reached, and the writes the server
// refused, set aside with the reason. Like the embedded store it runs a
// write-ahead log with a full sync at each commit, so what it took survives
// a crash. Passings leave it oldest first, once the server has them.
// Every call raises StoreError.

#include "codec/ResumePoint.h"
#include "store/LapCorrection.h"
#include "store/LapStore.h"
#include "store/RaceStore.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

class StoreEngine;

// What one passing leaves in the store, written together: a lap row (new
// with idx 0, or the table's row of the lap under way, completed) and the
// point its decoder resumes from.
struct PassingWrites {
    std::optional<LapRow> row;
    std::optional<codec::ResumePoint> resume;
    // The row's runner has a correction on its way: its laps are computed
    // again once the row is stored.
    bool recompute = false;
};

struct SpooledPassing {
    // The numbers are kept in the spool file: new kinds go at the end.
    enum Kind {
        Passing,
        RaceCrossing,
        RaceReset,       // the race tables emptied, its crossings and penalties too
        RaceCutLap,
        RaceSeen,        // a finish crossing kept for the race
        RaceStanding,    // a racer's row computed again
        RaceLap,         // a lap computed again
        StandingsReset,  // the standings and laps emptied, to be written again
        PenaltyGiven,
        PenaltyRemoved,
        Correction,      // a correction of the laps
        CorrectionUndo,  // and its undo
    };
    int64_t seq = 0; // order of arrival; 0: the spool numbers it
    Kind kind = Passing;
    PassingWrites writes; // of a Passing
    RaceRow crossing;     // of a RaceCrossing: the racer's row, its lap in transp, lapNo, tempo;
                          // of a RaceCutLap: transp and tempo; of a RaceStanding: the row;
                          // of a RaceLap: transp, nGiro, tempo
    // The lap a RaceCrossing closed: its row's laps are those left after a
    // penalty; -1 from a spool of an earlier version, where they are alike.
    int32_t lapNo = -1;
    ::RaceCrossing seen;  // of a RaceSeen
    RacePenalty penalty;  // of a PenaltyGiven; its key of a PenaltyRemoved
    LapCorrection correction; // of a Correction; of a CorrectionUndo its key, undone and undoneBy
    CorrectionOutcome outcome; // of either (and of a passing computed again), once the tables have it
};

class LapSpool {
public:
    LapSpool();
    ~LapSpool();

    // The file is made when missing; false with the reason on failure.
    bool Open(const QString &path, QString *error);

    // The row carries its key (LapJournal gives it one): the replay finds
    // it again by that.
    void Append(const PassingWrites &writes);
    void AppendCrossing(const RaceRow &row);
    void AppendRaceReset();
    void AppendCutLap(int32_t transp, int32_t kart, std::optional<int32_t> lap);
    // Any kind of write, in one transaction: waiting for the tables, or,
    // with a reason, set aside (kept for the operator, never replayed).
    void Keep(const std::vector<SpooledPassing> &writes, const QString &refused = {});
    // Up to limit of the oldest writes waiting, oldest first; only those
    // that came before `below`.
    std::vector<SpooledPassing> Oldest(int limit, int64_t below = std::numeric_limits<int64_t>::max());
    void Remove(const std::vector<int64_t> &seqs); // in one transaction
    // A waiting write the tables refused: set aside with the reason.
    void SetAside(int64_t seq, const QString &reason);
    int Count() const { return count_; } // writes waiting, not those set aside
    // Counted again, after another connection kept writes in the file.
    void Recount();
    // A number of arrival above every one the file has seen.
    int64_t NextSeq();
    int SetAsideCount();

    // Per decoder and point, the resume point of the newest passing kept.
    QList<codec::ResumePoint> ResumePoints();
    // The highest lap number of each transponder kept.
    QList<LapTotal> LapTotals();

private:
    // What a race write keeps besides the fields of a lap row.
    // The fields of a kept write beyond a lap row's.
    struct Extras {
        std::optional<int32_t> tTotale;
        std::optional<int32_t> best;
        std::optional<int64_t> tGara;
        QString testo;
        std::optional<int32_t> nGiroGara;
        QString correction; // a correction's JSON text
        bool recompute = false;
    };
    void Insert(int64_t seq, SpooledPassing::Kind kind, const LapRow &row, const std::optional<codec::ResumePoint> &resume,
                const Extras &extras, const QString &refused = {});
    void Insert(const SpooledPassing &write, const QString &refused);

    std::unique_ptr<StoreEngine> engine_;
    LapStore rows_; // the lap queries, on the spool's table
    int count_ = 0;
};
