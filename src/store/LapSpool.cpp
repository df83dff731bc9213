#include "store/LapSpool.h"

#include "store/LapFields.h"
#include "store/ResumeStore.h"
#include "store/Schema.h"
#include "store/SqlEngine.h"

#include <QJsonDocument>


LapSpool::LapSpool() = default;

// Defined here, where StoreEngine is a complete type: the header only declares it, and unique_ptr
// can't delete an incomplete type.
LapSpool::~LapSpool() = default;

bool LapSpool::Open(const QString &path, QString *error)
{
    engine_ = std::make_unique<StoreEngine>(StoreEngine::Sqlite, QStringLiteral("kestrino-spool-%1").arg(quintptr(this), 0, 16));
    try {
        if (!engine_->OpenFile(path, error))
            throw StoreError(error->toStdString());
        CreateSpoolSchema(*engine_);
        StationTables spool;
        spool.laps = QStringLiteral("spool");
        rows_.Attach(engine_.get(), spool);
        Recount();
        return true;
    } catch (const StoreError &e) {
        *error = QString::fromUtf8(e.what());
        engine_.reset();
        return false;
    }
}

namespace {

// A race write kept in the fields of a lap row; the lap queries of the
// spool never see it, its transponder is kept negative.
LapRow CrossingFields(const RaceRow &race)
{
    LapRow row;
    row.transp = -race.transp;
    row.tempo = race.tempo;
    row.data = race.data;
    row.battlow = race.battlow;
    row.nGiro = race.nGiro;
    row.hits = race.hits;
    row.strength = race.strength;
    row.trVolt = race.trVolt;
    row.trTemp = race.trTemp;
    row.nome = race.nome;
    row.cognome = race.cognome;
    row.categ = race.categ;
    row.pagato = race.squalificato;
    row.kart = race.kart;
    return row;
}

RaceRow Crossing(const LapRow &row, std::optional<int32_t> tTotale, std::optional<int32_t> best, const QString &testo)
{
    RaceRow race;
    race.transp = -row.transp;
    race.tempo = row.tempo;
    race.tTotale = tTotale;
    race.best = best;
    race.data = row.data;
    race.battlow = row.battlow;
    race.nGiro = row.nGiro;
    race.hits = row.hits;
    race.strength = row.strength;
    race.trVolt = row.trVolt;
    race.trTemp = row.trTemp;
    race.nome = row.nome;
    race.cognome = row.cognome;
    race.categ = row.categ;
    race.squalificato = row.pagato;
    race.penalita = testo;
    race.kart = row.kart;
    return race;
}

LapRow SeenFields(const RaceCrossing &c)
{
    LapRow row;
    row.transp = -c.transp;
    row.tDecoder = c.timeMs;
    row.data = c.data;
    row.hits = c.hits;
    row.strength = c.strength;
    row.battlow = c.battlow;
    row.trVolt = c.trVolt;
    row.trTemp = c.trTemp;
    return row;
}

RaceCrossing Seen(const LapRow &row, int64_t raceMs)
{
    return {-row.transp, row.tDecoder.value_or(0), raceMs, row.data, row.hits, row.strength,
            row.battlow, row.trVolt, row.trTemp};
}

// A penalty is no lap: transponder 0, its racer (minus a kart's number)
// where a lap keeps its number.
LapRow PenaltyFields(const RacePenalty &p)
{
    LapRow row;
    row.key = p.key;
    row.nGiro = p.racer;
    row.tipo = p.kind;
    row.tDecoder = p.value;
    row.data = p.data;
    row.pagato = p.removed;
    return row;
}

RacePenalty Penalty(const LapRow &row, const QString &reason)
{
    return {row.key, row.nGiro, RacePenalty::Kind(row.tipo), int32_t(row.tDecoder.value_or(0)),
            reason, row.data, row.pagato};
}

} // namespace

