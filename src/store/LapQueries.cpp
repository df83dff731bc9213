// The named queries on the lap, race and disabled-transponder tables.
#include "store/DataBase.h"
#include "store/SqlEngine.h"

#include <QSqlRecord>

namespace {

using Binds = QList<std::pair<QString, QVariant>>;

// Date filters are ranges on data, so the index on (data DESC, transp) serves
// them; a cast of data to a date would read the whole table.
Binds DayRange(const QDate &day)
{
    // Half-open range: midnight of the day is in, midnight of the next day is out. For the 10th a
    // lap at 23:59:59.999 still counts, and one at 00:00:00.000 on the 11th belongs to the 11th.
    // addDays steps by calendar day, so a day with a clock change, 23 or 25 hours long, is still
    // covered whole. A query that takes these binds has to name both :Pfrom and :Pto.
    return {{":Pfrom", StoreEngine::StampValue(QDateTime(day, QTime(0, 0)))},
            {":Pto", StoreEngine::StampValue(QDateTime(day.addDays(1), QTime(0, 0)))}};
}

// Reads lap rows by field name; PostgreSQL hands the names back in lower
// case, QSqlRecord::indexOf ignores case.
class LapReader {
public:
    // The names are resolved once per result set, so Read works by position alone for every row. A
    // column the result lacks gets position -1, for which QSqlQuery gives an invalid value, and
    // plain numbers and flags then read as 0 or false.
    explicit LapReader(const QSqlRecord &r)
    {
        for (int i = 0; i < FieldCount; ++i)
            at_[i] = r.indexOf(QLatin1String(Fields[i]));
    }
    // Needs a query already standing on a row, with the same columns as the record the reader was
    // built from.
    LapRow Read(const QSqlQuery &q) const
    {
        LapRow row;
        row.idx = q.value(at_[0]).toInt();
        row.transp = q.value(at_[1]).toInt();
        row.tempo = StoreEngine::ReadTime(q.value(at_[2]));
        row.interm1 = StoreEngine::ReadTime(q.value(at_[3]));
        row.interm2 = StoreEngine::ReadTime(q.value(at_[4]));
        row.interm3 = StoreEngine::ReadTime(q.value(at_[5]));
        row.data = StoreEngine::ReadStamp(q.value(at_[6]));
        row.flStampa = q.value(at_[7]).toBool();
        row.tTransp = StoreEngine::ReadTime(q.value(at_[8]));
        row.hits = q.value(at_[9]).toInt();
        row.strength = q.value(at_[10]).toInt();
        row.battlow = q.value(at_[11]).toBool();
        row.trVolt = q.value(at_[12]).toDouble();
        row.trTemp = q.value(at_[13]).toDouble();
        row.tipo = int16_t(q.value(at_[14]).toInt());
        row.nGiro = q.value(at_[15]).toInt();
        row.nome = StoreEngine::ReadText(q.value(at_[16]));
        row.cognome = StoreEngine::ReadText(q.value(at_[17]));
        row.categ = StoreEngine::ReadText(q.value(at_[18]));
        row.pagato = q.value(at_[19]).toBool();
        return row;
    }

private:
    static constexpr int FieldCount = 20;
    // The order is tied to the subscripts in Read: "data" is entry 6 here and at_[6] there. A name
    // put in the middle shifts all later ones, so a new column goes at the end, with FieldCount
    // raised and a line added to Read.
    static constexpr const char *Fields[FieldCount] = {
        "idx",    "transp",   "tempo",   "interm1", "interm2", "interm3", "data",  "flStampa", "tTransp", "hits",
        "strength", "battlow", "trVolt", "trTemp", "tipo",    "nGiro",   "nome", "cognome",  "categ",   "pagato"};
    int at_[FieldCount];
};

QList<LapRow> ReadLaps(QSqlQuery &q)
{
    // The record already describes the columns before the first next(), so one reader serves the
    // whole result; a result without rows gives an empty list.
    const LapReader reader(q.record());
    QList<LapRow> rows;
    while (q.next())
        rows.append(reader.Read(q));
    return rows;
}

std::optional<LapRow> ReadOneLap(QSqlQuery &q)
{
    // Takes the first row and ignores the rest, so a query that can match several rows has to put
    // the wanted one first by its ORDER BY.
    if (!q.next())
        return std::nullopt;
    return LapReader(q.record()).Read(q);
}

// The columns and values every write of a lap row carries.
Binds LapValues(const LapRow &r)
{
    // idx is left out on purpose of the shared list: AppendLap lets the database assign it, and
    // UpdateLap adds :Pidx itself. A column added here must also be named in the SQL of both.
    return {{":Ptransp", r.transp},
            {":Ptempo", StoreEngine::TimeValue(r.tempo)},
            {":Pinterm1", StoreEngine::TimeValue(r.interm1)},
            {":Pinterm2", StoreEngine::TimeValue(r.interm2)},
            {":Pinterm3", StoreEngine::TimeValue(r.interm3)},
            {":Pdata", StoreEngine::StampValue(r.data)},
            {":PflStampa", r.flStampa},
            {":PtTransp", StoreEngine::TimeValue(r.tTransp)},
            {":Phits", r.hits},
            {":Pstrength", r.strength},
            {":Pbattlow", r.battlow},
            {":PtrVolt", r.trVolt},
            {":PtrTemp", r.trTemp},
            {":Ptipo", r.tipo},
            {":PnGiro", r.nGiro},
            {":Pnome", StoreEngine::TextValue(r.nome, 20)},
            {":Pcognome", StoreEngine::TextValue(r.cognome, 20)},
            {":Pcateg", StoreEngine::TextValue(r.categ, 10)},
            {":Ppagato", r.pagato}};
}

// Looks the columns up by name on every row, unlike LapReader, so the order of the columns in
// garafree doesn't matter. The query must stand on a row.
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
    return row;
}

