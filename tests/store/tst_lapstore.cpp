// The lap store on a fresh SQLite file and on the PostgreSQL test server:
// the same cases must give the same results on both.
#include "store/StationFixture.h"
#include "store/SqlEngine.h"
#include "codec/TimeValues.h"

#include <QFile>
#include <QSqlError>
#include <QSqlRecord>

#include <ctime>
#include <functional>

namespace {

// Day1 is the date of the fixture's clock (StationFixture::now), Day0 the day before it. The
// expected results lean on that: Q_contaGiri takes no day, yet its totals are those of Day1 alone.
// Moving either date, or the clock, means working out the expected strings again.
const QDate Day0(2026, 12, 13);
const QDate Day1(2026, 12, 14);

// Lap times are held in whole milliseconds: Ms(1, 2, 500) is 60000 + 2000 + 500 = 62500.
int Ms(int minutes, int seconds, int millis)
{
    return minutes * 60000 + seconds * 1000 + millis;
}

// Builds a row with only the fields the queries look at; the others keep LapRow's defaults. A
// tempo of nullopt is a row without a lap time, which is not the same as 0. The first name is made
// from the transponder, "N12" for 12, and only when there is a surname, so a lap without a driver
// has neither.
LapRow Lap(int transp, const QDate &day, QTime at, std::optional<int> tempo, int nGiro, const QString &cognome = {},
           const QString &categ = {}, int16_t tipo = 0)
{
    LapRow r;
    r.transp = transp;
    r.data = QDateTime(day, at);
    r.tempo = tempo;
    r.nGiro = nGiro;
    r.cognome = cognome;
    r.nome = cognome.isEmpty() ? QString() : QStringLiteral("N") + QString::number(transp);
    r.categ = categ;
    r.tipo = tipo;
    return r;
}

// The laps every query case starts from, by label.
QList<std::pair<QString, LapRow>> LapFixture()
{
    // The rows are stored in this order, so L7 and L8 get later ids than L1 to L6 although they
    // are a day older: a query that sorted by id instead of time would show it. L2, L3 and L4 tie
    // at 61000 ms, L5 is a lap of one second, L9 has a time of 0 and L6 is a pit row (tipo 1) with
    // no time. Changing a row here changes the expected text of many cases.
    return {
        {"L1", Lap(12, Day1, QTime(10, 0), Ms(1, 2, 500), 1, "Rossi", "125")},
        {"L2", Lap(12, Day1, QTime(10, 1, 2, 500), Ms(1, 1, 0), 2, "Rossi", "125")},
        {"L3", Lap(34, Day1, QTime(10, 2), Ms(1, 1, 0), 1, "Bianchi", "125")},
        {"L4", Lap(34, Day1, QTime(10, 3), Ms(1, 1, 0), 2, "Bianchi", "125")},
        {"L5", Lap(56, Day1, QTime(10, 4), Ms(0, 1, 0), 1, {}, "60")},
        {"L6", Lap(12, Day1, QTime(10, 5), std::nullopt, 0, {}, {}, 1)},
        {"L7", Lap(12, Day0, QTime(9, 0), Ms(0, 59, 0), 1, "Rossi", "125")},
        {"L8", Lap(34, Day0, QTime(9, 1), Ms(1, 1, 0), 1, "Bianchi", "125")},
        {"L9", Lap(56, Day1, QTime(10, 6), 0, 0, {}, "60")},
        {"L10", Lap(78, Day1, QTime(10, 7), Ms(0, 45, 0), 1, {}, "60")},
        {"L11", Lap(90, Day1, QTime(10, 8), Ms(0, 50, 0), 1, "Verdi", "KZ")},
    };
}

// Maps the ids the store gave out back to the labels of LapFixture, so that a case can state its
// rows as "L2 L1" without knowing any id.
struct Filled {
    QMap<int, QString> labelOf;
    QString Labels(const QList<LapRow> &rows) const
    {
        // Keeps the order of the rows, so comparing the text checks the sorting as well as the
        // selection. A row that is not from the fixture shows as "?" instead of vanishing from the
        // result.
        QStringList out;
        for (const LapRow &r : rows)
            out << labelOf.value(r.idx, QStringLiteral("?"));
        return out.join(QLatin1Char(' '));
    }
    // A query that found nothing gives "-", the same mark TimeText uses for a missing time.
    QString Label(const std::optional<LapRow> &row) const { return row ? labelOf.value(row->idx) : QStringLiteral("-"); }
};

// Must run on an empty lap table: the cases count rows and expect the eleven of the fixture and no
// others.
Filled FillLaps(TDataB &db)
{
    Filled f;
    // The id comes from AppendLap's return value and is never assumed, as the two engines number
    // their rows by their own means.
    for (const auto &[label, row] : LapFixture())
        f.labelOf.insert(db.laps.AppendLap(row), label);
    return f;
}

// Keeps a time of zero apart from a missing one: 0 gives "00:00:00.000", nullopt gives "-".
QString TimeText(std::optional<int32_t> ms)
{
    return ms ? TimeFromMs(*ms).toString(QStringLiteral("HH:mm:ss.zzz")) : QStringLiteral("-");
}

// One case of the named queries: what it does on the filled lap table and
// what it must give, on either engine.
struct QueryCase {
    // Becomes part of the test row's name, after the engine, so it should be unique within the
    // list.
    const char *name;
    const char *expected;
    // Gets the store already filled by FillLaps and returns its findings as one line of text. It
    // may change the table freely, because each test row opens a station of its own.
    std::function<QString(TDataB &, const Filled &)> run;
};

const QList<QueryCase> &QueryCases()
{
    static const QList<QueryCase> cases = {
        {"selGiri every transponder every day", "L11 L10 L6 L5 L4 L3 L2 L1 L8 L7", [](TDataB &db, const Filled &f) { return f.Labels(db.laps.Q_selGiri(-1, std::nullopt)); }},
        {"selGiri one transponder with pits", "L6 L2 L1 L7", [](TDataB &db, const Filled &f) { return f.Labels(db.laps.Q_selGiri(12, std::nullopt)); }},
        {"selGiri one day", "L8 L7", [](TDataB &db, const Filled &f) { return f.Labels(db.laps.Q_selGiri(-1, Day0)); }},
        {"selGiriOggi fastest first", "L5 L10 L11 L2 L3 L4 L1", [](TDataB &db, const Filled &f) { return f.Labels(db.laps.Q_selGiriOggi(-1, Day1)); }},
        {"selGiriOggi one transponder", "L3 L4", [](TDataB &db, const Filled &f) { return f.Labels(db.laps.Q_selGiriOggi(34, Day1)); }},
        {"meglio of the day", "00:00:45.000", [](TDataB &db, const Filled &) { return TimeText(db.laps.Q_meglio(-1, Day1)); }},
        {"meglio ignores one second", "-", [](TDataB &db, const Filled &) { return TimeText(db.laps.Q_meglio(56, Day1)); }},
        {"meglio every day", "00:00:59.000", [](TDataB &db, const Filled &) { return TimeText(db.laps.Q_meglio(12, std::nullopt)); }},
        {"migliori ties and repeats", "L10 L11 L2 L3 L4", [](TDataB &db, const Filled &f) { return f.Labels(db.laps.Q_migliori(0, 0, Day1)); }},
        {"migliori above the minimum", "L2 L3 L4", [](TDataB &db, const Filled &f) { return f.Labels(db.laps.Q_migliori(55, 0, Day1)); }},
        {"migliori minimum clamped", "L2 L3 L4", [](TDataB &db, const Filled &f) { return f.Labels(db.laps.Q_migliori(75, 0, Day1)); }},
        {"findIdx", "L3", [](TDataB &db, const Filled &f) { return f.Label(db.laps.Q_findIdx(f.labelOf.key("L3"))); }},
        {"findTransp newest row", "L6", [](TDataB &db, const Filled &f) { return f.Label(db.laps.Q_findTransp(12)); }},
        {"findTransp unknown", "-", [](TDataB &db, const Filled &f) { return f.Label(db.laps.Q_findTransp(4242)); }},
        {"findNome any letter case", "L4", [](TDataB &db, const Filled &f) { return f.Label(db.laps.Q_findNome("bIANCHI")); }},
        {"contaGiri", "12:2 34:2 56:1 78:1 90:1",
         [](TDataB &db, const Filled &) {
             QStringList out;
             for (const LapTotal &t : db.laps.Q_contaGiri())
                 out << QStringLiteral("%1:%2").arg(t.transp).arg(t.totale);
             return out.join(QLatin1Char(' '));
         }},
        {"lastPit within 5 s", "1 0 0",
         [](TDataB &db, const Filled &) {
             return QStringLiteral("%1 %2 %3")
                 .arg(db.laps.Q_lastPit(12, 1, QDateTime(Day1, QTime(10, 5, 3))))
                 .arg(db.laps.Q_lastPit(12, 1, QDateTime(Day1, QTime(10, 5, 6))))
                 .arg(db.laps.Q_lastPit(12, 2, QDateTime(Day1, QTime(10, 5, 3))));
         }},
        {"setStampati one day", "L6 L2 L1",
         [](TDataB &db, const Filled &f) {
             db.laps.QP_setStampati(12, Day1);
             QList<LapRow> printed;
             for (const LapRow &r : db.laps.Q_selGiri(-1, std::nullopt))
                 if (r.flStampa)
                     printed << r;
             return f.Labels(printed);
         }},
        {"delGiri both missing deletes nothing", "0",
         [](TDataB &db, const Filled &) { return QString::number(db.laps.Q_delGiri(std::nullopt, std::nullopt)); }},
        {"delGiri one date", "L8 L7",
         [](TDataB &db, const Filled &f) {
             db.laps.Q_delGiri(Day1, std::nullopt);
             return f.Labels(db.laps.Q_selGiri(-1, std::nullopt));
         }},
        {"delGiri up to a date", "9 ",
         [](TDataB &db, const Filled &f) {
             db.laps.Q_delGiri(std::nullopt, Day0);
             return QString::number(db.laps.LapTableCount()) + QLatin1Char(' ') + f.Labels(db.laps.Q_selGiri(-1, Day0));
         }},
        {"delGiriTransp", "7",
         [](TDataB &db, const Filled &) {
             db.laps.Q_delGiriTransp(12);
             return QString::number(db.laps.LapTableCount());
         }},
        // 125: three laps tie on 1:01.000; 60: its record lap has no name
        // in the row (LoadDayRecords skips it) and its 1-second pass is a
        // double read; KZ: Verdi.
        {"loadRecord ties and unnamed", "L10 L11 L2 L3 L4", [](TDataB &db, const Filled &f) { return f.Labels(db.laps.Q_loadRecord(Day1, 0, 0, false)); }},
        // 60 and KZ have only laps under the minimum: cut, no record.
        {"loadRecord without cut laps", "L2 L3 L4", [](TDataB &db, const Filled &f) { return f.Labels(db.laps.Q_loadRecord(Day1, 55, 0, false)); }},
        {"loadRecord without disabled transponders", "L10 L11 L2",
         [](TDataB &db, const Filled &f) {
             db.drivers.AddToBlacklist(34);
             return f.Labels(db.laps.Q_loadRecord(Day1, 0, 0, false));
         }},
        {"loadRecord only registered drivers", "L11",
         [](TDataB &db, const Filled &f) {
             LapRow paid = *db.laps.Q_findIdx(f.labelOf.key("L11"));
             paid.pagato = true;
             db.laps.UpdateLap(paid);
             return f.Labels(db.laps.Q_loadRecord(Day1, 0, 0, true));
         }},
        {"lap row round trip", "2026-12-14T23:59:59.999 00:01:02.345 00:00:20.001 00:00:00.000 - 23:59:59.999 3.25 -4.5 1 1 17 120 Neri|KZ2",
         [](TDataB &db, const Filled &) {
             LapRow r = Lap(7, Day1, QTime(23, 59, 59, 999), Ms(1, 2, 345), 3, "Neri", "KZ2");
             r.interm1 = Ms(0, 20, 1);
             r.interm2 = 0;
             r.tTransp = NoLapYetMs;
             r.trVolt = 3.25;
             r.trTemp = -4.5;
             r.battlow = true;
             r.pagato = true;
             r.hits = 17;
             r.strength = 120;
             const LapRow back = *db.laps.Q_findIdx(db.laps.AppendLap(r));
             return QStringList{back.data.toString(Qt::ISODateWithMs), TimeText(back.tempo), TimeText(back.interm1),
                                TimeText(back.interm2), TimeText(back.interm3), TimeText(back.tTransp),
                                QString::number(back.trVolt), QString::number(back.trTemp),
                                QString::number(back.battlow), QString::number(back.pagato),
                                QString::number(back.hits), QString::number(back.strength), back.cognome + "|" + back.categ}
                 .join(QLatin1Char(' '));
         }},
        {"update completes a split row", "00:01:10.000 00:00:25.000 4",
         [](TDataB &db, const Filled &) {
             LapRow r = *db.laps.Q_findIdx(db.laps.AppendLap(Lap(8, Day1, QTime(11, 0), std::nullopt, 0)));
             r.tempo = Ms(1, 10, 0);
             r.interm3 = Ms(0, 25, 0);
             r.nGiro = 4;
             db.laps.UpdateLap(r);
             const LapRow back = *db.laps.Q_findIdx(r.idx);
             return TimeText(back.tempo) + " " + TimeText(back.interm3) + " " + QString::number(back.nGiro);
         }},
        {"update keeps the printed mark", "1 00:01:10.000",
         [](TDataB &db, const Filled &) {
             LapRow r = *db.laps.Q_findIdx(db.laps.AppendLap(Lap(9, Day1, QTime(11, 0), std::nullopt, 0)));
             db.laps.QP_setStampati(9, Day1);
             r.tempo = Ms(1, 10, 0); // the row as timing holds it: not printed
             db.laps.UpdateLap(r);
             const LapRow back = *db.laps.Q_findIdx(r.idx);
             return QString::number(back.flStampa) + " " + TimeText(back.tempo);
         }},
    };
    return cases;
}

void AddEngineRows(const std::function<void(const char *, StationFixture::Engine)> &add)
{
    add("sqlite", StationFixture::Sqlite);
    add("postgres", StationFixture::Postgres);
}

// Opens a fresh station of the row's engine, or fails/skips the test.
// "decoder/point/passing@time", sorted.
QStringList ResumeText(const QList<codec::ResumePoint> &points)
{
    QStringList text;
    for (const codec::ResumePoint &r : points)
        text << QStringLiteral("%1/%2/%3@%4")
                    .arg(r.decoderId, 0, 16)
                    .arg(r.point)
                    .arg(r.lastPassing)
                    .arg(r.lastTimeMs ? QString::number(*r.lastTimeMs) : QStringLiteral("-"));
    text.sort();
    return text;
}

// Tables of an earlier version where the station's database is to be, by
// the statements given; an empty text, or what went wrong.
QString WriteOldTables(StationFixture &station, const QStringList &statements)
{
    QString error;
    if (station.engine() == StationFixture::Postgres) {
        PgRun(station.Pg(), "vortak5_store", statements, &error, "usr_vortak", PgStationPassword);
        return error;
    }
    if (!QDir().mkpath(station.Path("data/Dralvine/VortakKestrino")))
        return QStringLiteral("no data folder");
    {
        QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "old");
        file.setDatabaseName(station.Path("data/Dralvine/VortakKestrino/Vortak.db"));
        if (!file.open())
            error = file.lastError().text();
        for (const QString &sql : statements)
            if (error.isEmpty() && !QSqlQuery(file).exec(sql))
                error = sql;
        file.close();
    }
    QSqlDatabase::removeDatabase("old");
    return error;
}

