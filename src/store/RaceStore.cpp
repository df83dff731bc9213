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
                "cognome = :Pcognome, categ = :Pcateg, kart = :Pkart WHERE idx = :Pidx"),
            RaceValues(row) + StoreBinds{{":Pidx", row.idx}});
        return row.idx;
    }
    QSqlQuery q = Engine().Run(
        Sql("INSERT INTO garafree (transp, tempo, tTotale, best, data, tTransp, battlow, nGiro, hits, "
            "strength, trVolt, trTemp, nome, cognome, categ, kart) VALUES (:Ptransp, :Ptempo, :PtTotale, :Pbest, "
            ":Pdata, :PtTransp, :Pbattlow, :PnGiro, :Phits, :Pstrength, :PtrVolt, :PtrTemp, :Pnome, "
            ":Pcognome, :Pcateg, :Pkart) RETURNING idx"),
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

void RaceStore::SaveCrossing(const RaceRow &row)
{
    RaceRow stored = row;
    stored.idx = FindRaceRow(row.transp, row.kart).value_or(RaceRow{}).idx;
    SaveRaceRow(stored);
    Engine().Run(Sql("INSERT INTO giriGaraFree (transp, nGiro, tempo, kart) VALUES (:Ptransp, :PnGiro, :Ptempo, :Pkart) "
                     "ON CONFLICT (transp, nGiro) DO NOTHING"),
                 {{":Ptransp", row.transp},
                  {":PnGiro", row.nGiro},
                  {":Ptempo", StoreEngine::TimeValue(row.tempo)},
                  {":Pkart", row.kart}});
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
                                          : Sql("SELECT * FROM garafree ORDER BY nGiro DESC, tTotale ASC, idx"));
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