// Shared by both branches of SaveRaceRow. As with laps, the key is missing: the insert gets it
// from the database and the update appends :Pidx.
Binds RaceValues(const RaceRow &r)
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
            {":Pcateg", StoreEngine::TextValue(r.categ, 10)}};
}

// Every query here reaches the database through this check, so a call made while no engine is set
// ends in a StoreError instead of a null dereference.
StoreEngine &Engine(const std::unique_ptr<StoreEngine> &e)
{
    if (!e)
        throw StoreError("no database");
    return *e;
}

} // namespace

// A transponder of -1 means all of them, and no date means all days. The newest row comes first,
// and of rows with the same stamp the one with the higher idx.
QList<LapRow> TDataB::Q_selGiri(int32_t transp, std::optional<QDate> date)
{
    Binds bind = {{":Ptransp", transp}};
    // Rows with a zero or NULL tempo are listed only when tipo is above 0; an ordinary row without
    // a lap time is left out.
    QString sql = LapSql("SELECT * FROM girifree G WHERE (G.transp = :Ptransp OR :Ptransp = -1) "
                         "AND (G.tempo > '00:00:00.000' OR G.tipo > 0) ");
    if (date) {
        // The brackets around the OR conditions above keep this added range applying to the whole
        // filter, not just to its last term.
        sql += QLatin1String("AND G.data >= :Pfrom AND G.data < :Pto ");
        bind += DayRange(*date);
    }
    sql += QLatin1String("ORDER BY G.data DESC, G.idx DESC");
    QSqlQuery q = Engine(engine_).Run(sql, bind);
    return ReadLaps(q);
}

// Differs from Q_selGiri in that rows without a lap time are dropped whatever their tipo, and the
// list runs from the fastest lap to the slowest.
QList<LapRow> TDataB::Q_selGiriOggi(int32_t transp, const QDate &date)
{
    QSqlQuery q = Engine(engine_).Run(
        LapSql("SELECT * FROM girifree G WHERE (G.transp = :Ptransp OR :Ptransp = -1) "
               "AND G.tempo > '00:00:00.000' AND G.data >= :Pfrom AND G.data < :Pto ORDER BY G.tempo ASC, G.idx"),
        Binds{{":Ptransp", transp}} + DayRange(date));
    return ReadLaps(q);
}

