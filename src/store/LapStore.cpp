// The named queries on the lap table.
#include "store/LapStore.h"

#include "codec/TimeValues.h"
#include "store/LapFields.h"
#include "store/SqlEngine.h"
#include "store/StationSettings.h"

#include <QSqlRecord>

namespace {

// Date filters are ranges on data, so the index on (data DESC, transp) serves
// them; a cast of data to a date would read the whole table.
StoreBinds DayRange(const QDate &day)
{
    // From midnight of the day up to, but not including, midnight of the next, so a lap on the
    // stroke of midnight belongs to one day only. Each query using these binds must name both
    // placeholders.
    return {{":Pfrom", StoreEngine::StampValue(QDateTime(day, QTime(0, 0)))},
            {":Pto", StoreEngine::StampValue(QDateTime(day.addDays(1), QTime(0, 0)))}};
}

// The laps that count (codec CountedLap) as a condition on girifree's tempo,
// its limits added to bind: no double read, no cut lap, none over the maximum.
QString CountedLapsWhere(StoreBinds &bind, int minimumSeconds, int maximumSeconds)
{
    bind += {{":Pdouble", StoreEngine::TimeValue(DoubleReadMs)},
             {":Pminimo", StoreEngine::TimeValue(ClampMinimumLap(minimumSeconds) * 1000)}};
    QString where = QStringLiteral("tempo > :Pdouble AND tempo >= :Pminimo AND tempo <> :Pnone");
    bind.append({QStringLiteral(":Pnone"), StoreEngine::TimeValue(NoLapYetMs)});
    if (const int maximum = ClampMaximumLap(maximumSeconds); maximum > 0) {
        where += QStringLiteral(" AND tempo <= :Pmassimo");
        bind.append({QStringLiteral(":Pmassimo"), StoreEngine::TimeValue(maximum * 1000)});
    }
    return where;
}

QList<LapRow> ReadLaps(QSqlQuery &q)
{
    const LapReader reader(q.record());
    QList<LapRow> rows;
    while (q.next())
        rows.append(reader.Read(q));
    return rows;
}

std::optional<LapRow> ReadOneLap(QSqlQuery &q)
{
    if (!q.next())
        return std::nullopt;
    return LapReader(q.record()).Read(q);
}

} // namespace

QList<LapRow> LapStore::Q_selGiri(int32_t transp, std::optional<QDate> date)
{
    return RunnerLaps(QStringLiteral("transp"), transp, date);
}

QList<LapRow> LapStore::Q_selGiriKart(int32_t kart, std::optional<QDate> date)
{
    return RunnerLaps(QStringLiteral("kart"), kart, date);
}

QList<LapRow> LapStore::RunnerLaps(const QString &column, int32_t number, std::optional<QDate> date)
{
    // "transp = :P OR :P = -1" would keep the planner from the transponder's
    // index: every transponder is a query of its own.
    StoreBinds bind;
    QString sql = Sql("SELECT * FROM girifree G WHERE (G.tempo > '00:00:00.000' OR G.tipo > 0) ");
    if (number != -1) {
        sql += QStringLiteral("AND G.%1 = :Pnumber ").arg(column);
        bind.append({QStringLiteral(":Pnumber"), number});
    }
    if (date) {
        sql += QLatin1String("AND G.data >= :Pfrom AND G.data < :Pto ");
        bind += DayRange(*date);
    }
    sql += QLatin1String("ORDER BY G.data DESC, G.idx DESC");
    QSqlQuery q = Engine().Run(sql, bind);
    return ReadLaps(q);
}

// Only rows with a lap time, fastest first; idx keeps equal times in a fixed order.
QList<LapRow> LapStore::Q_selGiriOggi(int32_t transp, const QDate &date)
{
    QString sql = Sql("SELECT * FROM girifree G WHERE G.tempo > '00:00:00.000' AND G.data >= :Pfrom AND G.data < :Pto ");
    StoreBinds bind = DayRange(date);
    if (transp != -1) {
        sql += QLatin1String("AND G.transp = :Ptransp ");
        bind.append({QStringLiteral(":Ptransp"), transp});
    }
    QSqlQuery q = Engine().Run(sql + QLatin1String("ORDER BY G.tempo ASC, G.idx"), bind);
    return ReadLaps(q);
}

