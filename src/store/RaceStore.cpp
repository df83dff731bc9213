// The race tables: standings (garafree) and every counted lap (giriGaraFree).
#include "store/RaceStore.h"

#include "store/SqlEngine.h"

#include <QSqlRecord>

namespace {

RaceRow ReadRace(const QSqlQuery &q)
{
    const QSqlRecord r = q.record();
    const auto v = [&](const char *name) { return q.value(r.indexOf(QLatin1String(name))); };
    RaceRow row;
    row.idx = v("idx").toInt();
    row.transp = v("transp").toInt();
    row.tempo = StoreEngine::ReadTime(v("tempo"));
    row.tTotale = StoreEngine::ReadTime(v("tTotale"));
    row.best = StoreEngine::ReadTime(v("best"));
    row.data = StoreEngine::ReadStamp(v("data"));
    row.tTransp = StoreEngine::ReadTime(v("tTransp"));
    row.battlow = v("battlow").toBool();
    row.nGiro = v("nGiro").toInt();
    row.hits = v("hits").toInt();
    row.strength = v("strength").toInt();
    row.trVolt = v("trVolt").toDouble();
    row.trTemp = v("trTemp").toDouble();
    row.nome = StoreEngine::ReadText(v("nome"));
    row.cognome = StoreEngine::ReadText(v("cognome"));
    row.categ = StoreEngine::ReadText(v("categ"));
    row.penalita = StoreEngine::ReadText(v("penalita"));
    row.squalificato = v("squalificato").toBool();
    row.kart = v("kart").toInt();
    return row;
}

StoreBinds RaceValues(const RaceRow &r)
{
    return {{":Ptransp", r.transp},
            {":Ptempo", StoreEngine::TimeValue(r.tempo)},
            {":PtTotale", StoreEngine::TimeValue(r.tTotale)},
            {":Pbest", StoreEngine::TimeValue(r.best)},
            {":Pdata", StoreEngine::StampValue(r.data)},
            {":PtTransp", StoreEngine::TimeValue(r.tTransp)},
            {":Pbattlow", r.battlow},
            {":PnGiro", r.nGiro},
            {":Phits", r.hits},
            {":Pstrength", r.strength},
            {":PtrVolt", r.trVolt},
            {":PtrTemp", r.trTemp},
            {":Pnome", StoreEngine::TextValue(r.nome, 20)},
            {":Pcognome", StoreEngine::TextValue(r.cognome, 20)},
            {":Pcateg", StoreEngine::TextValue(r.categ, 10)},
            {":Ppenalita", StoreEngine::TextValue(r.penalita, PenaltyTextWidth)},
            {":Psqualificato", r.squalificato},
            {":Pkart", r.kart}};
}

} // namespace

void RaceStore::ResetRaceTables()
{
    StoreEngine &engine = Engine();
    engine.Begin();
    try {
        EmptyRaceTables();
        engine.Commit();
    } catch (const StoreError &) {
        engine.Rollback();
        throw;
    }
}

void RaceStore::EmptyRaceTables()
{
    Engine().Run(Sql("DELETE FROM garafree"));
    Engine().Run(Sql("DELETE FROM giriGaraFree"));
    Engine().Run(Sql("DELETE FROM passaggiGaraFree"));
    Engine().Run(Sql("DELETE FROM penalitaGaraFree"));
}

void RaceStore::EmptyStandings()
{
    Engine().Run(Sql("DELETE FROM garafree"));
    Engine().Run(Sql("DELETE FROM giriGaraFree"));
}

std::optional<RaceRow> RaceStore::FindRaceRow(int32_t transp, int32_t kart)
{
    QSqlQuery q = kart > 0 ? Engine().Run(Sql("SELECT * FROM garafree WHERE kart = :Pkart ORDER BY idx LIMIT 1"),
                                          {{":Pkart", kart}})
                           : Engine().Run(Sql("SELECT * FROM garafree WHERE transp = :Ptransp AND "
                                              "(kart IS NULL OR kart = 0) ORDER BY idx LIMIT 1"),
                                          {{":Ptransp", transp}});
    if (!q.next())
        return std::nullopt;
    return ReadRace(q);
}