// The best time in milliseconds for one transponder, or for all with -1. Times of one second or
// less are ignored: of 00:00:00.800 and 00:00:14.250 the second is the best.
std::optional<int32_t> TDataB::Q_meglio(int32_t transp, std::optional<QDate> date)
{
    Binds bind = {{":Ptransp", transp}};
    QString sql = LapSql("SELECT MIN(tempo) AS meglio FROM girifree WHERE (transp = :Ptransp OR :Ptransp = -1) "
                         "AND tempo > '00:00:01.000'");
    if (date) {
        sql += QLatin1String(" AND data >= :Pfrom AND data < :Pto");
        bind += DayRange(*date);
    }
    QSqlQuery q = Engine(engine_).Run(sql, bind);
    // MIN over no rows still returns one row, holding NULL, so an empty selection is settled by
    // ReadTime and not by the nullopt branch.
    return q.next() ? StoreEngine::ReadTime(q.value(0)) : std::nullopt;
}

// The callback may be empty. It is given 0 before the query and 100 once the rows are read, with
// no steps between, and the 100 doesn't come if the query throws.
QList<LapRow> TDataB::Q_migliori(int minimumSeconds, const QDate &date, const std::function<void(int)> &progress)
{
    if (progress)
        progress(0);
    // Each transponder's best lap of the day above the minimum, joined back
    // to its rows of that same day: a transponder with two laps of its best
    // time is listed twice.
    QSqlQuery q = Engine(engine_).Run(
        LapSql("WITH M AS (SELECT MIN(tempo) AS tGiro, transp FROM girifree "
               "WHERE tempo > '00:00:01.000' AND tempo > :Pminimo AND data >= :Pfrom AND data < :Pto "
               "GROUP BY transp) "
               "SELECT G.* FROM girifree G JOIN M ON G.transp = M.transp AND G.tempo = M.tGiro "
               "WHERE G.data >= :Pfrom AND G.data < :Pto ORDER BY M.tGiro, G.idx"),
        Binds{{":Pminimo", StoreEngine::TimeValue(ClampMinimumLap(minimumSeconds) * 1000)}} + DayRange(date));
    QList<LapRow> rows = ReadLaps(q);
    if (progress)
        progress(100);
    return rows;
}

std::optional<LapRow> TDataB::Q_findIdx(int32_t idx)
{
    QSqlQuery q = Engine(engine_).Run(LapSql("SELECT * FROM girifree WHERE idx = :Pidx"), {{":Pidx", idx}});
    return ReadOneLap(q);
}

// The latest row of the transponder, with or without a lap time, since tempo isn't filtered.
std::optional<LapRow> TDataB::Q_findTransp(int32_t transp)
{
    QSqlQuery q = Engine(engine_).Run(
        LapSql("SELECT * FROM girifree G WHERE transp = :Ptransp ORDER BY data DESC, idx DESC LIMIT 1"),
        {{":Ptransp", transp}});
    return ReadOneLap(q);
}

// Matches the whole surname without regard to case, and returns the latest row when several carry
// it. The search text goes through TextValue with the same width as in LapValues, so it is
// prepared just as the stored names were.
std::optional<LapRow> TDataB::Q_findNome(const QString &cognome)
{
    QSqlQuery q = Engine(engine_).Run(
        LapSql("SELECT * FROM girifree WHERE LOWER(cognome) = LOWER(:Pcognome) ORDER BY data DESC, idx DESC LIMIT 1"),
        {{":Pcognome", StoreEngine::TextValue(cognome, 20)}});
    return ReadOneLap(q);
}