// Times up to and including one second don't count as laps. When nothing matches, MIN still gives
// one row with NULL, which is passed to ReadTime.
std::optional<int32_t> LapStore::Q_meglio(int32_t transp, std::optional<QDate> date)
{
    StoreBinds bind = {{":Ptransp", transp}};
    QString sql = Sql("SELECT MIN(tempo) AS meglio FROM girifree WHERE (transp = :Ptransp OR :Ptransp = -1) "
                         "AND tempo > '00:00:01.000'");
    if (date) {
        sql += QLatin1String(" AND data >= :Pfrom AND data < :Pto");
        bind += DayRange(*date);
    }
    QSqlQuery q = Engine().Run(sql, bind);
    return q.next() ? StoreEngine::ReadTime(q.value(0)) : std::nullopt;
}

QList<LapRow> LapStore::Q_migliori(int minimumSeconds, int maximumSeconds, const QDate &date, const std::function<void(int)> &progress)
{
    if (progress)
        progress(0);
    // Each runner's best lap of the day above the minimum, joined back to
    // its rows of that same day: a runner with two laps of its best time is
    // listed twice. A runner is a transponder, or a kart across the
    // transponders it carried (the key of core/Runner.h).
    StoreBinds bind = DayRange(date);
    const QString counted = CountedLapsWhere(bind, minimumSeconds, maximumSeconds);
    QSqlQuery q = Engine().Run(
        Sql("WITH M AS (SELECT MIN(tempo) AS tGiro, CASE WHEN kart > 0 THEN -kart ELSE transp END AS runner "
               "FROM girifree "
               "WHERE %1 AND data >= :Pfrom AND data < :Pto "
               "GROUP BY CASE WHEN kart > 0 THEN -kart ELSE transp END) "
               "SELECT G.* FROM girifree G JOIN M ON G.tempo = M.tGiro "
               "AND (CASE WHEN G.kart > 0 THEN -G.kart ELSE G.transp END) = M.runner "
               "WHERE G.data >= :Pfrom AND G.data < :Pto ORDER BY M.tGiro, G.idx").arg(counted),
        bind);
    QList<LapRow> rows = ReadLaps(q);
    if (progress)
        progress(100);
    return rows;
}

std::optional<LapRow> LapStore::Q_findIdx(int32_t idx)
{
    QSqlQuery q = Engine().Run(Sql("SELECT * FROM girifree WHERE idx = :Pidx"), {{":Pidx", idx}});
    return ReadOneLap(q);
}

std::optional<LapRow> LapStore::Q_findTransp(int32_t transp)
{
    QSqlQuery q = Engine().Run(
        Sql("SELECT * FROM girifree G WHERE transp = :Ptransp ORDER BY data DESC, idx DESC LIMIT 1"),
        {{":Ptransp", transp}});
    return ReadOneLap(q);
}

std::optional<LapRow> LapStore::Q_findNome(const QString &cognome)
{
    QSqlQuery q = Engine().Run(
        Sql("SELECT * FROM girifree WHERE LOWER(cognome) = LOWER(:Pcognome) ORDER BY data DESC, idx DESC LIMIT 1"),
        {{":Pcognome", StoreEngine::TextValue(cognome, 20)}});
    return ReadOneLap(q);
}

QList<LapTotal> LapStore::Q_contaGiri()
{
    // Each transponder's highest lap number and latest decoder time from
    // the indices on (transp, nGiro) and (transp, tDecoder): one step to the
    // next transponder and one to each of its last values, so a season of
    // laps is never read row by row.
    QSqlQuery q = Engine().Run(
        Sql("WITH RECURSIVE T (transp) AS (SELECT MIN(transp) FROM girifree UNION ALL "
            "SELECT (SELECT MIN(G.transp) FROM girifree G WHERE G.transp > T.transp) FROM T WHERE T.transp IS NOT NULL) "
            "SELECT T.transp, (SELECT MAX(G.nGiro) FROM girifree G WHERE G.transp = T.transp) AS totale, "
            "(SELECT MAX(G.tDecoder) FROM girifree G WHERE G.transp = T.transp) AS ultimo "
            "FROM T WHERE T.transp IS NOT NULL ORDER BY T.transp"));
    QList<LapTotal> totals;
    while (q.next()) {
        LapTotal t{q.value(0).toInt(), q.value(1).toInt(), std::nullopt};
        if (!q.value(2).isNull())
            t.lastFinish = q.value(2).toLongLong();
        totals.append(t);
    }
    // A kart numbers its laps on across the transponders it carried.
    // (Crossings kept in a spool have negative transponders.)
    q = Engine().Run(Sql("SELECT kart, MAX(nGiro), MAX(tDecoder) FROM girifree WHERE kart > 0 AND transp > 0 "
                         "GROUP BY kart ORDER BY kart"));
    while (q.next()) {
        LapTotal t{0, q.value(1).toInt(), std::nullopt, q.value(0).toInt()};
        if (!q.value(2).isNull())
            t.lastFinish = q.value(2).toLongLong();
        totals.append(t);
    }
    return totals;
}