int32_t RaceStore::SaveRaceRow(const RaceRow &row)
{
    if (row.idx != 0) {
        Engine().Run(
            Sql("UPDATE garafree SET transp = :Ptransp, tempo = :Ptempo, tTotale = :PtTotale, best = :Pbest, "
                "data = :Pdata, tTransp = :PtTransp, battlow = :Pbattlow, nGiro = :PnGiro, hits = :Phits, "
                "strength = :Pstrength, trVolt = :PtrVolt, trTemp = :PtrTemp, nome = :Pnome, "
                "cognome = :Pcognome, categ = :Pcateg, penalita = :Ppenalita, squalificato = :Psqualificato, "
                "kart = :Pkart WHERE idx = :Pidx"),
            RaceValues(row) + StoreBinds{{":Pidx", row.idx}});
        return row.idx;
    }
    QSqlQuery q = Engine().Run(
        Sql("INSERT INTO garafree (transp, tempo, tTotale, best, data, tTransp, battlow, nGiro, hits, "
            "strength, trVolt, trTemp, nome, cognome, categ, penalita, squalificato, kart) VALUES (:Ptransp, "
            ":Ptempo, :PtTotale, :Pbest, :Pdata, :PtTransp, :Pbattlow, :PnGiro, :Phits, :Pstrength, :PtrVolt, "
            ":PtrTemp, :Pnome, :Pcognome, :Pcateg, :Ppenalita, :Psqualificato, :Pkart) RETURNING idx"),
        RaceValues(row));
    if (!q.next())
        throw StoreError("the new race row has no key");
    return q.value(0).toInt();
}

void RaceStore::AppendRaceLap(const RaceLapRow &lap)
{
    Engine().Run(Sql("INSERT INTO giriGaraFree (transp, nGiro, tempo, kart) VALUES (:Ptransp, :PnGiro, :Ptempo, :Pkart)"),
                 {{":Ptransp", lap.transp},
                  {":PnGiro", lap.nGiro},
                  {":Ptempo", StoreEngine::TimeValue(lap.tempo)},
                  {":Pkart", lap.kart}});
}

void RaceStore::SaveCrossing(const RaceRow &row, int32_t lapNo)
{
    SaveStanding(row);
    SaveRaceLap({row.transp, lapNo, row.tempo, row.kart});
}

void RaceStore::SaveStanding(const RaceRow &row)
{
    RaceRow stored = row;
    stored.idx = FindRaceRow(row.transp, row.kart).value_or(RaceRow{}).idx;
    SaveRaceRow(stored);
}

void RaceStore::SaveRaceLap(const RaceLapRow &lap)
{
    Engine().Run(Sql("INSERT INTO giriGaraFree (transp, nGiro, tempo, kart) VALUES (:Ptransp, :PnGiro, :Ptempo, :Pkart) "
                     "ON CONFLICT (transp, nGiro) DO NOTHING"),
                 {{":Ptransp", lap.transp},
                  {":PnGiro", lap.nGiro},
                  {":Ptempo", StoreEngine::TimeValue(lap.tempo)},
                  {":Pkart", lap.kart}});
}

void RaceStore::SaveRaceCrossing(const RaceCrossing &c)
{
    Engine().Run(Sql("INSERT INTO passaggiGaraFree (transp, tDecoder, tGara, data, hits, strength, battlow, trVolt, "
                     "trTemp) VALUES (:Ptransp, :PtDecoder, :PtGara, :Pdata, :Phits, :Pstrength, :Pbattlow, "
                     ":PtrVolt, :PtrTemp) ON CONFLICT (transp, tDecoder) DO NOTHING"),
                 {{":Ptransp", c.transp},
                  {":PtDecoder", qint64(c.timeMs)},
                  {":PtGara", qint64(c.raceMs)},
                  {":Pdata", StoreEngine::StampValue(c.data)},
                  {":Phits", c.hits},
                  {":Pstrength", c.strength},
                  {":Pbattlow", c.battlow},
                  {":PtrVolt", c.trVolt},
                  {":PtrTemp", c.trTemp}});
}

