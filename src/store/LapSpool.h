#pragma once
// The spool: an SQLite file of its own in the station's data folder, where a
// station on a database server keeps its passings (and its race crossings
// and resets) while the server cannot be reached. Like the embedded store it runs a write-ahead log with a full
// sync at each commit, one passing per commit, so what it took survives a
// crash. Passings leave it oldest first, once the server has them.
// Every call raises StoreError.

#include "codec/ResumePoint.h"
#include "store/LapStore.h"
#include "store/RaceStore.h"

#include <memory>
#include <optional>

class StoreEngine;

// What one passing leaves in the store, written together: a lap row (new
// with idx 0, or the table's row of the lap under way, completed) and the
// point its decoder resumes from.
struct PassingWrites {
    std::optional<LapRow> row;
    std::optional<codec::ResumePoint> resume;
};

struct SpooledPassing {
    enum Kind { Passing, RaceCrossing, RaceReset, RaceCutLap };
    int64_t seq = 0; // order of arrival
    Kind kind = Passing;
    PassingWrites writes; // of a Passing
    RaceRow crossing;     // of a RaceCrossing: the racer's row, its lap in transp, nGiro, tempo;
                          // of a RaceCutLap: transp and tempo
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
    void AppendCutLap(int32_t transp, std::optional<int32_t> lap);
    std::optional<SpooledPassing> Oldest();
    void Remove(int64_t seq);
    int Count() const { return count_; }

    // Per decoder and point, the resume point of the newest passing kept.
    QList<codec::ResumePoint> ResumePoints();
    // The highest lap number of each transponder kept.
    QList<LapTotal> LapTotals();
    // A pit row of that kind kept for the transponder in the 5000 ms before now.
    bool RecentPit(int32_t transp, int tipo, const QDateTime &now);

private:
    void Insert(SpooledPassing::Kind kind, const LapRow &row, const std::optional<codec::ResumePoint> &resume,
                std::optional<int32_t> tTotale, std::optional<int32_t> best);

    std::unique_ptr<StoreEngine> engine_;
    LapStore rows_; // the lap queries, on the spool's table
    int count_ = 0;
};
