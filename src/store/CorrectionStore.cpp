#include "store/CorrectionStore.h"

#include "store/LapFields.h"
#include "store/LapStore.h"
#include "store/SqlEngine.h"

#include <QSqlRecord>

namespace {

constexpr int StationNameWidth = 40;

LapCorrection ReadCorrection(const QSqlQuery &q, const QSqlRecord &r)
{
    const auto value = [&](const char *name) { return q.value(r.indexOf(QLatin1String(name))); };
    LapCorrection c;
    c.key = StoreEngine::ReadText(value("chiave"));
    c.kind = LapCorrection::Kind(value("tipo").toInt());
    c.lapIdx = value("idxGiro").toInt();
    c.transp = value("transp").toInt();
    c.lapNo = value("nGiro").toInt();
    c.lapTime = StoreEngine::ReadTime(value("tempo"));
    c.splitAt = StoreEngine::ReadTime(value("tSplit"));
    c.toTransp = value("transpNuovo").toInt();
    if (const QVariant at = value("tIncrocio"); !at.isNull())
        c.crossingMs = at.toLongLong();
    if (const QVariant at = value("tGiro"); !at.isNull())
        c.lapAtMs = at.toLongLong();
    c.made = StoreEngine::ReadStamp(value("data"));
    c.station = StoreEngine::ReadText(value("stazione"));
    c.undone = StoreEngine::ReadStamp(value("annullata"));
    c.undoneBy = StoreEngine::ReadText(value("stazioneAnnullo"));
    return c;
}

QVariant Ms(const std::optional<int64_t> &ms)
{
    return ms ? QVariant(qint64(*ms)) : QVariant(QMetaType::fromType<qint64>());
}

QList<LapCorrection> ReadCorrections(QSqlQuery &q)
{
    const QSqlRecord record = q.record();
    QList<LapCorrection> list;
    while (q.next())
        list.append(ReadCorrection(q, record));
    return list;
}

// The correction as the laps stand now: its lap's number and time, and
// where the crossing it puts in lies.
void FixAgainst(LapCorrection &c, const CorrectedLaps &laps)
{
    const CorrectedCrossing *lap = laps.Find(c.lapIdx);
    if (!lap || lap->removed)
        throw StoreError("the lap to correct is no longer there");
    c.lapNo = lap->nGiro;
    c.lapTime = lap->tempo;
    c.lapAtMs = lap->atMs;
    switch (c.kind) {
    case LapCorrection::SplitLap:
        if (lap->tempo <= 0)
            throw StoreError("a run starts at this crossing: there is no lap to split");
        if (c.splitAt && (*c.splitAt <= 0 || *c.splitAt >= lap->tempo))
            throw StoreError("the split time lies outside the lap");
        c.crossingMs = lap->atMs - lap->tempo + (c.splitAt ? *c.splitAt : lap->tempo / 2);
        break;
    case LapCorrection::MergeLaps:
        if (lap->tempo <= 0)
            throw StoreError("a run starts at this crossing: there is no lap before it to merge with");
        break;
    case LapCorrection::MoveCrossing:
        if (c.toTransp <= 0 || c.toTransp == c.transp)
            throw StoreError("the crossing can only go to another transponder");
        c.crossingMs = lap->atMs;
        break;
    default:
        throw StoreError("unknown correction");
    }
}

} // namespace

QList<LapCorrection> CorrectionStore::Corrections()
{
    QSqlQuery q = Engine().Run(Sql("SELECT * FROM correzioniFree ORDER BY idx"));
    return ReadCorrections(q);
}

std::optional<LapCorrection> CorrectionStore::Find(const QString &key)
{
    QSqlQuery q = Engine().Run(Sql("SELECT * FROM correzioniFree WHERE chiave = :Pchiave"),
                               {{":Pchiave", StoreEngine::TextValue(key, LapKeyWidth)}});
    if (!q.next())
        return std::nullopt;
    return ReadCorrection(q, q.record());
}

QList<LapCorrection> CorrectionStore::Concerning(int32_t transp)
{
    QSqlQuery q = Engine().Run(Sql("SELECT * FROM correzioniFree WHERE transp = :Ptransp OR transpNuovo = :Ptransp "
                                   "ORDER BY idx"),
                               {{":Ptransp", transp}});
    return ReadCorrections(q);
}

QList<TimedLapRow> CorrectionStore::RowsOf(int32_t runner)
{
    QSqlQuery q = runner < 0 ? Engine().Run(Sql("SELECT * FROM girifree WHERE kart = :Pkart ORDER BY idx"),
                                            {{":Pkart", -runner}})
                             : Engine().Run(Sql("SELECT * FROM girifree WHERE transp = :Ptransp AND "
                                                "(kart IS NULL OR kart <= 0) ORDER BY idx"),
                                            {{":Ptransp", runner}});
    const QSqlRecord record = q.record();
    const LapReader reader(record);
    const int tempoPass = record.indexOf(QLatin1String("tempoPass"));
    const int nGiroPass = record.indexOf(QLatin1String("nGiroPass"));
    QList<TimedLapRow> rows;
    while (q.next()) {
        TimedLapRow r{reader.Read(q), StoreEngine::ReadTime(q.value(tempoPass)), std::nullopt};
        if (!q.value(nGiroPass).isNull())
            r.nGiroPass = q.value(nGiroPass).toInt();
        rows.append(r);
    }
    return rows;
}

