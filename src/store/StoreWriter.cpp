#include "store/StoreWriter.h"

#include "store/StoreLog.h"
#include "store/StoreTransaction.h"

#include <chrono>
#include <limits>
#include <utility>

StoreWriter::StoreWriter(WriterTarget target, WriterNews &news, int64_t firstSeq)
    : target_(std::move(target)), news_(news), nextSeq_(firstSeq)
{
    setObjectName(QStringLiteral("store writer"));
    clock_.start();
}

StoreWriter::~StoreWriter()
{
    Finish();
}

bool StoreWriter::Push(SpooledPassing &write)
{
    std::vector<SpooledPassing> one{write};
    const bool taken = Push(one);
    write.seq = one.front().seq;
    return taken;
}

bool StoreWriter::Push(std::vector<SpooledPassing> &writes)
{
    {
        std::lock_guard lock(mutex_);
        for (SpooledPassing &w : writes)
            w.seq = nextSeq_++;
        if (queue_.size() + writes.size() > QueueLimit || finishing_)
            return false;
        for (const SpooledPassing &w : writes)
            queue_.push_back(w);
        pushed_ += writes.size();
    }
    wake_.notify_one();
    return true;
}

std::vector<SpooledPassing> StoreWriter::TakeNewest(size_t count)
{
    std::vector<SpooledPassing> newest;
    {
        std::lock_guard lock(mutex_);
        count = std::min(count, queue_.size());
        const auto first = queue_.end() - std::ptrdiff_t(count);
        newest.assign(std::make_move_iterator(first), std::make_move_iterator(queue_.end()));
        queue_.erase(first, queue_.end());
        done_ += count;
    }
    told_.notify_all();
    return newest;
}

void StoreWriter::Spilled()
{
    {
        std::lock_guard lock(mutex_);
        spilled_ = true;
    }
    wake_.notify_one();
}

void StoreWriter::TakeSpilled()
{
    {
        std::lock_guard lock(mutex_);
        if (!std::exchange(spilled_, false))
            return;
    }
    try {
        spool_->Recount();
    } catch (const StoreError &e) {
        qCWarning(lcStore) << "spool not counted again:" << e.what();
    }
    TellWaiting();
}

qint64 StoreWriter::BusyMs() const
{
    const qint64 since = busySinceMs_;
    return since > 0 ? clock_.elapsed() - since : 0;
}

bool StoreWriter::Flush(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    const uint64_t until = pushed_;
    return told_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done_ >= until; });
}

void StoreWriter::Finish()
{
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_one();
    // What is queued is written first; on a silent server that takes at
    // most the connection's own bounds.
    wait();
}