// The bound is strict: a row exactly 5000 ms old no longer counts. Only the existence of a row
// matters, so nothing is read from it.
bool LapStore::Q_lastPit(int32_t transp, int tipo, const QDateTime &now)
{
    QSqlQuery q = Engine().Run(
        Sql("SELECT transp, data, tipo FROM girifree WHERE transp = :Ptransp AND tipo = :Ptipo AND data > :Psince"),
        {{":Ptransp", transp}, {":Ptipo", tipo}, {":Psince", StoreEngine::StampValue(now.addMSecs(-5000))}});
    return q.next();
}

void LapStore::QP_setStampatiKart(int32_t kart, const QDate &date)
{
    Engine().Run(Sql("UPDATE girifree SET flStampa = :Pstampato WHERE kart = :Pkart AND data >= :Pfrom AND data < :Pto"),
                 StoreBinds{{":Pstampato", true}, {":Pkart", kart}} + DayRange(date));
}

void LapStore::QP_setStampati(int32_t transp, const QDate &date)
{
    Engine().Run(Sql("UPDATE girifree SET flStampa = :Pstampato "
                               "WHERE transp = :Ptransp AND data >= :Pfrom AND data < :Pto"),
                        StoreBinds{{":Pstampato", true}, {":Ptransp", transp}} + DayRange(date));
}

// The filters are joined by OR, so with both given a row goes if either matches. upTo includes its
// own day, as the bound is the midnight after it.
int LapStore::Q_delGiri(std::optional<QDate> date, std::optional<QDate> upTo)
{
    QStringList conditions;
    StoreBinds bind;
    if (date) {
        conditions << QStringLiteral("(data >= :Pfrom AND data < :Pto)");
        bind += DayRange(*date);
    }
    if (upTo) {
        conditions << QStringLiteral("data < :Pbefore");
        bind.append({QStringLiteral(":Pbefore"), StoreEngine::StampValue(QDateTime(upTo->addDays(1), QTime(0, 0)))});
    }
    // No filter means no deletion, never the whole table.
    if (conditions.isEmpty())
        return 0;
    QSqlQuery q = Engine().Run(Sql("DELETE FROM girifree WHERE ") + conditions.join(QLatin1String(" OR ")), bind);
    return q.numRowsAffected();
}

int LapStore::Q_delGiriTransp(int32_t transp)
{
    QSqlQuery q = Engine().Run(Sql("DELETE FROM girifree WHERE transp = :Ptransp"), {{":Ptransp", transp}});
    return q.numRowsAffected();
}

int LapStore::DeleteLap(int32_t idx)
{
    QSqlQuery q = Engine().Run(Sql("DELETE FROM girifree WHERE idx = :Pidx"), {{":Pidx", idx}});
    return q.numRowsAffected();
}

QList<LapRow> LapStore::Q_loadRecord(const QDate &today, int minimumSeconds, int maximumSeconds, bool onlyRegistered)
{
    // The day's best counted lap of each category with its full row: no
    // double read, no cut lap, no disabled transponder, and with "Solo
    // Iscritti" only registered drivers. A tie gives two rows of one
    // category. Today's laps come from the index on data.
    StoreBinds bind = DayRange(today);
    QString counted = Sql("SELECT * FROM girifree WHERE data >= :Pfrom AND data < :Pto AND %1 "
                          "AND transp NOT IN (SELECT transp FROM blacklist)")
                          .arg(CountedLapsWhere(bind, minimumSeconds, maximumSeconds));
    if (onlyRegistered) {
        counted += QLatin1String(" AND pagato = :Ppagato");
        bind.append({QStringLiteral(":Ppagato"), true});
    }
    // Drivers without a category share one, as the live laps have it:
    // their rows carry no category at all.
    QSqlQuery q = Engine().Run(QStringLiteral("WITH C AS (%1), M AS (SELECT MIN(tempo) AS meglio, COALESCE(categ, '') AS "
                                              "categ FROM C GROUP BY COALESCE(categ, '')) "
                                              "SELECT C.* FROM C JOIN M ON COALESCE(C.categ, '') = M.categ "
                                              "AND C.tempo = M.meglio ORDER BY M.meglio, C.idx")
                                   .arg(counted),
                               bind);
    return ReadLaps(q);
}