// The total is the highest lap number, not the number of rows: rows numbered 1, 2 and 5 give 5.
QList<LapTotal> TDataB::Q_contaGiri()
{
    QSqlQuery q = Engine(engine_).Run(
        LapSql("SELECT transp, MAX(nGiro) AS totale FROM girifree GROUP BY transp ORDER BY transp"));
    QList<LapTotal> totals;
    while (q.next())
        totals.append({q.value(0).toInt(), q.value(1).toInt()});
    return totals;
}

// True when a row of that tipo is stamped less than 5000 ms before now. With now at 12:00:10.000 a
// row at 12:00:05.001 counts and one at 12:00:05.000 doesn't. There is no upper bound, so a row
// stamped after now counts as well.
bool TDataB::Q_lastPit(int32_t transp, int tipo, const QDateTime &now)
{
    QSqlQuery q = Engine(engine_).Run(
        LapSql("SELECT transp, data, tipo FROM girifree WHERE transp = :Ptransp AND tipo = :Ptipo AND data > :Psince"),
        {{":Ptransp", transp}, {":Ptipo", tipo}, {":Psince", StoreEngine::StampValue(now.addMSecs(-5000))}});
    return q.next();
}

// Marks every row of the transponder on that day, timed or not. Here -1 is no wildcard, it would
// only match rows stored under -1. Repeating the call changes nothing more.
void TDataB::QP_setStampati(int32_t transp, const QDate &date)
{
    Engine(engine_).Run(LapSql("UPDATE girifree SET flStampa = :Pstampato "
                               "WHERE transp = :Ptransp AND data >= :Pfrom AND data < :Pto"),
                        Binds{{":Pstampato", true}, {":Ptransp", transp}} + DayRange(date));
}

// The two filters add up: a date of the 10th with upTo the 5th deletes the whole of the 10th and
// everything before midnight at the start of the 6th, so upTo itself is included. Returns the
// number of rows deleted.
int TDataB::Q_delGiri(std::optional<QDate> date, std::optional<QDate> upTo)
{
    QStringList conditions;
    Binds bind;
    if (date) {
        conditions << QStringLiteral("(data >= :Pfrom AND data < :Pto)");
        bind += DayRange(*date);
    }
    if (upTo) {
        conditions << QStringLiteral("data < :Pbefore");
        bind.append({QStringLiteral(":Pbefore"), StoreEngine::StampValue(QDateTime(upTo->addDays(1), QTime(0, 0)))});
    }
    // With neither filter nothing is deleted. The statement must not be run then, as its WHERE
    // would have no condition.
    if (conditions.isEmpty())
        return 0;
    QSqlQuery q = Engine(engine_).Run(LapSql("DELETE FROM girifree WHERE ") + conditions.join(QLatin1String(" OR ")), bind);
    return q.numRowsAffected();
}

// Deletes on all days. -1 doesn't stand for every transponder as it does in the selects.
int TDataB::Q_delGiriTransp(int32_t transp)
{
    QSqlQuery q = Engine(engine_).Run(LapSql("DELETE FROM girifree WHERE transp = :Ptransp"), {{":Ptransp", transp}});
    return q.numRowsAffected();
}

// The floor is zero here, not one second as in Q_meglio. Rows whose categ is NULL form a group of
// their own in M but never join back, since NULL equals nothing in SQL, so they give no record.
QList<LapRow> TDataB::Q_loadRecord(const QDate &today)
{
    // The day's best lap of each category with its full row; a tie gives
    // two rows of one category.
    QSqlQuery q = Engine(engine_).Run(
        LapSql("WITH M AS (SELECT MIN(tempo) AS meglio, categ FROM girifree "
               "WHERE data >= :Pfrom AND data < :Pto AND tempo > '00:00:00.000' GROUP BY categ) "
               "SELECT G.* FROM girifree G JOIN M ON G.categ = M.categ AND G.tempo = M.meglio "
               "WHERE G.data >= :Pfrom AND G.data < :Pto ORDER BY M.meglio, G.idx"),
        DayRange(today));
    return ReadLaps(q);
}

