#include "store/ResumeStore.h"

#include "store/SqlEngine.h"

// Decoder ids and passing numbers are unsigned 32-bit; the INTEGER columns
// hold their bit patterns.

QList<codec::ResumePoint> ResumeStore::Q_resumePoints()
{
    QList<codec::ResumePoint> points;
    QSqlQuery q = Engine().Run(Sql("SELECT idDecoder, porta, nPassaggio FROM resumeFree"));
    while (q.next())
        points.append({uint32_t(q.value(0).toLongLong()), q.value(1).toInt(), uint32_t(q.value(2).toLongLong())});
    return points;
}

void ResumeStore::SetResumePoint(const codec::ResumePoint &resume)
{
    Engine().Run(Sql("INSERT INTO resumeFree (idDecoder, porta, nPassaggio) VALUES (:Pdecoder, :Pporta, "
                     ":Ppassaggio) ON CONFLICT (idDecoder, porta) DO UPDATE SET nPassaggio = :Ppassaggio"),
                 {{":Pdecoder", int32_t(resume.decoderId)},
                  {":Pporta", resume.point},
                  {":Ppassaggio", int32_t(resume.lastPassing)}});
}