#define OPEN_STATION(fixture, db)                                                                                \
    if ((fixture).engine() == StationFixture::Postgres)                                                          \
        REQUIRE_PG((fixture).Pg());                                                                              \
    {                                                                                                            \
        QString log;                                                                                             \
        QVERIFY2((fixture).PrepareServer(&log), qPrintable(log));                                                \
    }                                                                                                            \
    std::unique_ptr<TDataB> db = (fixture).OpenClean();                                                          \
    QVERIFY(db)

} // namespace

// Lets the enum be a QTest data column. The macro specialises a template of Qt's, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(StationFixture::Engine)

class TestLapStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot before the first test, so the zone is set before a station is
    // opened. Rome is one hour ahead of UTC in December: a lap stored as 10:00 and wrongly
    // converted would come back as 9:00 or 11:00.
    void initTestCase()
    {
        // Timestamps are the station's wall-clock time: a zone away from UTC
        // shows any shift on the way to the server and back.
        qputenv("TZ", "Europe/Rome");
        // Makes the C library read the changed TZ variable.
        tzset();
    }

    void queries_data()
    {
        QTest::addColumn<StationFixture::Engine>("engine");
        QTest::addColumn<int>("index");
        AddEngineRows([](const char *engine, StationFixture::Engine e) {
            // The row carries the position of the case, not the case itself, and is named after
            // engine and case, such as "sqlite: findIdx", so a single one can be run by name.
            for (int i = 0; i < QueryCases().size(); ++i)
                QTest::addRow("%s: %s", engine, QueryCases()[i].name) << e << i;
        });
    }

    // Opens a fresh station for every row; on PostgreSQL that drops the database and prepares it
    // again. This is what keeps the deleting and marking cases from affecting the others.
    void queries()
    {
        QFETCH(StationFixture::Engine, engine);
        QFETCH(int, index);
        // Declared before the store that OPEN_STATION makes, so that the store is destroyed first
        // and the temporary folder with its file only after it.
        StationFixture station(engine);
        OPEN_STATION(station, db);
        const Filled filled = FillLaps(*db);
        const QueryCase &c = QueryCases()[index];
        QCOMPARE(c.run(*db, filled), QString(c.expected));
    }

    // One row per engine. Other data slots call it as well, so a column added here reaches their
    // tests too.
    void freshSchema_data()
    {
        QTest::addColumn<StationFixture::Engine>("engine");
        AddEngineRows([](const char *engine, StationFixture::Engine e) { QTest::newRow(engine) << e; });
    }

    void freshSchema()
    {
        QFETCH(StationFixture::Engine, engine);
        StationFixture station(engine);
        OPEN_STATION(station, db);
        db.reset();

        const QStringList tables = {"nomi", "cat", "girifree", "garafree", "girigarafree", "blacklist", "impostafree", "linktransp",
                                    "resumefree", "correzionifree", "schedulefree", "sessionresultsfree"};
        const QStringList indices = {"girifree_indice1", "girifree_indice2", "girifree_indice3", "garafree_indice1", "garafree_idtempo",
                                     "garafree_idgiri", "impostafree_indice1", "girifree_cognome",
                                     "correzionifree_chiave", "sessionresultsfree_indice1"};
        QStringList haveTables, haveIndices, stamps;
        if (engine == StationFixture::Sqlite) {
            QVERIFY(QFile::exists(station.Path("data/Dralvine/VortakKestrino/Vortak.db")));
            QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "inspect");
            file.setDatabaseName(station.Path("data/Dralvine/VortakKestrino/Vortak.db"));
            QVERIFY(file.open());
            QSqlQuery q(file);
            q.exec("SELECT lower(name), type FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
            while (q.next())
                (q.value(1).toString() == "index" ? haveIndices : haveTables) << q.value(0).toString();
            q.exec("SELECT tableName || ' ' || major || '.' || minor FROM tableVersions ORDER BY 1");
            while (q.next())
                stamps << q.value(0).toString();
            q.exec("PRAGMA journal_mode");
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QString("wal"));
            file.close();
            file = QSqlDatabase();
            QSqlDatabase::removeDatabase("inspect");
        } else {
            haveTables = PgRun(station.Pg(), "vortak5_store", {"SELECT tablename FROM pg_tables WHERE schemaname = 'public'"});
            haveIndices = PgRun(station.Pg(), "vortak5_store", {"SELECT indexname FROM pg_indexes WHERE schemaname = 'public'"});
            stamps = PgRun(station.Pg(), "vortak5_store",
                           {"SELECT tableName || ' ' || major || '.' || minor FROM tableVersions ORDER BY 1"});
        }
        for (const QString &t : tables)
            QVERIFY2(haveTables.contains(t), qPrintable(t + " missing from " + haveTables.join(',')));
        for (const QString &i : indices)
            QVERIFY2(haveIndices.contains(i), qPrintable(i + " missing from " + haveIndices.join(',')));
        QCOMPARE(stamps, QStringList({"blacklist 1.0", "cat 1.0", "correzionifree 1.0", "garafree 1.0", "girifree 1.0",
                                      "girigarafree 1.0", "karttransp 1.0", "linktransp 1.0", "nomi 1.0",
                                      "passaggigarafree 1.0", "penalitagarafree 1.0", "resumefree 1.0",
                                      "schedulefree 1.0", "sessionresultsfree 1.0"}));
    }

    void oldLapTableUpgraded_data() { freshSchema_data(); }

    void oldLapTableUpgraded()
    {
        QFETCH(StationFixture::Engine, engine);
        StationFixture station(engine);
        if (engine == StationFixture::Postgres)
            REQUIRE_PG(station.Pg());
        QString log;
        QVERIFY2(station.PrepareServer(&log), qPrintable(log));

        // The lap table of an early version: no third split, kind, lap
        // number, transponder readings or driver fields.
        const QStringList old = {
            "CREATE TABLE girifree (idx INTEGER PRIMARY KEY, transp INTEGER, tempo TEXT, interm1 TEXT, interm2 TEXT, "
            "data TEXT, flStampa BOOLEAN, tTransp TEXT, hits INTEGER, strength INTEGER, battlow BOOLEAN)",
            "INSERT INTO girifree VALUES (1, 12, '00:01:02.500', NULL, NULL, '2026-12-14 10:00:00.000', false, NULL, 3, 80, false)",
            "INSERT INTO girifree VALUES (2, 12, '00:01:01.000', NULL, NULL, '2026-12-14 10:01:01.000', true, NULL, 4, 90, false)"};
        QStringList pgOld = old;
        pgOld[0] = "CREATE TABLE girifree (idx SERIAL PRIMARY KEY, transp INTEGER, tempo TIME(3), interm1 TIME(3), "
                   "interm2 TIME(3), data TIMESTAMP(3), flStampa BOOLEAN, tTransp TIME(3), hits INTEGER, "
                   "strength INTEGER, battlow BOOLEAN)";
        pgOld << "SELECT setval('girifree_idx_seq', 2)";
        const QString error = WriteOldTables(station, engine == StationFixture::Sqlite ? old : pgOld);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        std::unique_ptr<TDataB> db = station.OpenClean();
        QVERIFY(db);
        const QList<LapRow> rows = db->laps.Q_selGiri(-1, std::nullopt);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].tempo, std::optional<int32_t>(Ms(1, 2, 500)));
        QCOMPARE(rows[0].hits, 4);
        QVERIFY(rows[0].flStampa);
        QCOMPARE(rows[0].nGiro, 0);
        QCOMPARE(rows[0].cognome, QString());
        QCOMPARE(rows[0].interm3, std::optional<int32_t>());

        LapRow next = Lap(12, Day1, QTime(10, 2), Ms(1, 0, 0), 3, "Rossi", "125");
        next.interm3 = Ms(0, 30, 0);
        const int idx = db->laps.AppendLap(next);
        QCOMPARE(idx, 3);
        QCOMPARE(db->laps.Q_findIdx(idx)->cognome, QString("Rossi"));
        QCOMPARE(db->laps.Q_findIdx(idx)->interm3, next.interm3);
    }

    // The questions the web pages ask at every request read a day, or one
    // driver, by index: none of them reads the season's lap table. The
    // server counts the rows each reads, by index or not.
    void pageQuestionsReadNoSeason_data()
    {
        QTest::addColumn<int>("question");
        const char *names[] = {"driver by name", "laps of a day", "one driver's laps of a day", "one driver's best of today",
                               "best laps of a day", "day records"};
        for (int i = 0; i < 6; ++i)
            QTest::newRow(names[i]) << i;
    }
    void pageQuestionsReadNoSeason()
    {
        QFETCH(int, question);
        StationFixture station(StationFixture::Postgres);
        OPEN_STATION(station, db);
        // A season: 300 days, 100 laps a day of 400 drivers.
        QString error;
        PgRun(station.Pg(), "vortak5_store",
              {"INSERT INTO girifree (transp, tempo, data, tipo, nGiro, cognome, nome, categ) "
               "SELECT i % 400, TIME '00:01:00' + i % 997 * INTERVAL '1 millisecond', "
               "TIMESTAMP '2026-02-17 08:00' + i / 100 * INTERVAL '1 day' + i % 100 * INTERVAL '1 minute', "
               "0, i / 400, 'Pilota' || (i % 400), 'Nome', 'KZ' || (i % 5) FROM generate_series(1, 30099) AS i",
               // A driver seen once, on the season's first day.
               "INSERT INTO girifree (transp, tempo, data, tipo, nGiro, cognome) "
               "VALUES (999, TIME '00:01:05', TIMESTAMP '2026-02-17 07:00', 0, 1, 'Antico')",
               "ANALYZE girifree"},
              &error, "usr_vortak", PgStationPassword);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QDate day(2026, 12, 14);
        // Counted by the server for this transaction, together with what it
        // has not yet filed of the session's earlier ones.
        const auto rowsRead = [] {
            QSqlQuery read(StoreConnection());
            return read.exec("SELECT seq_tup_read + COALESCE(idx_tup_fetch, 0) FROM pg_stat_xact_user_tables "
                             "WHERE relname = 'girifree'") && read.next()
                       ? read.value(0).toInt()
                       : -1;
        };
        auto t = db->Begin();
        const int before = rowsRead();
        QVERIFY(before >= 0);
        switch (question) {
        case 0: QVERIFY(db->laps.Q_findNome("antico")); break;
        case 1: QVERIFY(!db->laps.Q_selGiri(-1, day).isEmpty()); break;
        case 2: QVERIFY(!db->laps.Q_selGiri(17, day).isEmpty()); break;
        case 3: db->laps.Q_selGiriOggi(17, day); break;
        case 4: QVERIFY(!db->laps.Q_migliori(20, 0, day).isEmpty()); break;
        case 5: QVERIFY(!db->laps.Q_loadRecord(day, 0, 0, false).isEmpty()); break;
        }
        // A day holds 100 rows, the season 30,100.
        const int read = rowsRead() - before;
        QVERIFY2(read <= 1000, qPrintable(QStringLiteral("%1 rows read").arg(read)));
    }

    void stationValues_data() { freshSchema_data(); }

    // Checks the station's named values: the default is returned for a name that was never
    // written, and a second write replaces the first.
    void stationValues()
    {
        QFETCH(StationFixture::Engine, engine);
        StationFixture station(engine);
        OPEN_STATION(station, db);
        QCOMPARE(db->values.ReadStationValue("typeD", "0"), QString("0"));
        db->values.WriteStationValue("typeD", "4");
        db->values.WriteStationValue("typeD", "7");
        db->values.WriteStationValue("ser0", "1");
        QCOMPARE(db->values.ReadStationValue("typeD", "0"), QString("7"));
        QCOMPARE(db->values.ReadStationValue("ser0", "0"), QString("1"));
        // ser0 has been written and ser1 has not, so the default must still come back for the
        // neighbouring name.
        QCOMPARE(db->values.ReadStationValue("ser1", "0"), QString("0"));
        db.reset();
        // A second station start finds the values and still one row each.
        db = station.OpenClean();
        QVERIFY(db);
        db->values.WriteStationValue("typeD", "3");
        QCOMPARE(db->values.ReadStationValue("typeD", "0"), QString("3"));
        db.reset();
        // typeD was written three times over two starts (4, 7, 3) and must still be a single row.
        // Reading the value alone would not reveal duplicates.
        const QString count = "SELECT COUNT(*) FROM impostaFree WHERE campo = 'typeD'";
        if (engine == StationFixture::Postgres) {
            QCOMPARE(PgRun(station.Pg(), "vortak5_store", {count}), QStringList{"1"});
        } else {
            QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "inspect");
            file.setDatabaseName(station.Path("data/Dralvine/VortakKestrino/Vortak.db"));
            QVERIFY(file.open());
            QSqlQuery q(file);
            QVERIFY(q.exec(count) && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            // The query goes first, then the connection is closed and its handle dropped; Qt
            // expects neither a query nor a handle in use when removeDatabase runs.
            q = QSqlQuery();
            file.close();
            file = QSqlDatabase();
            QSqlDatabase::removeDatabase("inspect");
        }
    }

    void resumePoints_data() { freshSchema_data(); }

    // One point per decoder and detection point, moved forward in place;
    // ids and numbers past 2^31 come back as they went in, and so do the
    // decoder times (a P3 decoder counts from 1970).
    void resumePoints()
    {
        QFETCH(StationFixture::Engine, engine);
        StationFixture station(engine);
        OPEN_STATION(station, db);
        QVERIFY(db->resume.Q_resumePoints().isEmpty());
        db->resume.SetResumePoint({0x0AC0DE, 1, 30, 1767225600000});
        db->resume.SetResumePoint({0x0AC0DE, 1, 31, 1767225601234});
        db->resume.SetResumePoint({0x0AC0DE, 2, 7, std::nullopt});
        db->resume.SetResumePoint({0xFFFFFFF0u, 1, 0x80000001u, 5});
        {
            // A point written in a transaction that is rolled back stays as it was.
            auto t = db->Begin();
            db->resume.SetResumePoint({0x0AC0DE, 1, 99, 1767225609999});
        }
        db.reset();
        db = station.OpenClean();
        QVERIFY(db);
        QCOMPARE(ResumeText(db->resume.Q_resumePoints()),
                 QStringList({"ac0de/1/31@1767225601234", "ac0de/2/7@-", "fffffff0/1/2147483649@5"}));
    }

    void oldResumePointsUpgraded_data() { freshSchema_data(); }

    // The resume points of a station that kept no decoder times are still
    // there after the upgrade, without a time, and take one from now on.
    void oldResumePointsUpgraded()
    {
        QFETCH(StationFixture::Engine, engine);
        StationFixture station(engine);
        if (engine == StationFixture::Postgres)
            REQUIRE_PG(station.Pg());
        QString log;
        QVERIFY2(station.PrepareServer(&log), qPrintable(log));
        const QStringList old = {"CREATE TABLE resumeFree (idDecoder INTEGER, porta INTEGER, nPassaggio INTEGER, "
                                 "PRIMARY KEY (idDecoder, porta))",
                                 "INSERT INTO resumeFree VALUES (705758, 1, 4711)"};
        const QString error = WriteOldTables(station, old);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        std::unique_ptr<TDataB> db = station.OpenClean();
        QVERIFY(db);
        QCOMPARE(ResumeText(db->resume.Q_resumePoints()), QStringList({"ac4de/1/4711@-"}));
        db->resume.SetResumePoint({0x0AC4DE, 1, 4712, 1767225600000});
        QCOMPARE(ResumeText(db->resume.Q_resumePoints()), QStringList({"ac4de/1/4712@1767225600000"}));
    }

    void namesStoredVerbatim_data()
    {
        QTest::addColumn<StationFixture::Engine>("engine");
        QTest::addColumn<QString>("cognome");
        QTest::addColumn<QString>("nome");
        AddEngineRows([](const char *engine, StationFixture::Engine e) {
            QTest::addRow("%s: quotes", engine) << e << "O'Hara \"Jr\"" << "D'Artagnan";
            // This surname has 23 characters, so it is also the one that tests cutting to 20: what
            // is stored ends after "nomi".
            QTest::addRow("%s: statement", engine) << e << "x'); DROP TABLE nomi;--" << "1' OR '1'='1";
            QTest::addRow("%s: placeholder text", engine) << e << ":Pcognome" << "$1 ? %s";
            // The surname has 19 characters but 21 bytes in UTF-8, so a limit of 20 counted in
            // bytes would damage it.
            QTest::addRow("%s: accents", engine) << e << "Müller-Lüdenscheidt" << "Zoë";
        });
    }

    void namesStoredVerbatim()
    {
        QFETCH(StationFixture::Engine, engine);
        QFETCH(QString, cognome);
        QFETCH(QString, nome);
        StationFixture station(engine);
        OPEN_STATION(station, db);

        // The name is cut here by the caller. The lap further down is passed in full and must be
        // cut by AppendLap itself.
        db->drivers.SaveDriverName(21, cognome.left(20), nome.left(20));
        const DriverInfo found = db->drivers.LookupDriver(21);
        QCOMPARE(found.cognome, cognome.left(20));
        QCOMPARE(found.nome, nome.left(20));
        // The letter case is changed in opposite directions for the two names. In the row with
        // accents this needs Ü to match ü, which SQLite's built-in case functions do not do, as
        // they fold ASCII letters only.
        QVERIFY(db->drivers.DriverExists(cognome.left(20).toUpper(), nome.left(20).toLower()));

        LapRow lap = Lap(21, Day1, QTime(9, 0), Ms(1, 0, 0), 1);
        lap.cognome = cognome;
        lap.nome = nome;
        db->laps.AppendLap(lap);
        const std::optional<LapRow> byName = db->laps.Q_findNome(cognome.left(20));
        QVERIFY(byName);
        QCOMPARE(byName->cognome, cognome.left(20));
        QCOMPARE(byName->nome, nome.left(20));

        // Uses the text both as the name of a value and as the value, so both have to pass through
        // unchanged.
        db->values.WriteStationValue(cognome.left(20), nome);
        QCOMPARE(db->values.ReadStationValue(cognome.left(20), "-"), nome);
        // Every table is still there.
        db.reset();
        QVERIFY(station.OpenClean());
    }

    void drivers_data() { freshSchema_data(); }

    void drivers()
    {
        QFETCH(StationFixture::Engine, engine);
        StationFixture station(engine);
        OPEN_STATION(station, db);
        // Archive rows are made by the sibling program or by hand.
        const QStringList rows = {"INSERT INTO cat (descriz) VALUES ('125')",
                                  "INSERT INTO nomi (transp, transp2, nome, cognome, cat, pagato) VALUES (12, 34, 'Mario', 'Rossi', 1, true)",
                                  "INSERT INTO nomi (transp, transp2, nome, cognome, cat, pagato) VALUES (77, NULL, 'Anna', 'Verdi', 2, false)",
                                  "INSERT INTO nomi (transp, transp2, nome, cognome, cat, pagato) VALUES (12, NULL, 'Luca', 'Neri', 1, false)",
                                  "INSERT INTO linkTransp (nomeid, transp) VALUES (1, 56)"};
        if (engine == StationFixture::Postgres) {
            QString error;
            PgRun(station.Pg(), "vortak5_store", rows, &error, "usr_vortak", PgStationPassword);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        } else {
            // A second connection to the station's file, under a name of its own, while the
            // station stays open. It ends with this branch.
            StoreEngine raw(StoreEngine::Sqlite, "raw");
            QString error;
            QVERIFY(raw.OpenFile(station.Path("data/Dralvine/VortakKestrino/Vortak.db"), &error));
            for (const QString &sql : rows)
                raw.Run(sql);
        }
        // The rows were written past the station, through another connection, so the names have to
        // be loaded again before the lookups.
        db->drivers.ReloadNames();
        QVERIFY(db->drivers.NamesOpen());
        QVERIFY(db->ownNamesTable);
        // Three ways to the same driver: 12 is the first transponder, 34 the second and 56 comes
        // from linkTransp. For 12 the earlier row must win over Luca Neri.
        for (int transp : {12, 34, 56}) {
            const DriverInfo d = db->drivers.LookupDriver(transp);
            QCOMPARE(d.cognome + " " + d.nome + " " + d.categoria + " " + QString::number(d.pagato),
                     QString("Rossi Mario 125 1"));
        }
        // A category number without a row in cat must leave the category empty and still find the
        // driver.
        const DriverInfo noCategory = db->drivers.LookupDriver(77);
        QCOMPARE(noCategory.cognome + "|" + noCategory.categoria, QString("Verdi|"));
        QCOMPARE(db->drivers.LookupDriver(99).cognome, QString());

        // A name for the second transponder renames nobody (the update
        // matches first transponders only); a new transponder adds a driver.
        db->drivers.SaveDriverName(34, "Gialli", "Piero");
        QCOMPARE(db->drivers.LookupDriver(34).cognome, QString("Rossi"));
        db->drivers.SaveDriverName(55, "Blu", "");
        QCOMPARE(db->drivers.LookupDriver(55).cognome, QString("Blu"));
        // 77 is a first transponder, so the existing driver is renamed, and the lookup shows it
        // without another ReloadNames.
        db->drivers.SaveDriverName(77, "Verdi", "Annalisa");
        QCOMPARE(db->drivers.LookupDriver(77).nome, QString("Annalisa"));
    }

    // Gives the station an archive folder made by another program, reads drivers from it, then
    // switches back to the station's own names.
    void siblingArchive()
    {
        StationFixture station;
        // A folder name with a quote and a semicolon: the path is bound.
        const QString folder = station.Path("arch'ivio;x");
        QVERIFY(QDir().mkpath(folder));
        {
            // Lives only in this block, so the archive is closed before the station opens it.
            StoreEngine archive(StoreEngine::Sqlite, "archive");
            QString error;
            QVERIFY(archive.OpenFile(folder + "/" + TDataB::ArchiveFileName, &error));
            for (const char *sql :
                 {"CREATE TABLE nomi (idx INTEGER PRIMARY KEY, transp INTEGER, transp2 INTEGER, nome CHAR(20), "
                  "cognome CHAR(20), cat INTEGER, pagato BOOLEAN, freq1 INTEGER)",
                  "CREATE TABLE cat (num INTEGER PRIMARY KEY, descriz CHAR(10))",
                  "CREATE TABLE linkTransp (nomeid INTEGER, transp INTEGER)",
                  "INSERT INTO cat VALUES (3, 'Rotax')",
                  "INSERT INTO nomi VALUES (1, 101, 102, 'Ada', 'Archivio', 3, 1, 5)",
                  "INSERT INTO linkTransp VALUES (1, 103)"})
                archive.Run(QString::fromLatin1(sql));
        }
        station.Settings().WriteText("pathDB", folder);
        std::unique_ptr<TDataB> db = station.OpenClean();
        QVERIFY(db);
        QVERIFY(!db->ownNamesTable);
        for (int transp : {101, 102, 103})
            QCOMPARE(db->drivers.LookupDriver(transp).cognome + " " + db->drivers.LookupDriver(transp).categoria, QString("Archivio Rotax"));
        // Names given here go to the station's own table, never the archive.
        db->drivers.SaveDriverName(200, "Proprio", "Pilota");
        // Lookups read the archive while one is in use, so a name saved to the station's own table
        // is not found yet. It turns up below, once the archive is switched off.
        QCOMPARE(db->drivers.LookupDriver(200).cognome, QString());
        db.reset();
        // Written between closing and opening again, because the archive is chosen when the
        // station opens. "no" here and "No" in archivePathMessages must both mean that no archive
        // is wanted.
        station.Settings().WriteText("pathDB", "no");
        db = station.OpenClean();
        QVERIFY(db);
        QVERIFY(db->ownNamesTable);
        QCOMPARE(db->drivers.LookupDriver(200).cognome, QString("Proprio"));
        QCOMPARE(db->drivers.LookupDriver(101).cognome, QString());
    }

    void archivePathMessages_data()
    {
        QTest::addColumn<QString>("pathDB");
        QTest::addColumn<QString>("message"); // empty: none; %1 the data folder
        QTest::newRow("no archive wanted") << "No" << "";
        // An empty path and the word DEFAULT differ only in the message: left empty, a missing
        // archive passes in silence, but when DEFAULT is spelled out the folder is reported.
        QTest::newRow("empty, sibling folder without archive") << "" << "";
        QTest::newRow("folder without archive") << "/nonexistent/piloti" << "\"/nonexistent/piloti\nPercorso archivio piloti non valido!";
        QTest::newRow("default spelled out") << "DEFAULT" << "\"%1/Dralvine/Vortak5/\nPercorso archivio piloti non valido!";
    }

    void archivePathMessages()
    {
        QFETCH(QString, pathDB);
        QFETCH(QString, message);
        StationFixture station;
        station.Settings().WriteText("pathDB", pathDB);
        const OpenOutcome out = station.Open();
        // A wrong archive path never stops the start: the store is opened in each row and falls
        // back to its own names table.
        QVERIFY(out.db);
        QStringList texts;
        for (const StartupMessage &m : out.messages)
            texts << m.text;
        QCOMPARE(texts, message.isEmpty() ? QStringList() : QStringList{QString(message).replace("%1", station.Path("data"))});
        QVERIFY(out.db->ownNamesTable);
    }

    void raceTables_data() { freshSchema_data(); }

    void raceTables()
    {
        QFETCH(StationFixture::Engine, engine);
        StationFixture station(engine);
        OPEN_STATION(station, db);
        RaceRow a;
        a.transp = 12;
        a.nGiro = 3;
        a.tTotale = Ms(3, 10, 0);
        a.best = Ms(1, 1, 0);
        a.cognome = "Rossi";
        // Copied before a is saved, so b carries no id of a's and its first save makes a row of
        // its own.
        RaceRow b = a;
        b.transp = 34;
        b.nGiro = 4;
        b.tTotale = Ms(4, 20, 0);
        b.best = Ms(1, 2, 0);
        db->races.SaveRaceRow(a);
        // Keeps the id of the new row, so that the save after the change of best goes to the same
        // row.
        b.idx = db->races.SaveRaceRow(b);
        b.best = Ms(1, 0, 500);
        db->races.SaveRaceRow(b);
        QCOMPARE(db->races.FindRaceRow(34)->best, b.best);
        // Proves that the second save took effect: with its first best of 62000 ms, 34 would stand
        // behind 12 with 61000; with 60500 it leads. By laps it leads with 4 against 3.
        QCOMPARE(db->races.RaceRows(RaceOrder::ByBest).first().transp, 34);
        QCOMPARE(db->races.RaceRows(RaceOrder::ByLaps).first().transp, 34);
        db->races.AppendRaceLap({12, 1, Ms(1, 1, 0)});
        // The same transponder and lap number a second time must raise StoreError and leave the
        // first lap as the only one, which the next line counts.
        QVERIFY_THROWS_EXCEPTION(StoreError, db->races.AppendRaceLap({12, 1, Ms(1, 5, 0)}));
        QCOMPARE(db->races.RaceLaps(12).size(), 1);
        db->races.ResetRaceTables();
        QVERIFY(db->races.RaceRows(RaceOrder::ByBest).isEmpty());
        QVERIFY(db->races.RaceLaps(12).isEmpty());

        db->drivers.AddToBlacklist(42);
        // Adding a transponder twice is no error and leaves one entry, so a single removal is
        // enough to clear it.
        db->drivers.AddToBlacklist(42);
        QVERIFY(db->drivers.IsBlacklisted(42));
        QCOMPARE(db->drivers.BlacklistRows(), QList<int32_t>{42});
        db->drivers.RemoveFromBlacklist(42);
        QVERIFY(!db->drivers.IsBlacklisted(42));
    }

    void deadServerEndsStart_data()
    {
        // Holds a %1 that the test fills with the port, as the port is known only while the test
        // runs.
        QTest::addColumn<QString>("addrServer");
        QTest::addColumn<QString>("shownAddress");
        QTest::newRow("numeric address") << "127.0.0.1:%1" << "127.0.0.1";
        // For a host name the message is expected to show an empty address; only a numeric one is
        // repeated in it.
        QTest::newRow("host name") << "localhost:%1" << "";
    }

    void deadServerEndsStart()
    {
        QFETCH(QString, addrServer);
        QFETCH(QString, shownAddress);
        const ClosedLoopbackPort closed;
        QVERIFY(closed.port);
        const int port = closed.port;

        StationFixture station;
        station.Settings().WriteBool("ArchRemoto", true);
        station.Settings().WriteText("addrServer", addrServer.arg(port));
        // A station that writes laps starts anyway and keeps them in its
        // spool; a client station, which has nothing to keep, ends.
        {
            const OpenOutcome writing = station.Open();
            QVERIFY(writing.db && writing.db->journal.HasSpool());
            QVERIFY(writing.messages.isEmpty());
        }
        station.Settings().WriteBool("client", true);
        const OpenOutcome out = station.Open();
        QVERIFY(!out.db);
        QCOMPARE(out.messages.size(), 1);
        QCOMPARE(out.messages[0].kind, StartupMessage::ServerConnection);
        QCOMPARE(out.messages[0].text, "Server connection error!!\nAddress: " + shownAddress);
        QVERIFY(TDataB::GiveUpServerQuestion().contains("DBServer"));
        // Giving up the server brings the station back on its own file.
        station.Settings().GiveUpServer();
        station.Settings().WriteBool("client", false);
        QVERIFY(station.OpenClean());
    }

    void localCreationFailure()
    {
        StationFixture station;
        // The data folder is a file: nothing can be created below it.
        QFile blocker(station.Path("data"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const OpenOutcome out = station.Open();
        QVERIFY(out.db); // the station goes on
        // Only the first message is checked closely; others may follow it.
        QVERIFY(!out.messages.isEmpty());
        QCOMPARE(out.messages[0].kind, StartupMessage::DatabaseCreation);
        QVERIFY(out.messages[0].text.startsWith("Database creation error!!\n'" + station.Path("data/Dralvine/VortakKestrino/") + "'\n"));
        // Without a file the lap functions raise StoreError, while reading a station value falls
        // back to the given default. Callers of the two must be ready for different behaviour.
        QVERIFY_THROWS_EXCEPTION(StoreError, out.db->laps.LapTableCount());
        QCOMPARE(out.db->values.ReadStationValue("typeD", "0"), QString("0"));
    }

    void clientNeverCreatesSchema()
    {
        // Does the steps of OPEN_STATION by hand, because that macro accepts no start-up message
        // and one is expected here.
        StationFixture station(StationFixture::Postgres);
        REQUIRE_PG(station.Pg());
        QString log;
        QVERIFY2(station.PrepareServer(&log), qPrintable(log));
        station.Settings().WriteBool("client", true);
        const OpenOutcome out = station.Open();
        QVERIFY(out.db);
        QCOMPARE(out.messages.size(), 1);
        // The database is empty, so there is no names table to open. The client reports that and
        // still gets a store.
        QCOMPARE(out.messages[0].kind, StartupMessage::DriversOpen);
        // Counted by the superuser from outside the store: a start as a client must leave the
        // empty database without a single table.
        QCOMPARE(PgRun(station.Pg(), "vortak5_store", {"SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'"}),
                 QStringList{"0"});
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The include after it brings
// in the generated moc code, which a class with Q_OBJECT defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestLapStore)
#include "tst_lapstore.moc"
