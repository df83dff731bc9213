#include "store/LapSpool.h"

#include "store/LapFields.h"
#include "store/Schema.h"
#include "store/SqlEngine.h"


LapSpool::LapSpool() = default;

LapSpool::~LapSpool() = default;

bool LapSpool::Open(const QString &path, QString *error)
{
    engine_ = std::make_unique<StoreEngine>(StoreEngine::Sqlite, QStringLiteral("kestrino-spool-%1").arg(quintptr(this), 0, 16));
    try {
        if (!engine_->OpenFile(path, error))
            throw StoreError(error->toStdString());
        CreateSpoolSchema(*engine_);
        rows_.Attach(engine_.get(), QStringLiteral("spool"));
        QSqlQuery q = engine_->Run(QStringLiteral("SELECT COUNT(*) FROM spool"));
        count_ = q.next() ? q.value(0).toInt() : 0;
        return true;
    } catch (const StoreError &e) {
        *error = QString::fromUtf8(e.what());
        engine_.reset();
        return false;
    }
}

void LapSpool::Append(const PassingWrites &writes)
{
    // A passing without a row is kept as a row of transponder 0, which no
    // lap ever has.
    const LapRow row = writes.row.value_or(LapRow{});
    const std::optional<codec::ResumePoint> &r = writes.resume;
    const QVariant none(QMetaType::fromType<int>());
    engine_->Run(QStringLiteral("INSERT INTO spool (idx, ") + LapFieldNames() +
                     QStringLiteral(", idDecoder, porta, nPassaggio) VALUES (:Pidx, ") + LapFieldPlaceholders() +
                     QStringLiteral(", :Pdecoder, :Pporta, :Ppassaggio)"),
                 LapValues(row) + StoreBinds{{":Pidx", row.idx},
                                             {":Pdecoder", r ? QVariant(int32_t(r->decoderId)) : none},
                                             {":Pporta", r ? QVariant(r->point) : none},
                                             {":Ppassaggio", r ? QVariant(int32_t(r->lastPassing)) : none}});
    ++count_;
}

std::optional<SpooledPassing> LapSpool::Oldest()
{
    QSqlQuery q = engine_->Run(QStringLiteral("SELECT * FROM spool ORDER BY seq LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    SpooledPassing kept;
    const QSqlRecord record = q.record();
    kept.seq = q.value(record.indexOf(QStringLiteral("seq"))).toLongLong();
    LapRow row = LapReader(record).Read(q);
    if (row.transp != 0)
        kept.writes.row = row;
    if (const QVariant decoder = q.value(record.indexOf(QStringLiteral("idDecoder"))); !decoder.isNull())
        kept.writes.resume = codec::ResumePoint{uint32_t(decoder.toLongLong()),
                                                q.value(record.indexOf(QStringLiteral("porta"))).toInt(),
                                                uint32_t(q.value(record.indexOf(QStringLiteral("nPassaggio"))).toLongLong())};
    return kept;
}

void LapSpool::Remove(int64_t seq)
{
    QSqlQuery q = engine_->Run(QStringLiteral("DELETE FROM spool WHERE seq = :Pseq"), {{":Pseq", qint64(seq)}});
    count_ -= q.numRowsAffected();
}

QList<codec::ResumePoint> LapSpool::ResumePoints()
{
    QSqlQuery q = engine_->Run(QStringLiteral("SELECT idDecoder, porta, nPassaggio FROM spool "
                                              "WHERE idDecoder IS NOT NULL ORDER BY seq"));
    QList<codec::ResumePoint> points;
    while (q.next()) {
        const codec::ResumePoint p{uint32_t(q.value(0).toLongLong()), q.value(1).toInt(),
                                   uint32_t(q.value(2).toLongLong())};
        const auto same = [&p](const codec::ResumePoint &o) { return o.decoderId == p.decoderId && o.point == p.point; };
        points.removeIf(same);
        points.append(p);
    }
    return points;
}

QList<LapTotal> LapSpool::LapTotals()
{
    QList<LapTotal> totals = rows_.Q_contaGiri();
    totals.removeIf([](const LapTotal &t) { return t.transp == 0; });
    return totals;
}

bool LapSpool::RecentPit(int32_t transp, int tipo, const QDateTime &now)
{
    return rows_.Q_lastPit(transp, tipo, now);
}