void StoreWriter::run()
{
    engine_ = std::make_unique<StoreEngine>(target_.kind,
                                            QStringLiteral("kestrino-writer-%1").arg(quintptr(this), 0, 16));
    laps_.Attach(engine_.get(), target_.tables);
    resume_.Attach(engine_.get(), target_.tables);
    races_.Attach(engine_.get(), target_.tables);
    corrections_.Attach(engine_.get(), target_.tables);
    engine_->SetAvailabilityListener([this](bool available) {
        available_ = available;
        news_.ServerAvailable(available);
    });
    if (!target_.spoolPath.isEmpty()) {
        auto spool = std::make_unique<LapSpool>();
        QString error;
        if (spool->Open(target_.spoolPath, &error))
            spool_ = std::move(spool);
        else
            qCWarning(lcStore) << "spool" << target_.spoolPath
                               << "not opened, passings are lost while the database server is away:" << error;
    }
    Ready();
    TellWaiting();

    for (;;) {
        std::vector<SpooledPassing> batch;
        {
            std::unique_lock lock(mutex_);
            const bool backlog = spool_ && spool_->Count() > 0;
            // With a backlog the spool is replayed between arrivals; the
            // wait is short so it drains even while no kart passes.
            wake_.wait_for(lock, std::chrono::milliseconds(backlog ? 50 : 1000),
                           [&] { return !queue_.empty() || finishing_; });
            if (queue_.empty() && finishing_)
                break;
            while (!queue_.empty() && batch.size() < BatchLimit) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        busySinceMs_ = std::max<qint64>(1, clock_.elapsed());
        if (spool_)
            TakeSpilled(); // behind what the spool took meanwhile
        if (!batch.empty())
            Write(batch);
        {
            std::lock_guard lock(mutex_);
            done_ += batch.size();
        }
        told_.notify_all();
        if (spool_)
            TakeSpilled();
        Replay();
        busySinceMs_ = 0;
    }
    spool_.reset();
    laps_.Attach(nullptr, target_.tables);
    resume_.Attach(nullptr, target_.tables);
    races_.Attach(nullptr, target_.tables);
    corrections_.Attach(nullptr, target_.tables);
    engine_.reset();
}

bool StoreWriter::Ready()
{
    if (opened_ && available_)
        return true;
    // A lost server is asked again after a pause: a connection attempt
    // to a silent one takes its whole timeout.
    if (lastTry_.isValid() && !lastTry_.hasExpired(ReconnectPauseMs))
        return false;
    lastTry_.start();
    if (!opened_) {
        QString error;
        opened_ = target_.open(*engine_, &error);
        if (!opened_) {
            qCWarning(lcStore) << "database not reached, the writes go to the spool:" << error;
            return false;
        }
        available_ = true;
        news_.ServerAvailable(true);
        return true;
    }
    return engine_->Check();
}

void StoreWriter::Apply(SpooledPassing &w)
{
    switch (w.kind) {
    case SpooledPassing::Passing: {
        int32_t idx = 0;
        if (w.writes.row)
            idx = laps_.StoreKeyedLap(*w.writes.row);
        if (w.writes.resume)
            resume_.SetResumePoint(*w.writes.resume);
        if (w.writes.row)
            w.writes.row->idx = idx;
        if (w.writes.row && w.writes.recompute)
            w.outcome = corrections_.Recompute(LapCorrection::RunnerOf(*w.writes.row), laps_);
        break;
    }
    case SpooledPassing::RaceCrossing:
        races_.SaveCrossing(w.crossing, w.lapNo < 0 ? w.crossing.nGiro : w.lapNo);
        break;
    case SpooledPassing::RaceCutLap:
        races_.SaveCutLap(w.crossing.transp, w.crossing.kart, w.crossing.tempo);
        break;
    case SpooledPassing::RaceReset:
        races_.EmptyRaceTables();
        break;
    case SpooledPassing::RaceSeen:
        races_.SaveRaceCrossing(w.seen);
        break;
    case SpooledPassing::RaceStanding:
        races_.SaveStanding(w.crossing);
        break;
    case SpooledPassing::RaceLap:
        races_.SaveRaceLap({w.crossing.transp, w.crossing.nGiro, w.crossing.tempo, w.crossing.kart});
        break;
    case SpooledPassing::StandingsReset:
        races_.EmptyStandings();
        break;
    case SpooledPassing::PenaltyGiven:
        races_.SavePenalty(w.penalty);
        break;
    case SpooledPassing::PenaltyRemoved:
        races_.RemovePenalty(w.penalty.key);
        break;
    case SpooledPassing::Correction:
        w.outcome = corrections_.Make(w.correction, laps_);
        break;
    case SpooledPassing::CorrectionUndo:
        w.outcome = corrections_.Undo(w.correction, laps_);
        break;
    }
}

void StoreWriter::ApplyTogether(std::vector<SpooledPassing> &writes)
{
    StoreTransaction transaction(engine_.get());
    for (SpooledPassing &w : writes)
        Apply(w);
    transaction.Commit();
}

void StoreWriter::Write(std::vector<SpooledPassing> &batch)
{
    // Behind what the spool keeps, so the tables take the writes in order.
    if (spool_ && (spool_->Count() > 0 || !Ready())) {
        Keep(batch);
        return;
    }
    if (!spool_ && !Ready()) {
        for (const SpooledPassing &w : batch)
            news_.Lost(w, QStringLiteral("database not reached"));
        return;
    }
    std::vector<SpooledPassing> written = batch;
    try {
        ApplyTogether(written);
    } catch (const StoreError &e) {
        if (!e.connectionLost()) {
            // One of them is refused: each alone finds which.
            WriteEach(batch);
            return;
        }
        qCWarning(lcStore) << "database server lost, the writes go to the spool:" << e.what();
        if (spool_) {
            Keep(batch);
        } else {
            for (const SpooledPassing &w : batch)
                news_.Lost(w, QString::fromUtf8(e.what()));
        }
        return;
    }
    for (const SpooledPassing &w : written)
        news_.Stored(w);
}

void StoreWriter::WriteEach(std::vector<SpooledPassing> &batch)
{
    for (size_t i = 0; i < batch.size(); ++i) {
        SpooledPassing w = batch[i];
        try {
            StoreTransaction transaction(engine_.get());
            Apply(w);
            transaction.Commit();
            news_.Stored(w);
        } catch (const StoreError &e) {
            if (e.connectionLost() && spool_) {
                std::vector<SpooledPassing> rest(batch.begin() + std::ptrdiff_t(i), batch.end());
                Keep(rest);
                return;
            }
            SetAside(batch[i], QString::fromUtf8(e.what()));
        }
    }
}

void StoreWriter::SetAside(SpooledPassing &w, const QString &reason)
{
    qCWarning(lcStore) << "the database refused a write, it is set aside:" << reason;
    if (!spool_) {
        news_.Lost(w, reason);
        return;
    }
    try {
        spool_->Keep({w}, reason);
        news_.SetAside(w, reason);
    } catch (const StoreError &e) {
        news_.Lost(w, reason + QStringLiteral("; ") + QString::fromUtf8(e.what()));
    }
}

void StoreWriter::Keep(std::vector<SpooledPassing> &batch)
{
    try {
        spool_->Keep(batch);
    } catch (const StoreError &e) {
        qCWarning(lcStore) << "the spool did not take" << batch.size() << "writes:" << e.what();
        for (const SpooledPassing &w : batch)
            news_.Lost(w, QString::fromUtf8(e.what()));
        return;
    }
    for (const SpooledPassing &w : batch)
        news_.Kept(w);
    TellWaiting();
}

void StoreWriter::Replay()
{
    if (!spool_ || spool_->Count() == 0 || !Ready())
        return;
    try {
        // Newer writes the spool took from the queue's far end wait for the
        // older ones still queued here.
        int64_t below = std::numeric_limits<int64_t>::max();
        {
            std::lock_guard lock(mutex_);
            if (!queue_.empty())
                below = queue_.front().seq;
        }
        std::vector<SpooledPassing> kept = spool_->Oldest(int(BatchLimit), below);
        if (kept.empty())
            return;
        std::vector<SpooledPassing> written = kept;
        try {
            ApplyTogether(written);
        } catch (const StoreError &e) {
            if (e.connectionLost())
                return; // the server's own news; the spool keeps them
            written.clear();
            // One of them is refused: each alone finds which, and the
            // refused one is set aside so the others go on.
            for (const SpooledPassing &k : kept) {
                SpooledPassing w = k;
                try {
                    StoreTransaction transaction(engine_.get());
                    Apply(w);
                    transaction.Commit();
                    written.push_back(w);
                } catch (const StoreError &refused) {
                    if (refused.connectionLost())
                        break;
                    const QString reason = QString::fromUtf8(refused.what());
                    qCWarning(lcStore) << "the database refused a kept write, it is set aside:" << reason;
                    spool_->SetAside(w.seq, reason);
                    news_.SetAside(w, reason);
                }
            }
        }
        // Should the station end right here, the writes are given again
        // and their keys find the rows the tables already have.
        std::vector<int64_t> seqs;
        for (const SpooledPassing &w : written)
            seqs.push_back(w.seq);
        spool_->Remove(seqs);
        for (const SpooledPassing &w : written)
            news_.Stored(w);
    } catch (const StoreError &e) {
        // The spool file itself failed; the next round tries again.
        qCWarning(lcStore) << "spool not replayed:" << e.what();
    }
    TellWaiting();
}

void StoreWriter::TellWaiting()
{
    const int waiting = spool_ ? spool_->Count() : 0;
    if (waiting == waitingTold_)
        return;
    waitingTold_ = waiting;
    news_.Waiting(waiting);
}
