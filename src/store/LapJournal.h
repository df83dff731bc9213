#pragma once
// Where a passing's writes go (its lap row and resume point, or its race
// crossing): the tables, or, on a station whose database server cannot be
// reached, the spool, until the server is back and the spool has given it
// every write it kept, in order. Each kept lap row carries a key of its
// own, and a crossing is found by its racer and lap, so a replay cut short
// (the server lost again, the station ended) and done again stores each once.
//
// While the spool holds writes, new ones go behind them, so the tables take
// them in the order they came; while the server is known lost they go there
// without asking it, so no passing waits for it.

#include "store/LapSpool.h"
#include "store/ResumeStore.h"

#include <functional>
#include <memory>

class LapJournal {
public:
    LapJournal();
    ~LapJournal();

    void Attach(StoreEngine *server, LapStore *laps, ResumeStore *resume, RaceStore *races);
    // A station that writes laps to a server keeps a spool; without one
    // every passing goes to the table or fails. False with the reason
    // when the file cannot be opened.
    bool OpenSpool(const QString &path, QString *error);
    bool HasSpool() const { return spool_ != nullptr; }

    // Stores the passing's writes together: true when the table took them,
    // false when the spool keeps them. A new row gets its key; the row then
    // carries its idx on the table (0 while it is only in the spool).
    // Raises StoreError when neither can take them.
    bool Store(PassingWrites &writes);
    // A counted race crossing (RaceStore::SaveCrossing), a lap too short to
    // count, and the race tables emptied at a race's start, the same way.
    bool StoreCrossing(const RaceRow &row);
    bool StoreCutLap(int32_t transp, std::optional<int32_t> lap);
    bool ResetRace();

    // Gives the table up to `limit` of the oldest kept passings, each in a
    // transaction of its own and removed from the spool once committed;
    // stops at the first the server does not take. Returns how many went.
    int Replay(int limit);
    // Passings the spool keeps.
    int Waiting() const { return spool_ ? spool_->Count() : 0; }

    // The table's resume points, with the newer ones of kept passings.
    QList<codec::ResumePoint> ResumePoints();
    // The table's lap numbers, with the higher ones of kept passings.
    QList<LapTotal> LapTotals();
    // A pit row of that kind for the transponder in the 5000 ms before now,
    // where the passings go now.
    bool RecentPit(int32_t transp, int tipo, const QDateTime &now);

    // Called each time Waiting() changes.
    void SetWaitingListener(std::function<void(int waiting)> listener) { waitingListener_ = std::move(listener); }
    // Called for each kept lap row the table took, with its idx there.
    void SetReplayedListener(std::function<void(const LapRow &row)> listener) { replayedListener_ = std::move(listener); }

private:
    // Every call raises StoreError("no database") before the database opened.
    void RequireDatabase() const;
    bool Spooling() const;
    // toTables when the server may be asked, else (or when it turns out
    // lost) keep; true when the tables took it.
    bool Route(const std::function<void()> &toTables, const std::function<void()> &keep);
    // On the tables in one transaction; raises StoreError.
    void WriteToTable(PassingWrites &writes);
    void WriteCrossing(const RaceRow &row);
    void TellWaiting();

    StoreEngine *server_ = nullptr;
    LapStore *laps_ = nullptr;
    ResumeStore *resume_ = nullptr;
    RaceStore *races_ = nullptr;
    std::unique_ptr<LapSpool> spool_;
    int64_t refusedSeq_ = 0; // the kept passing the server last refused, told once
    std::function<void(int)> waitingListener_;
    std::function<void(const LapRow &)> replayedListener_;
};