// The key comes from the database through RETURNING, whatever row.idx holds. The names and the
// placeholders are two separate lists, which must keep the same order.
int32_t LapStore::AppendLap(const LapRow &row)
{
    QSqlQuery q = Engine().Run(Sql("INSERT INTO girifree (") + LapFieldNames() + QStringLiteral(") VALUES (") +
                                   LapFieldPlaceholders() + QStringLiteral(") RETURNING idx"),
                               LapValues(row));
    if (!q.next())
        throw StoreError("the new lap row has no key");
    return q.value(0).toInt();
}

bool LapStore::UpdateLap(const LapRow &row)
{
    QSqlQuery q = Engine().Run(
        Sql("UPDATE girifree SET transp = :Ptransp, tempo = :Ptempo, interm1 = :Pinterm1, interm2 = :Pinterm2, "
               "interm3 = :Pinterm3, data = :Pdata, tTransp = :PtTransp, hits = :Phits, "
               "strength = :Pstrength, battlow = :Pbattlow, trVolt = :PtrVolt, trTemp = :PtrTemp, tipo = :Ptipo, "
               "nGiro = :PnGiro, nome = :Pnome, cognome = :Pcognome, categ = :Pcateg, pagato = :Ppagato, "
               "rowKey = :ProwKey, tDecoder = :PtDecoder, kart = :Pkart WHERE idx = :Pidx"),
        LapValues(row) + StoreBinds{{":Pidx", row.idx}});
    return q.numRowsAffected() > 0;
}

// Storing the same keyed row twice leaves one row. The first time the key isn't found and, with
// idx 0, the row is appended, say as 57; the second time the key finds 57, that row is updated and
// 57 is returned again.
int32_t LapStore::StoreKeyedLap(const LapRow &row)
{
    LapRow stored = row;
    QSqlQuery q = Engine().Run(Sql("SELECT idx FROM girifree WHERE rowKey = :ProwKey"),
                               {{":ProwKey", StoreEngine::TextValue(row.key, LapKeyWidth)}});
    // A row found by its key overrides the idx the caller passed; only without a match is the
    // caller's own idx tried.
    if (q.next())
        stored.idx = q.value(0).toInt();
    // A row the operator deleted meanwhile leaves the passing's lap a row
    // of its own again.
    if (stored.idx != 0 && UpdateLap(stored))
        return stored.idx;
    return AppendLap(stored);
}

int LapStore::LapTableCount()
{
    QSqlQuery q = Engine().Run(Sql("SELECT COUNT(*) FROM girifree"));
    return q.next() ? q.value(0).toInt() : 0;
}

QList<LapRow> LapStore::LapTableRows()
{
    QSqlQuery q = Engine().Run(Sql("SELECT * FROM girifree ORDER BY data DESC, transp, idx DESC"));
    return ReadLaps(q);
}

int LapStore::LapTablePosition(const LapRow &row)
{
    QSqlQuery q = Engine().Run(Sql("SELECT COUNT(*) FROM girifree WHERE data > :Pdata OR (data = :Pdata AND "
                                   "(transp < :Ptransp OR (transp = :Ptransp AND idx > :Pidx)))"),
                               {{":Pdata", StoreEngine::StampValue(row.data)}, {":Ptransp", row.transp},
                                {":Pidx", row.idx}});
    return q.next() ? q.value(0).toInt() : 0;
}

// One page of the order used by LapTableRows(). idx as last sort term makes that order complete,
// so with an unchanged table pages neither overlap nor skip: offset 200 with limit 100 gives the
// 201st to the 300th row. Past the end the list is empty.
QList<LapRow> LapStore::LapTableRows(int offset, int limit)
{
    QSqlQuery q = Engine().Run(Sql("SELECT * FROM girifree ORDER BY data DESC, transp, idx DESC "
                                   "LIMIT :Plimit OFFSET :Poffset"),
                               {{":Plimit", limit}, {":Poffset", offset}});
    return ReadLaps(q);
}
