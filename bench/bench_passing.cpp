// The road of one passing through the station: the timing core computes the
// lap, the row is committed to the SQLite file, the lap message goes out on
// the feed and arrives at a scoreboard on loopback. Reports passings per
// second and the latency from passing in to message received, by percentile.
// Run: build/bench/bench_passing

#include "BenchStation.h"
#include "QtBenchmarkMain.h"
#include "station/StationRuntime.h"
#include "feed/DataNetwork.h"
#include "store/DataBase.h"
// Shared with the tests: a scoreboard on its own thread, passings by time.
#include "../tests/support/LoopbackReader.h"
#include "../tests/support/Passings.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
    TimingCore &core = station.timing();
    core.freeLaps.pointConfigured = {true, splits, false, false, false};
    core.state.rowCreatingPort = splits ? Split1 : FinishLine;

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
        const DecoderEvent passing = Passing(split ? Split1 : FinishLine, kart, eventMs);
        station.OnDecoderMessage(PassingEvent, &passing);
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

} // namespace

KESTRINO_QT_BENCHMARK_MAIN()
