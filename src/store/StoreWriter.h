#pragma once
// The store writer: a thread with a database connection of its own that
// takes every passing's writes (and the race's) from a bounded queue, so the
// thread that times passings never waits for the database. The operator's
// lap corrections go the same way.
//
// Writes that arrive together go to the tables in one transaction (group
// commit); at a steady rate each is committed as it comes. While the server
// is slow or away they go to the spool instead, in one spool transaction,
// and from there back to the tables once the server answers. A write the
// database refuses (a refusal, not a lost server) is set aside in the spool
// with its reason and the others go on. Each write is told back once it is
// durable: on the tables, in the spool, or set aside.
//
// Connects and reconnects happen on this thread only.

#include "store/CorrectionStore.h"
#include "store/LapSpool.h"
#include "store/ResumeStore.h"
#include "store/SqlEngine.h"
#include "store/StationTables.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// How the writer reaches the tables: the connection of its own is opened
// (and the schema made, on a server that was away at start) on its thread.
struct WriterTarget {
    StoreEngine::Kind kind = StoreEngine::Sqlite;
    std::function<bool(StoreEngine &engine, QString *error)> open;
    StationTables tables;
    QString spoolPath; // empty: no spool, a write the tables refuse is lost
};

// What became of each write, told on the writer's thread in the order the
// writes came.
class WriterNews {
public:
    virtual ~WriterNews() = default;
    virtual void Stored(const SpooledPassing &write) = 0; // on the tables; a new row carries its idx
    virtual void Kept(const SpooledPassing &write) = 0;   // in the spool, for the tables later
    virtual void SetAside(const SpooledPassing &write, const QString &reason) = 0; // refused, kept for the operator
    virtual void Lost(const SpooledPassing &write, const QString &reason) = 0;     // neither took it
    virtual void Waiting(int waiting) = 0;                 // writes the spool keeps for the tables
    virtual void ServerAvailable(bool available) = 0;
};

class StoreWriter : public QThread {
public:
    // Writes beyond this many waiting in memory are refused at once; the
    // caller keeps the newest in the spool itself (TakeNewest). The queue
    // fills while a server that does not answer holds the writer.
    static constexpr size_t QueueLimit = 50000;
    // At most this many writes in one transaction.
    static constexpr size_t BatchLimit = 500;
    // A lost server is asked again this often (on this thread).
    static constexpr int ReconnectPauseMs = 2000;

    // firstSeq: the number of arrival of the first write pushed, above every
    // one the spool has.
    StoreWriter(WriterTarget target, WriterNews &news, int64_t firstSeq = 1);
    ~StoreWriter() override; // Finish()

    // Gives the write its number of arrival. False when the queue is full;
    // the write is then not taken.
    bool Push(SpooledPassing &write);
    // The same for writes that go together: all or none; they reach the
    // tables together, in one transaction when they are at most BatchLimit.
    bool Push(std::vector<SpooledPassing> &writes);
    // Up to count of the newest writes waiting, oldest first, taken off the
    // queue for the caller to keep in the spool; they count as told. Once
    // they are there, Spilled() puts the writer behind them.
    std::vector<SpooledPassing> TakeNewest(size_t count);
    void Spilled();
    // How long the database has held the writer in one step, 0 when idle.
    qint64 BusyMs() const;
    // Waits until every write pushed so far has been told, at most timeoutMs.
    bool Flush(int timeoutMs);
    // Writes what is queued (to the tables or the spool) and ends the thread.
    void Finish();

protected:
    void run() override;

private:
    bool Ready();
    void Write(std::vector<SpooledPassing> &batch);
    void WriteEach(std::vector<SpooledPassing> &batch);
    void Keep(std::vector<SpooledPassing> &batch);
    void SetAside(SpooledPassing &write, const QString &reason);
    void Replay();
    // On the tables, in the caller's transaction; raises StoreError.
    void Apply(SpooledPassing &write);
    // All in one transaction (group commit); raises StoreError.
    void ApplyTogether(std::vector<SpooledPassing> &writes);
    void TellWaiting();
    // The spool file took writes from another connection: counted again.
    void TakeSpilled();

    WriterTarget target_;
    WriterNews &news_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable told_;
    std::deque<SpooledPassing> queue_;
    uint64_t pushed_ = 0;
    uint64_t done_ = 0;
    int64_t nextSeq_;
    bool spilled_ = false;
    bool finishing_ = false;
    std::atomic<qint64> busySinceMs_ = 0; // 0 while idle
    QElapsedTimer clock_;

    // Used on the writer's thread only.
    std::unique_ptr<StoreEngine> engine_;
    LapStore laps_;
    ResumeStore resume_;
    RaceStore races_;
    CorrectionStore corrections_;
    std::unique_ptr<LapSpool> spool_;
    bool opened_ = false;
    bool available_ = true;
    QElapsedTimer lastTry_;
    int waitingTold_ = -1;
};
