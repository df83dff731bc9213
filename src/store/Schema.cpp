#include "store/Schema.h"
#include "store/LapStore.h"
#include "store/RaceStore.h"
#include "store/SqlEngine.h"
#include "store/StoreLog.h"

#include <QStringList>

#include <algorithm>

namespace {

struct Column {
    const char *name;
    ColumnType type;
    int width = 0;
};

struct Table {
    QString name;
    QList<Column> columns;
    QString primaryKey; // besides an AUTOINC column, which is its own key
    bool stamped = true;
};

// Versions 1.0 of every table but the station values.
constexpr int UserMajorVersion = 1;
constexpr int UserMinorVersion = 0;

const QList<Column> LapColumns = {
    {"idx", ColumnType::AutoInc},      {"transp", ColumnType::Integer},    {"tempo", ColumnType::Time},
    {"interm1", ColumnType::Time},     {"interm2", ColumnType::Time},      {"interm3", ColumnType::Time},
    {"data", ColumnType::Timestamp},   {"flStampa", ColumnType::Boolean},  {"tTransp", ColumnType::Time},
    {"hits", ColumnType::Integer},     {"strength", ColumnType::Integer},  {"battlow", ColumnType::Boolean},
    {"trVolt", ColumnType::Float},     {"trTemp", ColumnType::Float},      {"tipo", ColumnType::SmallInt},
    {"nGiro", ColumnType::Integer},    {"nome", ColumnType::Char, 20},     {"cognome", ColumnType::Char, 20},
    {"categ", ColumnType::Char, 10},   {"pagato", ColumnType::Boolean},   {"rowKey", ColumnType::Varchar, LapKeyWidth},
    {"tDecoder", ColumnType::BigInt},  {"kart", ColumnType::Integer},
    // The lap a passing was first timed with, kept once a correction changes it.
    {"tempoPass", ColumnType::Time},   {"nGiroPass", ColumnType::Integer},
};

// A correction of the laps (store/LapCorrection.h): what was changed, when,
// from which station, and when it was undone.
const QList<Column> CorrectionColumns = {
    {"idx", ColumnType::AutoInc},        {"chiave", ColumnType::Varchar, LapKeyWidth},
    {"tipo", ColumnType::SmallInt},      {"idxGiro", ColumnType::Integer},
    {"transp", ColumnType::Integer},     {"nGiro", ColumnType::Integer},
    {"tempo", ColumnType::Time},         {"tSplit", ColumnType::Time},
    {"transpNuovo", ColumnType::Integer}, {"tIncrocio", ColumnType::BigInt},
    {"tGiro", ColumnType::BigInt},
    {"data", ColumnType::Timestamp},     {"stazione", ColumnType::Varchar, 40},
    {"annullata", ColumnType::Timestamp}, {"stazioneAnnullo", ColumnType::Varchar, 40},
};

const QList<Column> RaceColumns = {
    {"idx", ColumnType::AutoInc},     {"transp", ColumnType::Integer},   {"tempo", ColumnType::Time},
    {"tTotale", ColumnType::Time},    {"best", ColumnType::Time},        {"data", ColumnType::Timestamp},
    {"tTransp", ColumnType::Time},    {"battlow", ColumnType::Boolean},  {"nGiro", ColumnType::Integer},
    {"hits", ColumnType::Integer},    {"strength", ColumnType::Integer}, {"trVolt", ColumnType::Float},
    {"trTemp", ColumnType::Float},    {"nome", ColumnType::Char, 20},    {"cognome", ColumnType::Char, 20},
    {"categ", ColumnType::Char, 10},   {"penalita", ColumnType::Varchar, PenaltyTextWidth},
    {"squalificato", ColumnType::Boolean}, {"kart", ColumnType::Integer},
};

const QList<Column> RaceLapColumns = {
    {"transp", ColumnType::Integer}, {"nGiro", ColumnType::Integer}, {"tempo", ColumnType::Time},
    {"kart", ColumnType::Integer}};

// Which transponder each kart carried from when until when (al empty: it
// still does), kept for good: a swap during a session leaves the kart's
// laps on two transponders, and only this tells they are one kart's.
const QList<Column> KartColumns = {{"kart", ColumnType::Integer},
                                   {"transp", ColumnType::Integer},
                                   {"dal", ColumnType::Timestamp},
                                   {"al", ColumnType::Timestamp}};

// Per decoder and point, the last passing number the lap table holds and
// that passing's time on the decoder's clock.
const QList<Column> ResumeColumns = {{"idDecoder", ColumnType::Integer},
                                     {"porta", ColumnType::Integer},
                                     {"nPassaggio", ColumnType::Integer},
                                     {"tPassaggio", ColumnType::BigInt}};

// The day's sessions in their order (ordine), and what each one left.
const QList<Column> ScheduleColumns = {
    {"idx", ColumnType::AutoInc},        {"ordine", ColumnType::Integer},        {"nome", ColumnType::Varchar, 40},
    {"tipo", ColumnType::SmallInt},      {"minuti", ColumnType::Integer},        {"giri", ColumnType::Integer},
    {"partecipanti", ColumnType::Varchar, 1000}, {"avvioAuto", ColumnType::Boolean}, {"pausa", ColumnType::Integer},
    {"grigliaDa", ColumnType::Integer},  {"inverti", ColumnType::Integer},       {"griglia", ColumnType::Varchar, 1000},
    {"stato", ColumnType::SmallInt},     {"inizio", ColumnType::Timestamp},      {"fine", ColumnType::Timestamp},
};
const QList<Column> SessionResultColumns = {
    {"idx", ColumnType::AutoInc},      {"sessione", ColumnType::Integer}, {"pos", ColumnType::Integer},
    {"transp", ColumnType::Integer},   {"nome", ColumnType::Char, 20},    {"cognome", ColumnType::Char, 20},
    {"categ", ColumnType::Char, 10},   {"nGiro", ColumnType::Integer},    {"best", ColumnType::Time},
    {"tBest", ColumnType::Timestamp},  {"tTotale", ColumnType::Time},   {"kart", ColumnType::Integer},
};

QList<Table> Tables(const StationTables &own)
{
    return {
        {"nomi",
         {{"idx", ColumnType::AutoInc},
          {"transp", ColumnType::Integer},
          {"transp2", ColumnType::Integer},
          {"nome", ColumnType::Char, 20},
          {"cognome", ColumnType::Char, 20},
          {"cat", ColumnType::Integer},
          {"pagato", ColumnType::Boolean}},
         {}},
        // num numbers the categories; SQLite counts only on a key column.
        {"cat", {{"num", ColumnType::AutoInc}, {"descriz", ColumnType::Char, 10}}, {}},
        {own.laps, LapColumns, {}},
        {own.race, RaceColumns, {}},
        {own.raceLaps, RaceLapColumns, "transp, nGiro"},
        // Every finish crossing of the race as it came; the standings are
        // computed from these.
        {own.raceCrossings,
         {{"transp", ColumnType::Integer},
          {"tDecoder", ColumnType::BigInt},
          {"tGara", ColumnType::BigInt},
          {"data", ColumnType::Timestamp},
          {"hits", ColumnType::Integer},
          {"strength", ColumnType::Integer},
          {"battlow", ColumnType::Boolean},
          {"trVolt", ColumnType::Float},
          {"trTemp", ColumnType::Float}},
         "transp, tDecoder"},
        // The race's penalties; tipo 1 added time (valore ms), 2 laps taken
        // away (valore laps), 3 stop-and-go, 4 disqualification.
        {own.penalties,
         {{"rowKey", ColumnType::Varchar, LapKeyWidth},
          {"transp", ColumnType::Integer},
          {"tipo", ColumnType::SmallInt},
          {"valore", ColumnType::Integer},
          {"motivo", ColumnType::Varchar, PenaltyReasonWidth},
          {"data", ColumnType::Timestamp},
          {"tolta", ColumnType::Boolean}},
         "rowKey"},
        {own.blacklist, {{"transp", ColumnType::Integer}}, "transp"},
        {own.values,
         {{"campo", ColumnType::Char, 20}, {"valore", ColumnType::Varchar, 250}, {"tag", ColumnType::Integer}},
         {},
         false},
        {"linkTransp", {{"nomeid", ColumnType::Integer}, {"transp", ColumnType::Integer}}, {}},
        {own.resume, ResumeColumns, "idDecoder, porta"},
        {own.schedule, ScheduleColumns, {}},
        {own.sessionResults, SessionResultColumns, {}},
        {own.corrections, CorrectionColumns, {}},
        {own.karts, KartColumns, {}},
    };
}

QString CreateStatement(const StoreEngine &engine, const Table &t)
{
    QStringList parts;
    for (const Column &c : t.columns)
        parts << QString::fromLatin1(c.name) + QLatin1Char(' ') + engine.TypeName(c.type, c.width);
    if (!t.primaryKey.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(t.primaryKey);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.name, parts.join(QStringLiteral(", ")));
}

// Fields that the tables of earlier versions lack.
void AddMissingColumns(StoreEngine &engine, const QString &table, const QList<Column> &wanted)
{
    const QStringList have = engine.Columns(table);
    for (const Column &c : wanted) {
        const QString name = QString::fromLatin1(c.name);
        if (have.contains(name.toLower()))
            continue;
        QString error;
        if (!engine.TryRun(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                               .arg(table, name, engine.TypeName(c.type, c.width)),
                           &error))
            qCWarning(lcStore) << "upgrade of" << table << "failed at" << name << error;
    }
}

// Before each station kept its own tables on a foreign server, they all
// shared the race tables, the station values, the resume points and the
// disabled transponders. A station's own table, when it has none yet, is
// made from the shared one with its rows, in one transaction: a copy that
// fails leaves no table, and the next start tries again. The lap table was
// always the station's own.
void TakeOverSharedTables(StoreEngine &engine, const StationTables &own, QString *lastSql)
{
    if (own.Shared())
        return;
    const QList<Table> ownTables = Tables(own);
    for (const auto &[shared, mine] : own.Pairs()) {
        if (mine == own.laps || !engine.Columns(mine).isEmpty())
            continue;
        const QStringList sharedColumns = engine.Columns(shared);
        if (sharedColumns.isEmpty())
            continue;
        const auto table = std::find_if(ownTables.begin(), ownTables.end(), [&](const Table &t) { return t.name == mine; });
        QStringList copied;
        for (const Column &c : table->columns)
            if (c.type != ColumnType::AutoInc && sharedColumns.contains(QString::fromLatin1(c.name).toLower()))
                copied << QString::fromLatin1(c.name);
        engine.Begin();
        try {
            *lastSql = CreateStatement(engine, *table);
            engine.Run(*lastSql);
            *lastSql = QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2").arg(mine, shared, copied.join(QStringLiteral(", ")));
            engine.Run(*lastSql);
            engine.Commit();
        } catch (const StoreError &) {
            engine.Rollback();
            throw;
        }
        qCInfo(lcStore) << "table" << mine << "made from the shared" << shared;
    }
}

// The search by family name (the window's and the web pages') finds the
// newest row of that name in any letter case: on this index it reads a few
// rows instead of the season. Added to an existing lap table at its next start.
void AddNameSearchIndex(StoreEngine &engine, const QString &lapTable)
{
    QString error;
    if (!engine.TryRun(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_cognome ON %1 (LOWER(cognome), data DESC, idx DESC)")
                           .arg(lapTable),
                       &error))
        qCWarning(lcStore) << "index creation stopped:" << lapTable << "cognome" << error;
}

void StampVersion(StoreEngine &engine, const QString &table)
{
    engine.Run(QStringLiteral("INSERT INTO tableVersions (tableName, major, minor) VALUES (:Ptable, :Pmajor, :Pminor) "
                              "ON CONFLICT (tableName) DO UPDATE SET major = :Pmajor, minor = :Pminor"),
               {{":Ptable", table.toLower()}, {":Pmajor", UserMajorVersion}, {":Pminor", UserMinorVersion}});
}

} // namespace

