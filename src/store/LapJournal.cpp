#include "store/LapJournal.h"

#include "store/StoreLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QUuid>

#include <map>

LapJournal::LapJournal() = default;

LapJournal::~LapJournal()
{
    Close();
}

void LapJournal::Attach(StoreEngine *reader, LapStore *laps, ResumeStore *resume, WriterTarget target)
{
    reader_ = reader;
    laps_ = laps;
    resume_ = resume;
    const QString spool = target_.spoolPath; // a spool opened before stays
    target_ = std::move(target);
    if (target_.spoolPath.isEmpty())
        target_.spoolPath = spool;
    StartWriter();
}

void LapJournal::StartWriter()
{
    Close();
    int64_t firstSeq = 1;
    try {
        if (spool_)
            firstSeq = spool_->NextSeq();
    } catch (const StoreError &e) {
        qCWarning(lcStore) << "spool not read:" << e.what();
    }
    writer_ = std::make_unique<StoreWriter>(target_, *this, firstSeq);
    writer_->start();
}

void LapJournal::Close()
{
    if (writer_)
        writer_->Finish();
    writer_.reset();
}

bool LapJournal::OpenSpool(const QString &path, QString *error)
{
    auto spool = std::make_unique<LapSpool>();
    if (!spool->Open(path, error))
        return false;
    spool_ = std::move(spool);
    waiting_ = spool_->Count();
    if (waiting_ > 0)
        qCInfo(lcStore) << waiting_ << "passings kept in the spool wait for the database server";
    target_.spoolPath = path;
    if (writer_)
        StartWriter();
    return true;
}

void LapJournal::Push(SpooledPassing write)
{
    std::vector<SpooledPassing> one;
    one.push_back(std::move(write));
    Push(std::move(one));
}

void LapJournal::Push(std::vector<SpooledPassing> writes)
{
    if (!writer_)
        throw StoreError("no database");
    if (writer_->Push(writes))
        return;
    // The database holds the writer and its queue is full: the newest
    // writes go to the spool from here, with their numbers of arrival, and
    // the writer sends what it holds behind them. One spool transaction
    // makes room for a batch.
    if (!spool_)
        throw StoreError("the store writer is full and the station has no spool");
    const size_t given = writes.size();
    std::vector<SpooledPassing> newest =
        writer_->TakeNewest(given < StoreWriter::BatchLimit ? StoreWriter::BatchLimit - given : 0);
    newest.insert(newest.end(), std::make_move_iterator(writes.begin()), std::make_move_iterator(writes.end()));
    try {
        spool_->Keep(newest);
    } catch (const StoreError &e) {
        newest.resize(newest.size() - given); // the caller is told of these
        for (const SpooledPassing &w : newest)
            Lost(w, QString::fromUtf8(e.what()));
        throw;
    }
    writer_->Spilled();
    if (!spilledBefore_)
        qCWarning(lcStore) << "the database has not taken the last" << StoreWriter::QueueLimit
                           << "writes: the newest go to the spool";
    spilledBefore_ = true;
    Waiting(waiting_ + int(newest.size()));
}

namespace {
SpooledPassing SeenWrite(const RaceCrossing &seen)
{
    SpooledPassing w;
    w.kind = SpooledPassing::RaceSeen;
    w.seen = seen;
    return w;
}

SpooledPassing LapWrite(const RaceLapRow &lap)
{
    SpooledPassing w;
    w.kind = SpooledPassing::RaceLap;
    w.crossing.transp = lap.transp;
    w.crossing.nGiro = lap.nGiro;
    w.crossing.tempo = lap.tempo;
    w.crossing.kart = lap.kart;
    return w;
}
} // namespace

void LapJournal::Store(PassingWrites &writes)
{
    if (writes.row && writes.row->key.isEmpty())
        writes.row->key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    SpooledPassing w;
    w.writes = writes;
    Push(std::move(w));
    if (writes.row && writes.row->tipo > 0)
        lastPit_[{writes.row->transp, writes.row->tipo}] = writes.row->data;
}

void LapJournal::StoreCrossing(const RaceCrossing &seen, const RaceRow &row, const RaceLapRow &lap)
{
    SpooledPassing w;
    w.kind = SpooledPassing::RaceCrossing;
    w.crossing = row;
    w.lapNo = lap.nGiro;
    Push({SeenWrite(seen), w});
}

void LapJournal::StoreSeen(const RaceCrossing &seen)
{
    Push(SeenWrite(seen));
}

void LapJournal::StoreCutLap(const RaceCrossing &seen, int32_t transp, int32_t kart, std::optional<int32_t> lap)
{
    SpooledPassing w;
    w.kind = SpooledPassing::RaceCutLap;
    w.crossing.transp = transp;
    w.crossing.kart = kart;
    w.crossing.tempo = lap;
    Push({SeenWrite(seen), w});
}

void LapJournal::StoreStandings(const QList<RaceRow> &rows, const QList<RaceLapRow> &laps)
{
    std::vector<SpooledPassing> writes(1);
    writes[0].kind = SpooledPassing::StandingsReset;
    for (const RaceRow &row : rows) {
        SpooledPassing w;
        w.kind = SpooledPassing::RaceStanding;
        w.crossing = row;
        writes.push_back(std::move(w));
    }
    for (const RaceLapRow &lap : laps)
        writes.push_back(LapWrite(lap));
    Push(std::move(writes));
}

void LapJournal::StorePenalty(RacePenalty &penalty)
{
    if (penalty.key.isEmpty())
        penalty.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    SpooledPassing w;
    w.kind = SpooledPassing::PenaltyGiven;
    w.penalty = penalty;
    Push(std::move(w));
}

