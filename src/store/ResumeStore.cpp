#include "store/ResumeStore.h"

#include "store/SqlEngine.h"

// Decoder ids and passing numbers are unsigned 32-bit; the INTEGER columns
// hold their bit patterns.

QList<codec::ResumePoint> ResumeStore::Q_resumePoints()
{
    QList<codec::ResumePoint> points;
    QSqlQuery q = Engine().Run(Sql("SELECT idDecoder, porta, nPassaggio, tPassaggio FROM resumeFree"));
    while (q.next())
        points.append(ReadResumePoint(q, 0));
    return points;
}

void ResumeStore::SetResumePoint(const codec::ResumePoint &resume)
{
    Engine().Run(Sql("INSERT INTO resumeFree (idDecoder, porta, nPassaggio, tPassaggio) VALUES (:Pdecoder, "
                     ":Pporta, :Ppassaggio, :PtPassaggio) ON CONFLICT (idDecoder, porta) DO UPDATE SET "
                     "nPassaggio = :Ppassaggio, tPassaggio = :PtPassaggio"),
                 ResumeValues(resume));
}

codec::ResumePoint ReadResumePoint(const QSqlQuery &q, int first)
{
    codec::ResumePoint p{uint32_t(q.value(first).toLongLong()), q.value(first + 1).toInt(),
                         uint32_t(q.value(first + 2).toLongLong()), std::nullopt};
    if (const QVariant t = q.value(first + 3); !t.isNull())
        p.lastTimeMs = t.toLongLong();
    return p;
}

StoreBinds ResumeValues(const std::optional<codec::ResumePoint> &r)
{
    const QVariant none(QMetaType::fromType<int>());
    const QVariant noTime(QMetaType::fromType<qint64>());
    return {{":Pdecoder", r ? QVariant(int32_t(r->decoderId)) : none},
            {":Pporta", r ? QVariant(r->point) : none},
            {":Ppassaggio", r ? QVariant(int32_t(r->lastPassing)) : none},
            {":PtPassaggio", r && r->lastTimeMs ? QVariant(qint64(*r->lastTimeMs)) : noTime}};
}