CorrectedLaps CorrectionStore::LapsOf(int32_t transp)
{
    return CorrectLaps(transp, RowsOf(transp), Concerning(transp));
}

CorrectionOutcome CorrectionStore::Make(LapCorrection &c, LapStore &laps)
{
    QList<std::pair<int32_t, CorrectedLaps>> before;
    if (const std::optional<LapCorrection> stored = Find(c.key)) {
        // Written again after a crash or a lost server: the laps are
        // computed again from what the table holds, which changes nothing.
        c = *stored;
        for (const int32_t t : c.Transponders())
            before.append({t, LapsOf(t)});
        return Write(before, laps);
    }
    for (const int32_t t : c.Transponders())
        before.append({t, LapsOf(t)});
    FixAgainst(c, before.first().second);
    Engine().Run(Sql("INSERT INTO correzioniFree (chiave, tipo, idxGiro, transp, nGiro, tempo, tSplit, transpNuovo, "
                     "tIncrocio, tGiro, data, stazione) VALUES (:Pchiave, :Ptipo, :PidxGiro, :Ptransp, :PnGiro, :Ptempo, "
                     ":PtSplit, :PtranspNuovo, :PtIncrocio, :PtGiro, :Pdata, :Pstazione)"),
                 {{":Pchiave", StoreEngine::TextValue(c.key, LapKeyWidth)},
                  {":Ptipo", int(c.kind)},
                  {":PidxGiro", c.lapIdx},
                  {":Ptransp", c.transp},
                  {":PnGiro", c.lapNo},
                  {":Ptempo", StoreEngine::TimeValue(c.lapTime)},
                  {":PtSplit", StoreEngine::TimeValue(c.splitAt)},
                  {":PtranspNuovo", c.toTransp},
                  {":PtIncrocio", Ms(c.crossingMs)},
                  {":PtGiro", Ms(c.lapAtMs)},
                  {":Pdata", StoreEngine::StampValue(c.made)},
                  {":Pstazione", StoreEngine::TextValue(c.station, StationNameWidth)}});
    return Write(before, laps);
}

CorrectionOutcome CorrectionStore::Undo(LapCorrection &undo, LapStore &laps)
{
    const QString key = undo.key;
    const std::optional<LapCorrection> c = Find(key);
    if (!c)
        throw StoreError("no such correction");
    QList<std::pair<int32_t, CorrectedLaps>> before;
    for (const int32_t t : c->Transponders())
        before.append({t, LapsOf(t)});
    // Undone once: a second undo (or the same one written again) keeps the first.
    Engine().Run(Sql("UPDATE correzioniFree SET annullata = :Pwhen, stazioneAnnullo = :Pby "
                     "WHERE chiave = :Pchiave AND annullata IS NULL"),
                 {{":Pwhen", StoreEngine::StampValue(undo.undone)},
                  {":Pby", StoreEngine::TextValue(undo.undoneBy, StationNameWidth)},
                  {":Pchiave", StoreEngine::TextValue(key, LapKeyWidth)}});
    undo = *Find(key);
    return Write(before, laps);
}

CorrectionOutcome CorrectionStore::Recompute(int32_t runner, LapStore &laps)
{
    return Write({{runner, LapsOf(runner)}}, laps);
}

CorrectionOutcome CorrectionStore::Write(const QList<std::pair<int32_t, CorrectedLaps>> &before, LapStore &laps)
{
    CorrectionOutcome outcome;
    for (const auto &[transp, was] : before) {
        const CorrectedLaps now = LapsOf(transp);
        for (const int32_t idx : now.dropped) {
            laps.DeleteLap(idx);
            outcome.removedIdx.append(idx);
        }
        for (const LapRow &row : now.changed) {
            // The lap a passing was first timed with is kept the first time
            // it changes.
            Engine().Run(Sql("UPDATE girifree SET tempoPass = COALESCE(tempoPass, tempo), "
                             "nGiroPass = COALESCE(nGiroPass, nGiro), tempo = :Ptempo, nGiro = :PnGiro "
                             "WHERE idx = :Pidx"),
                         {{":Ptempo", StoreEngine::TimeValue(row.tempo)}, {":PnGiro", row.nGiro}, {":Pidx", row.idx}});
            outcome.rows.append(row);
        }
        for (const LapRow &row : now.changedPutIn) {
            laps.UpdateLap(row);
            outcome.rows.append(row);
        }
        for (LapRow row : now.added) {
            row.idx = laps.StoreKeyedLap(row);
            outcome.rows.append(row);
        }
        const std::optional<int64_t> lastWas = was.LastCrossingMs();
        const std::optional<int64_t> lastNow = now.LastCrossingMs();
        outcome.transponders.append({transp, now.LapCount(),
                                     lastWas && lastNow ? *lastNow - *lastWas : 0});
    }
    return outcome;
}