// row.idx is ignored. RETURNING hands back the new key in the same statement, so no second query
// has to guess which row was just added.
int32_t TDataB::AppendLap(const LapRow &row)
{
    QSqlQuery q = Engine(engine_).Run(
        LapSql("INSERT INTO girifree (transp, tempo, interm1, interm2, interm3, data, flStampa, tTransp, hits, "
               "strength, battlow, trVolt, trTemp, tipo, nGiro, nome, cognome, categ, pagato) VALUES (:Ptransp, "
               ":Ptempo, :Pinterm1, :Pinterm2, :Pinterm3, :Pdata, :PflStampa, :PtTransp, :Phits, :Pstrength, "
               ":Pbattlow, :PtrVolt, :PtrTemp, :Ptipo, :PnGiro, :Pnome, :Pcognome, :Pcateg, :Ppagato) RETURNING idx"),
        LapValues(row));
    if (!q.next())
        throw StoreError("the new lap row has no key");
    return q.value(0).toInt();
}

// Writes all columns, flStampa included, so the caller must pass a row read in full; a field left
// at its default overwrites the stored value. An idx the table lacks changes nothing and raises no
// error.
void TDataB::UpdateLap(const LapRow &row)
{
    Engine(engine_).Run(
        LapSql("UPDATE girifree SET transp = :Ptransp, tempo = :Ptempo, interm1 = :Pinterm1, interm2 = :Pinterm2, "
               "interm3 = :Pinterm3, data = :Pdata, flStampa = :PflStampa, tTransp = :PtTransp, hits = :Phits, "
               "strength = :Pstrength, battlow = :Pbattlow, trVolt = :PtrVolt, trTemp = :PtrTemp, tipo = :Ptipo, "
               "nGiro = :PnGiro, nome = :Pnome, cognome = :Pcognome, categ = :Pcateg, pagato = :Ppagato "
               "WHERE idx = :Pidx"),
        LapValues(row) + Binds{{":Pidx", row.idx}});
}

int TDataB::LapTableCount()
{
    QSqlQuery q = Engine(engine_).Run(LapSql("SELECT COUNT(*) FROM girifree"));
    return q.next() ? q.value(0).toInt() : 0;
}

QList<LapRow> TDataB::LapTableRows()
{
    QSqlQuery q = Engine(engine_).Run(LapSql("SELECT * FROM girifree ORDER BY data DESC, transp, idx DESC"));
    return ReadLaps(q);
}

// The standings and the laps behind them go together: laps left over would show up in RaceLaps
// under the same transponder in the next race. The lap table isn't touched.
void TDataB::ResetRaceTables()
{
    Engine(engine_).Run(QStringLiteral("DELETE FROM garafree"));
    Engine(engine_).Run(QStringLiteral("DELETE FROM giriGaraFree"));
}

// Should a transponder have several rows, the one with the lowest idx is taken each time, so
// repeated calls agree.
std::optional<RaceRow> TDataB::FindRaceRow(int32_t transp)
{
    QSqlQuery q = Engine(engine_).Run(QStringLiteral("SELECT * FROM garafree WHERE transp = :Ptransp ORDER BY idx LIMIT 1"),
                                      {{":Ptransp", transp}});
    if (!q.next())
        return std::nullopt;
    return ReadRace(q);
}

