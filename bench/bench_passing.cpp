// The road of one passing through the station: the timing core computes the
// lap, the row is committed to the SQLite file, the lap message goes out on
// the feed and arrives at a scoreboard on loopback. Reports passings per
// second and the latency from passing in to message received, by percentile.
//
// DecoderSocketToScoreboard starts one step earlier, at the decoder: a P3
// decoder on loopback sends passing records to the station's P3 reader. At
// full load it sets the station's rate against bare SQLite inserts of the
// same rows with the same durability (ratio_pct); at a steady 100 passings
// a second it gives the latency from record sent to lap message received,
// beside the time bare SQLite takes to store and sync one row (bare_p50_us,
// bare_p99_us): the floor under that latency.
// Run: build/bench/bench_passing

#include "BenchStation.h"
#include "P3Player.h"
#include "QtBenchmarkMain.h"
#include "station/StationRuntime.h"
#include "feed/DataNetwork.h"
#include "store/DataBase.h"
// Shared with the tests: a scoreboard on its own thread, passings by time.
#include "../tests/support/LoopbackReader.h"
#include "../tests/support/Passings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> sorted, double p)
{
    if (sorted.empty())
        return 0.0;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(p * double(sorted.size() - 1))];
}

// Arg 0: finish line only. Arg 1: split 1 opens each lap's row, the finish
// completes it (a row read and an update besides the insert).
void PassingToScoreboard(benchmark::State &state)
{
    const bool splits = state.range(0) == 1;
    BenchStation bench;
    if (!bench.Open()) {
        state.SkipWithError("the store did not open");
        return;
    }
    TDataNet &net = *bench.net;
    StationRuntime &station = *bench.station;
    bench.TimeOnLoops(splits);

    LoopbackReader scoreboard(net.ListeningPort());
    while (net.ClientCount() < 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    // 40 karts, one passing every 750 ms of event time: each kart's lap is
    // 30 s (60 s with a split passing between).
    constexpr int karts = 40;
    std::vector<Clock::time_point> sent;
    int64_t eventMs = 1000;
    int i = 0;
    for (auto _ : state) {
        const int kart = i % karts + 1;
        const bool split = splits && (i / karts) % 2 == 1;
        if (!split)
            sent.push_back(Clock::now());
        const Passing passing = PassingAt(split ? Split1 : FinishLine, kart, eventMs);
        station.OnPassing(passing);
        eventMs += 750;
        ++i;
    }
    // Wait for the last messages outside the timed loop; the first two are
    // the records and the banner.
    const size_t expected = 2 + sent.size();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (scoreboard.Count() < expected && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const std::vector<LoopbackReader::Message> got = scoreboard.Messages();
    if (got.size() != expected) {
        state.SkipWithError("lap messages went missing");
        return;
    }
    std::vector<double> us;
    us.reserve(sent.size());
    for (size_t k = 0; k < sent.size(); ++k)
        us.push_back(std::chrono::duration<double, std::micro>(got[2 + k].arrived - sent[k]).count());
    state.SetItemsProcessed(state.iterations());
    state.counters["p50_us"] = Percentile(us, 0.50);
    state.counters["p90_us"] = Percentile(us, 0.90);
    state.counters["p99_us"] = Percentile(us, 0.99);
    state.counters["max_us"] = Percentile(us, 1.0);
}
BENCHMARK(PassingToScoreboard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();

// The lap messages the scoreboard has received, in order.
std::vector<LoopbackReader::Message> LapMessages(LoopbackReader &scoreboard)
{
    std::vector<LoopbackReader::Message> laps;
    for (LoopbackReader::Message &m : scoreboard.Messages())
        if (m.bytes.contains("<LAP_FREE>"))
            laps.push_back(std::move(m));
    return laps;
}

// Serves the station's events, sleeping in the event loop as the program
// does, until the scoreboard has `count` lap messages.
bool AwaitLaps(LoopbackReader &scoreboard, size_t count)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    // Every lap message is a message: the cheap count first.
    while (scoreboard.Count() < count || LapMessages(scoreboard).size() < count) {
        if (Clock::now() > deadline)
            return false;
        QEventLoop turn;
        QTimer::singleShot(5, &turn, &QEventLoop::quit);
        turn.exec();
    }
    return true;
}

// The lap table's row as the station writes it.
const char *const LapColumns = "transp, tempo, interm1, interm2, interm3, data, flStampa, tTransp, hits, strength, "
                               "battlow, trVolt, trTemp, tipo, nGiro, nome, cognome, categ, pagato";

// Bare SQLite storing the station's first `count` lap rows again, in a
// table made as the station's (with its indexes), in a file of its own with
// the station's durability (WAL, full sync), one row per commit: the time
// of each row, empty when the rows could not be read.
std::vector<double> BareInsertMicroseconds(TDataB &db, const QString &folder, int count)
{
    std::vector<QVariantList> rows;
    QStringList schema;
    {
        QSqlDatabase station = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-station"));
        station.setDatabaseName(db.dbFolder + QLatin1String(TDataB::DatabaseFileName));
        station.open();
        QSqlQuery q(station);
        // The table first, then its indexes: they are part of every row stored.
        q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = '%1' AND sql IS NOT NULL "
                              "ORDER BY type DESC")
                   .arg(db.laps.TableName()));
        while (q.next())
            schema << q.value(0).toString();
        q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY idx LIMIT %3")
                   .arg(QLatin1String(LapColumns), db.laps.TableName())
                   .arg(count));
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << q.value(c);
            rows.push_back(row);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-station"));

    std::vector<double> us;
    {
        QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-bare"));
        bare.setDatabaseName(folder + QStringLiteral("/bare.db"));
        bare.open();
        QSqlQuery q(bare);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        for (const QString &statement : schema)
            q.exec(statement);
        const int columns = int(QByteArray(LapColumns).count(',')) + 1;
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(db.laps.TableName(), QLatin1String(LapColumns),
                           QStringList(columns, QStringLiteral("?")).join(',')));
        for (const QVariantList &row : rows) {
            const Clock::time_point start = Clock::now();
            bare.transaction();
            for (int c = 0; c < row.size(); ++c)
                q.bindValue(c, row[c]);
            q.exec();
            bare.commit();
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-bare"));
    return rows.size() == size_t(count) ? us : std::vector<double>();
}

void DecoderSocketToScoreboard(benchmark::State &state)
{
    constexpr int fullLoad = 3000;
    constexpr int steady = 1000; // 10 s at 100 a second
    P3Player decoder;
    BenchStation bench;
    const bool opened = bench.Open([&decoder](SettingsStore &s) {
        s.WriteInt(QStringLiteral("tipoTransp"), int(DecoderType::P3));
        s.WriteText(QStringLiteral("porta1"), QStringLiteral("127.0.0.1:%1").arg(decoder.Port()));
    });
    if (!opened || !bench.station->CreateDecoders().isEmpty() || !bench.station->Start()) {
        state.SkipWithError("the station did not start");
        return;
    }
    LoopbackReader scoreboard(bench.net->ListeningPort());
    // The decoder is initialised and its session started beside this thread.
    while (bench.net->ClientCount() < 1 || bench.station->decoder(FinishLine)->Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    for (auto _ : state) {
        decoder.Play(fullLoad, 0);
        if (!AwaitLaps(scoreboard, fullLoad)) {
            state.SkipWithError("lap messages went missing at full load");
            return;
        }
        // The station's rate counts each passing once it is fed and stored,
        // with the same durability as the bare inserts.
        bench.db->journal.WaitWritten();
        const Clock::time_point stored = Clock::now();
        const double stationSeconds =
            std::chrono::duration<double>(std::max(LapMessages(scoreboard).back().arrived, stored) -
                                          decoder.Sent().front())
                .count();
        const std::vector<double> bare = BareInsertMicroseconds(*bench.db, bench.dir.path(), fullLoad);
        const double bareSeconds = std::accumulate(bare.begin(), bare.end(), 0.0) / 1e6;

        decoder.Play(steady, 10000);
        if (!AwaitLaps(scoreboard, fullLoad + steady)) {
            state.SkipWithError("lap messages went missing at 100 a second");
            return;
        }
        const std::vector<Clock::time_point> sent = decoder.Sent();
        const std::vector<LoopbackReader::Message> laps = LapMessages(scoreboard);
        std::vector<double> us;
        for (size_t k = fullLoad; k < sent.size(); ++k)
            us.push_back(std::chrono::duration<double, std::micro>(laps[k].arrived - sent[k]).count());

        state.counters["station_per_s"] = fullLoad / stationSeconds;
        state.counters["bare_per_s"] = bareSeconds > 0 ? fullLoad / bareSeconds : 0.0;
        state.counters["ratio_pct"] = bareSeconds > 0 ? 100.0 * bareSeconds / stationSeconds : 0.0;
        state.counters["p50_us"] = Percentile(us, 0.50);
        state.counters["p99_us"] = Percentile(us, 0.99);
        state.counters["max_us"] = Percentile(us, 1.0);
        // The floor under any latency: one bare row stored and synced.
        state.counters["bare_p50_us"] = Percentile(bare, 0.50);
        state.counters["bare_p99_us"] = Percentile(bare, 0.99);
    }
}
BENCHMARK(DecoderSocketToScoreboard)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

KESTRINO_QT_BENCHMARK_MAIN()