void LapSpool::Insert(int64_t seq, SpooledPassing::Kind kind, const LapRow &row,
                      const std::optional<codec::ResumePoint> &r, const Extras &extras, const QString &refused)
{
    // A write that carries its order of arrival keeps it: the spool may take
    // newer writes before older ones (see StoreWriter::TakeNewest).
    engine_->Run(QStringLiteral("INSERT INTO spool (seq, kind, idx, ") + LapFieldNames() +
                     QStringLiteral(", idDecoder, porta, nPassaggio, tPassaggio, tTotale, best, tGara, testo, nGiroGara, "
                                    "refused, correction, recompute) VALUES (:Pseq, :Pkind, :Pidx, ") +
                     LapFieldPlaceholders() +
                     QStringLiteral(", :Pdecoder, :Pporta, :Ppassaggio, :PtPassaggio, :PtTotale, :Pbest, :PtGara, "
                                    ":Ptesto, :PnGiroGara, :Prefused, :Pcorrection, :Precompute)"),
                 LapValues(row) + ResumeValues(r) +
                     StoreBinds{{":Pseq", seq > 0 ? QVariant(qint64(seq)) : QVariant(QMetaType::fromType<qint64>())},
                                {":Pkind", int(kind)},
                                {":Pidx", row.idx},
                                {":PtTotale", StoreEngine::TimeValue(extras.tTotale)},
                                {":Pbest", StoreEngine::TimeValue(extras.best)},
                                {":PtGara", extras.tGara ? QVariant(qint64(*extras.tGara)) : QVariant(QMetaType::fromType<qint64>())},
                                {":Ptesto", StoreEngine::TextValue(extras.testo, 250)},
                                {":PnGiroGara", extras.nGiroGara ? QVariant(*extras.nGiroGara) : QVariant(QMetaType::fromType<int>())},
                                {":Prefused", refused.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                                : StoreEngine::TextValue(refused, 250)},
                                {":Pcorrection", extras.correction.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                                             : QVariant(extras.correction)},
                                {":Precompute", extras.recompute}});
    if (refused.isEmpty())
        ++count_;
}

void LapSpool::Insert(const SpooledPassing &w, const QString &refused)
{
    const RaceRow &c = w.crossing;
    switch (w.kind) {
    case SpooledPassing::Passing:
        // A passing without a row is kept as a row of transponder 0, which
        // no lap ever has.
        Insert(w.seq, w.kind, w.writes.row.value_or(LapRow{}), w.writes.resume,
               {std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, {}, w.writes.recompute}, refused);
        break;
    case SpooledPassing::RaceCrossing:
    case SpooledPassing::RaceStanding:
        Insert(w.seq, w.kind, CrossingFields(c), std::nullopt,
               {c.tTotale, c.best, std::nullopt, c.penalita,
                w.lapNo < 0 ? std::nullopt : std::optional<int32_t>(w.lapNo)},
               refused);
        break;
    case SpooledPassing::RaceCutLap:
    case SpooledPassing::RaceLap: {
        RaceRow row;
        row.transp = c.transp;
        row.kart = c.kart;
        row.nGiro = c.nGiro;
        row.tempo = c.tempo;
        Insert(w.seq, w.kind, CrossingFields(row), std::nullopt, {}, refused);
        break;
    }
    case SpooledPassing::RaceSeen:
        Insert(w.seq, w.kind, SeenFields(w.seen), std::nullopt, {std::nullopt, std::nullopt, w.seen.raceMs, {}}, refused);
        break;
    case SpooledPassing::PenaltyGiven:
    case SpooledPassing::PenaltyRemoved:
        Insert(w.seq, w.kind, PenaltyFields(w.penalty), std::nullopt, {std::nullopt, std::nullopt, std::nullopt, w.penalty.reason},
               refused);
        break;
    case SpooledPassing::RaceReset:
    case SpooledPassing::StandingsReset:
        Insert(w.seq, w.kind, LapRow{}, std::nullopt, {}, refused);
        break;
    case SpooledPassing::Correction:
    case SpooledPassing::CorrectionUndo:
        // Kept as a row of transponder 0, which the lap queries never count.
        Insert(w.seq, w.kind, LapRow{}, std::nullopt,
               {std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt,
                QString::fromUtf8(QJsonDocument(w.correction.ToJson()).toJson(QJsonDocument::Compact))},
               refused);
        break;
    }
}

void LapSpool::Keep(const std::vector<SpooledPassing> &writes, const QString &refused)
{
    const int before = count_;
    engine_->Begin();
    try {
        for (const SpooledPassing &w : writes)
            Insert(w, refused);
        engine_->Commit();
    } catch (const StoreError &) {
        engine_->Rollback();
        count_ = before;
        throw;
    }
}

void LapSpool::Append(const PassingWrites &writes)
{
    SpooledPassing w;
    w.writes = writes;
    Keep({w});
}

void LapSpool::AppendCrossing(const RaceRow &row)
{
    SpooledPassing w;
    w.kind = SpooledPassing::RaceCrossing;
    w.crossing = row;
    Keep({w});
}

void LapSpool::AppendCutLap(int32_t transp, int32_t kart, std::optional<int32_t> lap)
{
    SpooledPassing w;
    w.kind = SpooledPassing::RaceCutLap;
    w.crossing.transp = transp;
    w.crossing.kart = kart;
    w.crossing.tempo = lap;
    Keep({w});
}

void LapSpool::AppendRaceReset()
{
    SpooledPassing w;
    w.kind = SpooledPassing::RaceReset;
    Keep({w});
}