int32_t TDataB::SaveRaceRow(const RaceRow &row)
{
    // idx 0 marks a row not stored yet. The caller has to keep the key returned from the insert in
    // its row, or the next save would insert the racer a second time.
    if (row.idx != 0) {
        Engine(engine_).Run(
            QStringLiteral("UPDATE garafree SET transp = :Ptransp, tempo = :Ptempo, tTotale = :PtTotale, best = :Pbest, "
                           "data = :Pdata, tTransp = :PtTransp, battlow = :Pbattlow, nGiro = :PnGiro, hits = :Phits, "
                           "strength = :Pstrength, trVolt = :PtrVolt, trTemp = :PtrTemp, nome = :Pnome, "
                           "cognome = :Pcognome, categ = :Pcateg WHERE idx = :Pidx"),
            RaceValues(row) + Binds{{":Pidx", row.idx}});
        return row.idx;
    }
    QSqlQuery q = Engine(engine_).Run(
        QStringLiteral("INSERT INTO garafree (transp, tempo, tTotale, best, data, tTransp, battlow, nGiro, hits, "
                       "strength, trVolt, trTemp, nome, cognome, categ) VALUES (:Ptransp, :Ptempo, :PtTotale, :Pbest, "
                       ":Pdata, :PtTransp, :Pbattlow, :PnGiro, :Phits, :Pstrength, :PtrVolt, :PtrTemp, :Pnome, "
                       ":Pcognome, :Pcateg) RETURNING idx"),
        RaceValues(row));
    if (!q.next())
        throw StoreError("the new race row has no key");
    return q.value(0).toInt();
}

void TDataB::AppendRaceLap(const RaceLapRow &lap)
{
    Engine(engine_).Run(QStringLiteral("INSERT INTO giriGaraFree (transp, nGiro, tempo) VALUES (:Ptransp, :PnGiro, :Ptempo)"),
                        {{":Ptransp", lap.transp}, {":PnGiro", lap.nGiro}, {":Ptempo", StoreEngine::TimeValue(lap.tempo)}});
}

// By best lap, or else by race position: more laps first, then the shorter total. 10 laps in 305 s
// come before 10 laps in 310 s, and both before 9 laps in 270 s. idx settles equal rows, so the
// order is stable between calls.
QList<RaceRow> TDataB::RaceRows(RaceOrder order)
{
    QSqlQuery q = Engine(engine_).Run(order == RaceOrder::ByBest
                                          ? QStringLiteral("SELECT * FROM garafree ORDER BY best ASC, idx")
                                          : QStringLiteral("SELECT * FROM garafree ORDER BY nGiro DESC, tTotale ASC, idx"));
    QList<RaceRow> rows;
    while (q.next())
        rows.append(ReadRace(q));
    return rows;
}

QList<RaceLapRow> TDataB::RaceLaps(int32_t transp)
{
    // The columns are named in the SELECT because the loop reads them by position, in the order of
    // the RaceLapRow fields.
    QSqlQuery q = Engine(engine_).Run(
        QStringLiteral("SELECT transp, nGiro, tempo FROM giriGaraFree WHERE transp = :Ptransp ORDER BY nGiro"),
        {{":Ptransp", transp}});
    QList<RaceLapRow> laps;
    while (q.next())
        laps.append({q.value(0).toInt(), q.value(1).toInt(), StoreEngine::ReadTime(q.value(2))});
    return laps;
}

bool TDataB::IsBlacklisted(int32_t transp)
{
    QSqlQuery q = Engine(engine_).Run(QStringLiteral("SELECT transp FROM blacklist WHERE transp = :Ptransp"),
                                      {{":Ptransp", transp}});
    return q.next();
}

void TDataB::AddToBlacklist(int32_t transp)
{
    // Adding a transponder already listed does nothing instead of failing. ON CONFLICT (transp)
    // needs a unique key on that column.
    Engine(engine_).Run(QStringLiteral("INSERT INTO blacklist (transp) VALUES (:Ptransp) ON CONFLICT (transp) DO NOTHING"),
                        {{":Ptransp", transp}});
}

void TDataB::RemoveFromBlacklist(int32_t transp)
{
    Engine(engine_).Run(QStringLiteral("DELETE FROM blacklist WHERE transp = :Ptransp"), {{":Ptransp", transp}});
}

QList<int32_t> TDataB::BlacklistRows()
{
    QSqlQuery q = Engine(engine_).Run(QStringLiteral("SELECT transp FROM blacklist ORDER BY transp"));
    QList<int32_t> rows;
    while (q.next())
        rows.append(q.value(0).toInt());
    return rows;
}