void LapJournal::StorePenaltyRemoved(const QString &key)
{
    SpooledPassing w;
    w.kind = SpooledPassing::PenaltyRemoved;
    w.penalty.key = key;
    Push(std::move(w));
}

void LapJournal::ResetRace()
{
    SpooledPassing w;
    w.kind = SpooledPassing::RaceReset;
    Push(std::move(w));
}

void LapJournal::StoreCorrection(const LapCorrection &correction)
{
    SpooledPassing w;
    w.kind = SpooledPassing::Correction;
    w.correction = correction;
    if (w.correction.key.isEmpty())
        w.correction.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Push(std::move(w));
}

void LapJournal::UndoCorrection(const LapCorrection &undo)
{
    SpooledPassing w;
    w.kind = SpooledPassing::CorrectionUndo;
    w.correction = undo;
    Push(std::move(w));
}

bool LapJournal::WaitWritten(int timeoutMs)
{
    const bool flushed = !writer_ || writer_->Flush(timeoutMs);
    // The news of those writes was queued for this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return flushed;
}

bool LapJournal::AllWritten() const { return !writer_ || writer_->Flush(0); }

void LapJournal::Stored(const SpooledPassing &w)
{
    if (w.kind == SpooledPassing::Correction || w.kind == SpooledPassing::CorrectionUndo)
        emit correctionWritten(w.correction, w.outcome);
    // The kept crossings, laps and penalties come with a row that shows them.
    else if (w.kind == SpooledPassing::RaceCrossing || w.kind == SpooledPassing::RaceCutLap ||
             w.kind == SpooledPassing::RaceReset || w.kind == SpooledPassing::RaceStanding ||
             w.kind == SpooledPassing::StandingsReset)
        emit raceWritten();
    else if (w.writes.row)
        emit rowWritten(*w.writes.row);
    if (w.kind == SpooledPassing::Passing && w.writes.recompute)
        emit lapsRecomputed(w.outcome);
}

void LapJournal::Kept(const SpooledPassing &) {}

void LapJournal::SetAside(const SpooledPassing &w, const QString &reason)
{
    NotStored(w, reason);
}

void LapJournal::Lost(const SpooledPassing &w, const QString &reason)
{
    qCWarning(lcStore) << "a write was lost:" << reason;
    NotStored(w, reason);
}

void LapJournal::NotStored(const SpooledPassing &w, const QString &why)
{
    if (w.kind == SpooledPassing::Passing && w.writes.recompute && w.writes.row) {
        // Nothing was computed again; whoever waits for it waits no more.
        CorrectionOutcome none;
        none.transponders.append({LapCorrection::RunnerOf(*w.writes.row), -1, 0});
        emit lapsRecomputed(none);
    }
    if (w.kind == SpooledPassing::Passing)
        emit passingNotStored(why);
    else if (w.kind == SpooledPassing::Correction || w.kind == SpooledPassing::CorrectionUndo)
        emit correctionNotStored(w.correction, why);
    else if (w.kind == SpooledPassing::RaceReset)
        emit raceResetNotStored(why);
    else
        emit crossingNotStored(why);
}

void LapJournal::Waiting(int waiting)
{
    const int before = waiting_.exchange(waiting);
    if (before != waiting)
        emit waitingChanged(waiting);
}

void LapJournal::ServerAvailable(bool available)
{
    if (serverAvailable_.exchange(available) != available)
        emit serverAvailabilityChanged(available);
}

QList<codec::ResumePoint> LapJournal::ResumePoints()
{
    if (!reader_)
        throw StoreError("no database");
    FlushWriter();
    QList<codec::ResumePoint> points;
    try {
        points = resume_->Q_resumePoints();
    } catch (const StoreError &e) {
        // Without the server the spool knows what was taken since.
        if (!spool_ || !e.connectionLost())
            throw;
    }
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
    if (!reader_)
        throw StoreError("no database");
    // Asked at start and after the operator deleted laps: the writes just
    // handed over count too. A writer held by a silent server is not
    // waited for long; its writes then go to the spool, read below.
    FlushWriter();
    QList<LapTotal> totals;
    try {
        totals = laps_->Q_contaGiri();
    } catch (const StoreError &e) {
        if (!spool_ || !e.connectionLost())
            throw;
    }
    return WithKept(totals);
}

bool LapJournal::FlushWriter() const
{
    return !writer_ || writer_->Flush(FlushBeforeReadMs);
}

QList<LapTotal> LapJournal::WithKept(const QList<LapTotal> &table)
{
    if (!spool_)
        return table;
    std::map<std::pair<int32_t, int32_t>, LapTotal> highest; // by (kart, transp)
    for (const LapTotal &t : table)
        highest[{t.kart, t.transp}] = t;
    for (const LapTotal &t : spool_->LapTotals()) {
        LapTotal &h = highest[{t.kart, t.transp}];
        h.transp = t.transp;
        h.kart = t.kart;
        h.totale = std::max(h.totale, t.totale);
        if (t.lastFinish && (!h.lastFinish || *t.lastFinish > *h.lastFinish))
            h.lastFinish = t.lastFinish;
    }
    QList<LapTotal> totals;
    for (const auto &[runner, total] : highest)
        totals.append(total);
    return totals;
}

bool LapJournal::RecentPit(int32_t transp, int tipo, const QDateTime &now) const
{
    const auto last = lastPit_.constFind({transp, tipo});
    return last != lastPit_.constEnd() && *last > now.addMSecs(-5000);
}
