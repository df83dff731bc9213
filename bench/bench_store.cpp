// Start-up of a station whose lap table has grown big, and the lap store's
// everyday work on it. Run: build/bench/bench_store [--benchmark_filter=...]
#include "QtBenchmarkMain.h"
#include "store/DataBase.h"
#include "store/SqlEngine.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int BigTable = 500000;
const QDate LastDay(2026, 12, 14);

// A station folder with BigTable laps over 200 days, made once.
struct BigStation {
    QTemporaryDir dir;
    StoreFolders folders{dir.filePath("config"), dir.filePath("data"), dir.filePath("temp"), dir.filePath("program")};
    OpenOptions options;

    BigStation()
    {
        options.useKeychain = false;
        options.clock = [] { return QDateTime(LastDay, QTime(18, 0)); };
        TDataB::Open(folders, options); // schema
        StoreEngine raw(StoreEngine::Sqlite, "fill");
        QString error;
        raw.OpenFile(folders.data + "/Dralvine/VortakKestrino/" + TDataB::DatabaseFileName, &error);
        QSqlQuery insert(QSqlDatabase::database("fill"));
        // Filling is set-up, not what is measured: no journal, a big cache.
        insert.exec("PRAGMA journal_mode=OFF");
        insert.exec("PRAGMA cache_size=-400000");
        insert.exec("BEGIN");
        insert.prepare("INSERT INTO girifree (transp, tempo, data, tipo, nGiro, cognome, categ) "
                       "VALUES (?, ?, ?, 0, ?, ?, ?)");
        for (int i = 0; i < BigTable; ++i) {
            const QDateTime at = QDateTime(LastDay.addDays(-(i % 200)), QTime(9, 0)).addSecs(i / 200);
            insert.bindValue(0, 100 + i % 300);
            insert.bindValue(1, StoreEngine::TimeValue(55000 + int((int64_t(i) * 7919) % 20000)));
            insert.bindValue(2, StoreEngine::StampValue(at));
            insert.bindValue(3, i / 300);
            insert.bindValue(4, QStringLiteral("Pilota%1").arg(i % 300));
            insert.bindValue(5, QStringLiteral("C%1").arg(i % 5));
            insert.exec();
        }
        insert.exec("COMMIT");
        insert.exec("PRAGMA journal_mode=WAL");
    }
};

BigStation &Station()
{
    static BigStation station;
    return station;
}

// The whole start-up: settings, file, schema check, lap table upkeep,
// drivers list, day records.
void BM_StartUpOnBigLapTable(benchmark::State &state)
{
    BigStation &s = Station();
    for (auto _ : state) {
        OpenOutcome out = TDataB::Open(s.folders, s.options);
        benchmark::DoNotOptimize(out.db.get());
    }
}
BENCHMARK(BM_StartUpOnBigLapTable)->Unit(benchmark::kMillisecond)->Iterations(5);

// What a full table rewrite at each start would cost instead.
void BM_FullRewriteOfBigLapTable(benchmark::State &state)
{
    BigStation &s = Station();
    StoreEngine raw(StoreEngine::Sqlite, "rewrite");
    QString error;
    raw.OpenFile(s.folders.data + "/Dralvine/VortakKestrino/" + TDataB::DatabaseFileName, &error);
    for (auto _ : state)
        raw.Run("VACUUM");
}
BENCHMARK(BM_FullRewriteOfBigLapTable)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TodayPage(benchmark::State &state)
{
    BigStation &s = Station();
    OpenOutcome out = TDataB::Open(s.folders, s.options);
    for (auto _ : state)
        benchmark::DoNotOptimize(out.db->laps.Q_selGiriOggi(-1, LastDay).size());
}
BENCHMARK(BM_TodayPage)->Unit(benchmark::kMillisecond);

void BM_BestPage(benchmark::State &state)
{
    BigStation &s = Station();
    OpenOutcome out = TDataB::Open(s.folders, s.options);
    for (auto _ : state)
        benchmark::DoNotOptimize(out.db->laps.Q_migliori(30, 0, LastDay).size());
}
BENCHMARK(BM_BestPage)->Unit(benchmark::kMillisecond);

// One lap row stored with a full sync, as every finish passing does.
void BM_AppendLap(benchmark::State &state)
{
    BigStation &s = Station();
    OpenOutcome out = TDataB::Open(s.folders, s.options);
    LapRow lap;
    lap.transp = 4242;
    lap.tempo = 61000;
    lap.data = QDateTime(LastDay, QTime(19, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(out.db->laps.AppendLap(lap));
}
BENCHMARK(BM_AppendLap)->Unit(benchmark::kMicrosecond);

} // namespace

KESTRINO_QT_BENCHMARK_MAIN()