void CreateOrUpgradeSchema(StoreEngine &engine, const StationTables &own, QString *lastSql)
{
    // The engines keep no version on a table; this table keeps it instead.
    *lastSql = QStringLiteral("CREATE TABLE IF NOT EXISTS tableVersions "
                              "(tableName VARCHAR(40) PRIMARY KEY, major INTEGER, minor INTEGER)");
    engine.Run(*lastSql);
    TakeOverSharedTables(engine, own, lastSql);
    const QList<Table> tables = Tables(own);
    for (const Table &t : tables) {
        *lastSql = CreateStatement(engine, t);
        engine.Run(*lastSql);
        if (t.stamped)
            StampVersion(engine, t.name);
    }

    AddMissingColumns(engine, own.laps, LapColumns);
    AddMissingColumns(engine, own.race, RaceColumns);
    AddMissingColumns(engine, own.raceLaps, RaceLapColumns);
    AddMissingColumns(engine, "nomi", {{"pagato", ColumnType::Boolean}});
    AddMissingColumns(engine, own.resume, ResumeColumns);

    // Index names are one name space per database in both engines, so each
    // carries its table's name: girifree_indice1, garafree_indice1 ...
    const QList<std::pair<QString, QString>> indices = {
        {own.laps + "_indice1 ON " + own.laps, "(data DESC, transp)"},
        {own.laps + "_indice2 ON " + own.laps, "(tempo, transp)"},
        // One driver's laps without reading the season's.
        {own.laps + "_indice3 ON " + own.laps, "(transp, data DESC)"},
        // A passing's row found again when the spool replays it.
        {own.laps + "_indice4 ON " + own.laps, "(rowKey)"},
        // The lap counters at start: each transponder's last lap number and
        // last finish on the decoder's clock.
        {own.laps + "_indice5 ON " + own.laps, "(transp, nGiro)"},
        {own.laps + "_indice6 ON " + own.laps, "(transp, tDecoder)"},
        // A kart's lap count at start, across the transponders it carried.
        {own.laps + "_indice7 ON " + own.laps, "(kart, nGiro)"},
        {own.corrections + "_chiave ON " + own.corrections, "(chiave)"},
        {own.race + "_indice1 ON " + own.race, "(transp)"},
        {own.race + "_idTempo ON " + own.race, "(best ASC)"},
        {own.race + "_idGiri ON " + own.race, "(nGiro DESC, tTotale ASC)"},
        {own.values + "_indice1 ON " + own.values, "(campo)"},
        {own.sessionResults + "_indice1 ON " + own.sessionResults, "(sessione, pos)"},
    };
    for (const auto &[target, columns] : indices) {
        QString error;
        if (!engine.TryRun(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 %2").arg(target, columns), &error)) {
            qCWarning(lcStore) << "index creation stopped:" << target << error;
            break;
        }
    }
    AddNameSearchIndex(engine, own.laps);
}

void CreateSpoolSchema(StoreEngine &engine)
{
    // seq keeps the writes in order and is never given twice; kind tells a
    // passing's lap row from a race crossing or a race reset. A lap row is
    // kept as the table has it, idx naming the table's row the passing
    // completes (0: none, a new row), with the resume point of its passing.
    // A crossing keeps the racer's standings row in the same fields, and
    // the race times of its own.
    Table spool{QStringLiteral("spool"), {{"seq", ColumnType::AutoInc}, {"kind", ColumnType::SmallInt}}, {}, false};
    for (const Column &c : LapColumns)
        spool.columns.append(c.type == ColumnType::AutoInc ? Column{c.name, ColumnType::Integer} : c);
    spool.columns += {{"idDecoder", ColumnType::Integer}, {"porta", ColumnType::Integer},
                      {"nPassaggio", ColumnType::Integer}, {"tPassaggio", ColumnType::BigInt},
                      {"tTotale", ColumnType::Time},        {"best", ColumnType::Time},
                      // A crossing's race time; a penalty's reason, the
                      // penalties a standings row shows.
                      {"tGara", ColumnType::BigInt},        {"testo", ColumnType::Varchar, 250},
                      // The lap a crossing closed, where its standings row
                      // counts fewer (a penalty).
                      {"nGiroGara", ColumnType::Integer},
                      // Why the tables refused it: a write set aside for the
                      // operator, no longer replayed. Empty while it waits.
                      {"refused", ColumnType::Varchar, 250},
                      // A correction of the laps, as its JSON text; a
                      // passing whose runner's laps are computed again with it.
                      {"correction", ColumnType::Varchar, 1000}, {"recompute", ColumnType::Boolean}};
    engine.Run(CreateStatement(engine, spool));
    // A spool kept by an earlier version across its update.
    AddMissingColumns(engine, spool.name, spool.columns);
}
