#pragma once
// Where a passing's writes go (its lap row and resume point, or its race
// crossing): handed to the store writer, which gives them to the tables on
// a thread and a connection of its own, or, while the database server is
// slow or away, to the spool until the server is back. The thread that times
// passings never waits for either. Each kept lap row carries a key of its
// own, and a crossing is found by its racer and lap, so a replay cut short
// (the server lost again, the station ended) and done again stores each once.
//
// What became of each write comes back as signals on this object's thread:
// a row the table has (with its idx), a write refused or lost, the number of
// writes the spool keeps.

#include "store/LapSpool.h"
#include "store/ResumeStore.h"
#include "store/StoreWriter.h"

#include <QHash>
#include <QObject>

#include <atomic>
#include <memory>

class LapJournal : public QObject, public WriterNews {
    Q_OBJECT
public:
    LapJournal();
    ~LapJournal() override;

    // The tables this thread reads (resume points, lap numbers) and where
    // the writer writes; starts the writer.
    void Attach(StoreEngine *reader, LapStore *laps, ResumeStore *resume, WriterTarget target);
    // A station that writes laps to a server keeps a spool; without one a
    // write the tables cannot take is lost. The writer starts again with it.
    // False with the reason when the file cannot be opened.
    bool OpenSpool(const QString &path, QString *error);
    bool HasSpool() const { return spool_ != nullptr; }

    // Hands the passing's writes to the writer; a new row gets its key here
    // (the row of a lap under way is completed by it). Raises StoreError
    // when the writer cannot take them (no database, the queue full).
    void Store(PassingWrites &writes);
    // A counted race crossing (RaceStore::SaveCrossing), a lap too short to
    // count, and the race tables emptied at a race's start, the same way.
    // Each with the crossing kept for the race, together: a counted one
    // (the racer's row and the lap it closed), a cut one, one that counts
    // for nothing now.
    void StoreCrossing(const RaceCrossing &seen, const RaceRow &row, const RaceLapRow &lap);
    void StoreCutLap(const RaceCrossing &seen, int32_t transp, int32_t kart, std::optional<int32_t> lap);
    void StoreSeen(const RaceCrossing &seen);
    void ResetRace();
    // The standings computed again: the racers' rows and laps replace the
    // tables' together.
    void StoreStandings(const QList<RaceRow> &rows, const QList<RaceLapRow> &laps);
    // A penalty given (with a key of its own, given here when it has none)
    // or taken back.
    void StorePenalty(RacePenalty &penalty);
    void StorePenaltyRemoved(const QString &key);
    // A correction of the laps, and its undo (the correction's key, undone
    // and undoneBy), the same way: the laps it changes are computed again in
    // the transaction that stores it.
    void StoreCorrection(const LapCorrection &correction);
    void UndoCorrection(const LapCorrection &undo);

    // Waits until the writer has told what became of every write handed
    // over so far, and delivers that news here; false after timeoutMs.
    bool WaitWritten(int timeoutMs = 30000);
    // Every write handed over so far is in the tables (or the spool); never
    // waits.
    bool AllWritten() const;
    // Writes what is queued and stops the writer.
    void Close();

    // Passings the spool keeps for the tables.
    int Waiting() const { return waiting_; }
    // False while the writer cannot reach the database server.
    bool ServerAvailable() const { return serverAvailable_; }
    // How long the database has held the writer in one step (a server that
    // does not answer holds it without an error), 0 when it is free.
    qint64 HeldMs() const { return writer_ ? writer_->BusyMs() : 0; }

    // The table's resume points, with the newer ones of kept passings; the
    // kept ones alone while the server is away.
    QList<codec::ResumePoint> ResumePoints();
    // The table's lap numbers, with the higher ones of kept passings.
    QList<LapTotal> LapTotals();
    // Lap numbers read from the table elsewhere, with those of kept passings.
    QList<LapTotal> WithKept(const QList<LapTotal> &table);
    // Waits a bounded time for the writes handed over so far (from any
    // thread): a read that follows sees them. False when it gave up.
    bool FlushWriter() const;
    // A pit row of that kind for the transponder in the 5000 ms before now,
    // among those this station wrote.
    bool RecentPit(int32_t transp, int tipo, const QDateTime &now) const;

signals:
    // A lap row the table took, with its idx there.
    void rowWritten(const LapRow &row);
    // The race tables took a crossing, a cut lap or a reset.
    void raceWritten();
    // A passing's or a crossing's writes were refused (set aside in the
    // spool for the operator) or lost; the others go on.
    void passingNotStored(const QString &why);
    void crossingNotStored(const QString &why);
    void raceResetNotStored(const QString &why);
    // The tables took a correction or its undo; what it changed.
    void correctionWritten(const LapCorrection &correction, const CorrectionOutcome &outcome);
    void correctionNotStored(const LapCorrection &correction, const QString &why);
    // A passing's runner had its laps computed again with it (PassingWrites::recompute).
    void lapsRecomputed(const CorrectionOutcome &outcome);
    void waitingChanged(int waiting);
    void serverAvailabilityChanged(bool available);

private:
    // WriterNews, on the writer's thread.
    void Stored(const SpooledPassing &write) override;
    void Kept(const SpooledPassing &write) override;
    void SetAside(const SpooledPassing &write, const QString &reason) override;
    void Lost(const SpooledPassing &write, const QString &reason) override;
    void Waiting(int waiting) override;
    void ServerAvailable(bool available) override;

    void Push(SpooledPassing write);
    void Push(std::vector<SpooledPassing> writes);
    void StartWriter();
    void NotStored(const SpooledPassing &write, const QString &why);

    static constexpr int FlushBeforeReadMs = 2000;

    StoreEngine *reader_ = nullptr;
    LapStore *laps_ = nullptr;
    ResumeStore *resume_ = nullptr;
    WriterTarget target_;
    std::unique_ptr<StoreWriter> writer_;
    std::unique_ptr<LapSpool> spool_; // read here; the writer has its own connection
    std::atomic<int> waiting_ = 0;
    bool spilledBefore_ = false; // said once in the log
    std::atomic<bool> serverAvailable_ = true;
    QHash<std::pair<int32_t, int>, QDateTime> lastPit_; // (transp, tipo) -> row time
};
