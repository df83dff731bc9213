#include "store/LapJournal.h"

#include "store/SqlEngine.h"
#include "store/StoreLog.h"
#include "store/StoreTransaction.h"

#include <QUuid>

#include <map>

LapJournal::LapJournal() = default;

LapJournal::~LapJournal() = default;

void LapJournal::Attach(StoreEngine *server, LapStore *laps, ResumeStore *resume, RaceStore *races)
{
    server_ = server;
    laps_ = laps;
    resume_ = resume;
    races_ = races;
}

bool LapJournal::OpenSpool(const QString &path, QString *error)
{
    auto spool = std::make_unique<LapSpool>();
    if (!spool->Open(path, error))
        return false;
    spool_ = std::move(spool);
    if (spool_->Count() > 0)
        qCInfo(lcStore) << spool_->Count() << "passings kept in the spool wait for the database server";
    return true;
}

bool LapJournal::Spooling() const
{
    return spool_ && (spool_->Count() > 0 || !server_->Available());
}

void LapJournal::RequireDatabase() const
{
    if (!server_)
        throw StoreError("no database");
}

bool LapJournal::Route(const std::function<void()> &toTables, const std::function<void()> &keep)
{
    RequireDatabase();
    if (!Spooling()) {
        try {
            toTables();
            return true;
        } catch (const StoreError &e) {
            if (!spool_ || !e.connectionLost())
                throw;
            qCWarning(lcStore) << "database server lost, passings are kept in the spool:" << e.what();
        }
    }
    keep();
    TellWaiting();
    return false;
}

bool LapJournal::Store(PassingWrites &writes)
{
    if (writes.row && writes.row->key.isEmpty())
        writes.row->key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return Route([&] { WriteToTable(writes); }, [&] { spool_->Append(writes); });
}

bool LapJournal::StoreCrossing(const RaceRow &row)
{
    return Route([&] { WriteCrossing(row); }, [&] { spool_->AppendCrossing(row); });
}

bool LapJournal::StoreCutLap(int32_t transp, std::optional<int32_t> lap)
{
    return Route([&] { races_->SaveCutLap(transp, lap); }, [&] { spool_->AppendCutLap(transp, lap); });
}

bool LapJournal::ResetRace()
{
    return Route([&] { races_->ResetRaceTables(); }, [&] { spool_->AppendRaceReset(); });
}

void LapJournal::WriteToTable(PassingWrites &writes)
{
    StoreTransaction transaction(server_);
    int32_t idx = 0;
    if (writes.row)
        idx = laps_->StoreKeyedLap(*writes.row);
    if (writes.resume)
        resume_->SetResumePoint(*writes.resume);
    transaction.Commit();
    if (writes.row)
        writes.row->idx = idx;
}

void LapJournal::WriteCrossing(const RaceRow &row)
{
    StoreTransaction transaction(server_);
    races_->SaveCrossing(row);
    transaction.Commit();
}

void LapJournal::TellWaiting()
{
    if (waitingListener_)
        waitingListener_(spool_->Count());
}

int LapJournal::Replay(int limit)
{
    int moved = 0;
    while (spool_ && moved < limit) {
        std::optional<SpooledPassing> kept = spool_->Oldest();
        if (!kept)
            break;
        try {
            switch (kept->kind) {
            case SpooledPassing::Passing:
                WriteToTable(kept->writes);
                break;
            case SpooledPassing::RaceCrossing:
                WriteCrossing(kept->crossing);
                break;
            case SpooledPassing::RaceCutLap:
                races_->SaveCutLap(kept->crossing.transp, kept->crossing.tempo);
                break;
            case SpooledPassing::RaceReset:
                races_->ResetRaceTables();
                break;
            }
        } catch (const StoreError &e) {
            // It stays first in line and is tried again later; a refusal is
            // told once, a lost server is the server's own news.
            if (!e.connectionLost() && refusedSeq_ != kept->seq) {
                refusedSeq_ = kept->seq;
                qCWarning(lcStore) << "the database server refused a kept passing:" << e.what();
            }
            break;
        }
        // Should the station end right here, the passing is given again and
        // its key finds the row the table already has.
        spool_->Remove(kept->seq);
        ++moved;
        if (kept->writes.row && replayedListener_)
            replayedListener_(*kept->writes.row);
        TellWaiting();
    }
    return moved;
}

QList<codec::ResumePoint> LapJournal::ResumePoints()
{
    RequireDatabase();
    QList<codec::ResumePoint> points = resume_->Q_resumePoints();
    if (!spool_)
        return points;
    for (const codec::ResumePoint &kept : spool_->ResumePoints()) {
        points.removeIf([&kept](const codec::ResumePoint &p) { return p.decoderId == kept.decoderId && p.point == kept.point; });
        points.append(kept);
    }
    return points;
}

QList<LapTotal> LapJournal::LapTotals()
{
    RequireDatabase();
    QList<LapTotal> totals = laps_->Q_contaGiri();
    if (!spool_ || spool_->Count() == 0)
        return totals;
    std::map<int32_t, LapTotal> highest;
    for (const LapTotal &t : totals)
        highest[t.transp] = t;
    for (const LapTotal &t : spool_->LapTotals()) {
        LapTotal &h = highest[t.transp];
        h.transp = t.transp;
        h.totale = std::max(h.totale, t.totale);
        if (t.lastFinish && (!h.lastFinish || *t.lastFinish > *h.lastFinish))
            h.lastFinish = t.lastFinish;
    }
    totals.clear();
    for (const auto &[transp, total] : highest)
        totals.append(total);
    return totals;
}

bool LapJournal::RecentPit(int32_t transp, int tipo, const QDateTime &now)
{
    RequireDatabase();
    return Spooling() ? spool_->RecentPit(transp, tipo, now) : laps_->Q_lastPit(transp, tipo, now);
}