QList<RaceCrossing> RaceStore::RaceCrossings()
{
    // In the order they came, by the PC time they came at: a decoder may
    // send a passing late (after a lost link), timed before others.
    QSqlQuery q = Engine().Run(Sql("SELECT transp, tDecoder, tGara, data, hits, strength, battlow, trVolt, trTemp "
                                   "FROM passaggiGaraFree ORDER BY data, tDecoder, transp"));
    QList<RaceCrossing> crossings;
    while (q.next())
        crossings.append({q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                          StoreEngine::ReadStamp(q.value(3)), q.value(4).toInt(), q.value(5).toInt(),
                          q.value(6).toBool(), q.value(7).toDouble(), q.value(8).toDouble()});
    return crossings;
}

void RaceStore::SavePenalty(const RacePenalty &p)
{
    Engine().Run(Sql("INSERT INTO penalitaGaraFree (rowKey, transp, tipo, valore, motivo, data, tolta) VALUES "
                     "(:Pkey, :Ptransp, :Ptipo, :Pvalore, :Pmotivo, :Pdata, :Ptolta) ON CONFLICT (rowKey) DO NOTHING"),
                 {{":Pkey", p.key},
                  {":Ptransp", p.racer},
                  {":Ptipo", int(p.kind)},
                  {":Pvalore", p.value},
                  {":Pmotivo", StoreEngine::TextValue(p.reason, PenaltyReasonWidth)},
                  {":Pdata", StoreEngine::StampValue(p.data)},
                  {":Ptolta", p.removed}});
}

void RaceStore::RemovePenalty(const QString &key)
{
    Engine().Run(Sql("UPDATE penalitaGaraFree SET tolta = :Ptolta WHERE rowKey = :Pkey"),
                 {{":Ptolta", true}, {":Pkey", key}});
}

QList<RacePenalty> RaceStore::Penalties()
{
    QSqlQuery q = Engine().Run(
        Sql("SELECT rowKey, transp, tipo, valore, motivo, data, tolta FROM penalitaGaraFree ORDER BY data, rowKey"));
    QList<RacePenalty> penalties;
    while (q.next())
        penalties.append({q.value(0).toString(), q.value(1).toInt(), RacePenalty::Kind(q.value(2).toInt()),
                          q.value(3).toInt(), StoreEngine::ReadText(q.value(4)), StoreEngine::ReadStamp(q.value(5)),
                          q.value(6).toBool()});
    return penalties;
}

void RaceStore::SaveCutLap(int32_t transp, int32_t kart, std::optional<int32_t> lap)
{
    RaceRow row = FindRaceRow(transp, kart).value_or(RaceRow{});
    row.transp = transp;
    row.kart = kart;
    row.tempo = lap;
    SaveRaceRow(row);
}

QList<RaceRow> RaceStore::RaceRows(RaceOrder order)
{
    QSqlQuery q = Engine().Run(order == RaceOrder::ByBest
                                          ? Sql("SELECT * FROM garafree ORDER BY best ASC, idx")
                                          : Sql("SELECT * FROM garafree ORDER BY CASE WHEN squalificato THEN 1 "
                                                "ELSE 0 END, nGiro DESC, tTotale ASC, idx"));
    QList<RaceRow> rows;
    while (q.next())
        rows.append(ReadRace(q));
    return rows;
}

QList<RaceLapRow> RaceStore::RaceLaps(int32_t transp, int32_t kart)
{
    QSqlQuery q =
        kart > 0 ? Engine().Run(Sql("SELECT transp, nGiro, tempo, kart FROM giriGaraFree WHERE kart = :Pkart ORDER BY nGiro"),
                                {{":Pkart", kart}})
                 : Engine().Run(Sql("SELECT transp, nGiro, tempo, kart FROM giriGaraFree WHERE transp = :Ptransp AND "
                                    "(kart IS NULL OR kart = 0) ORDER BY nGiro"),
                                {{":Ptransp", transp}});
    QList<RaceLapRow> laps;
    while (q.next())
        laps.append({q.value(0).toInt(), q.value(1).toInt(), StoreEngine::ReadTime(q.value(2)), q.value(3).toInt()});
    return laps;
}