std::vector<SpooledPassing> LapSpool::Oldest(int limit, int64_t below)
{
    QSqlQuery q = engine_->Run(
        QStringLiteral("SELECT * FROM spool WHERE refused IS NULL AND seq < :Pbelow ORDER BY seq LIMIT :Plimit"),
        {{":Pbelow", qint64(below)}, {":Plimit", limit}});
    const QSqlRecord record = q.record();
    const LapReader reader(record);
    const auto value = [&](const char *name) { return q.value(record.indexOf(QLatin1String(name))); };
    std::vector<SpooledPassing> writes;
    while (q.next()) {
        SpooledPassing kept;
        kept.seq = value("seq").toLongLong();
        kept.kind = SpooledPassing::Kind(value("kind").toInt());
        const LapRow row = reader.Read(q);
        const QString testo = StoreEngine::ReadText(value("testo"));
        if (kept.kind == SpooledPassing::Correction || kept.kind == SpooledPassing::CorrectionUndo) {
            kept.correction =
                LapCorrection::FromJson(QJsonDocument::fromJson(value("correction").toString().toUtf8()).object());
        } else if (kept.kind == SpooledPassing::RaceSeen) {
            kept.seen = Seen(row, value("tGara").toLongLong());
        } else if (kept.kind == SpooledPassing::PenaltyGiven || kept.kind == SpooledPassing::PenaltyRemoved) {
            kept.penalty = Penalty(row, testo);
        } else if (kept.kind != SpooledPassing::Passing) {
            kept.crossing = Crossing(row, StoreEngine::ReadTime(value("tTotale")), StoreEngine::ReadTime(value("best")),
                                     testo);
            if (const QVariant lapNo = value("nGiroGara"); !lapNo.isNull())
                kept.lapNo = lapNo.toInt();
        } else {
            if (row.transp != 0)
                kept.writes.row = row;
            kept.writes.recompute = value("recompute").toBool();
            if (const QVariant decoder = value("idDecoder"); !decoder.isNull()) {
                kept.writes.resume = codec::ResumePoint{uint32_t(decoder.toLongLong()), value("porta").toInt(),
                                                        uint32_t(value("nPassaggio").toLongLong()), std::nullopt};
                if (const QVariant t = value("tPassaggio"); !t.isNull())
                    kept.writes.resume->lastTimeMs = t.toLongLong();
            }
        }
        writes.push_back(std::move(kept));
    }
    return writes;
}

void LapSpool::Remove(const std::vector<int64_t> &seqs)
{
    int removed = 0;
    engine_->Begin();
    try {
        for (const int64_t seq : seqs) {
            QSqlQuery q = engine_->Run(QStringLiteral("DELETE FROM spool WHERE seq = :Pseq AND refused IS NULL"),
                                       {{":Pseq", qint64(seq)}});
            removed += q.numRowsAffected();
        }
        engine_->Commit();
    } catch (const StoreError &) {
        engine_->Rollback();
        throw;
    }
    count_ -= removed;
}

void LapSpool::SetAside(int64_t seq, const QString &reason)
{
    QSqlQuery q = engine_->Run(QStringLiteral("UPDATE spool SET refused = :Prefused WHERE seq = :Pseq AND refused IS NULL"),
                               {{":Prefused", StoreEngine::TextValue(reason, 250)}, {":Pseq", qint64(seq)}});
    count_ -= q.numRowsAffected();
}

int64_t LapSpool::NextSeq()
{
    // Past every number given, also those of writes already replayed.
    QSqlQuery q = engine_->Run(QStringLiteral("SELECT MAX(seq) FROM (SELECT MAX(seq) AS seq FROM spool UNION ALL "
                                              "SELECT seq FROM sqlite_sequence WHERE name = 'spool')"));
    return (q.next() ? q.value(0).toLongLong() : 0) + 1;
}

void LapSpool::Recount()
{
    QSqlQuery q = engine_->Run(QStringLiteral("SELECT COUNT(*) FROM spool WHERE refused IS NULL"));
    count_ = q.next() ? q.value(0).toInt() : 0;
}

int LapSpool::SetAsideCount()
{
    QSqlQuery q = engine_->Run(QStringLiteral("SELECT COUNT(*) FROM spool WHERE refused IS NOT NULL"));
    return q.next() ? q.value(0).toInt() : 0;
}

QList<codec::ResumePoint> LapSpool::ResumePoints()
{
    QSqlQuery q = engine_->Run(QStringLiteral("SELECT idDecoder, porta, nPassaggio, tPassaggio FROM spool "
                                              "WHERE idDecoder IS NOT NULL ORDER BY seq"));
    QList<codec::ResumePoint> points;
    while (q.next()) {
        const codec::ResumePoint p = ReadResumePoint(q, 0);
        const auto same = [&p](const codec::ResumePoint &o) { return o.decoderId == p.decoderId && o.point == p.point; };
        points.removeIf(same);
        points.append(p);
    }
    return points;
}

QList<LapTotal> LapSpool::LapTotals()
{
    QList<LapTotal> totals = rows_.Q_contaGiri();
    totals.removeIf([](const LapTotal &t) { return t.transp <= 0 && t.kart == 0; });
    return totals;
}
