// The race standings computed again from the kept crossings, as after a
// penalty or a correction: racers x laps crossings through the race's
// rules, and the standings written through the store writer until the
// tables have them.

#include "BenchStation.h"
#include "QtBenchmarkMain.h"
#include "../tests/support/Passings.h"

#include <benchmark/benchmark.h>

static void RebuildStandings(benchmark::State &state)
{
    const int racers = int(state.range(0));
    const int laps = int(state.range(1));
    BenchStation s;
    if (!s.Open()) {
        state.SkipWithError("store did not open");
        return;
    }
    s.TimeOnLoops(false);
    TimingCore &core = s.station->timing();
    const RaceControls controls{0, 0, false};
    core.race.Start();
    core.OnPassing(PassingAt(FinishLine, -1, 0), controls);
    for (int lap = 0; lap <= laps; ++lap)
        for (int r = 0; r < racers; ++r)
            core.OnPassing(PassingAt(FinishLine, 100 + r, 1000 + int64_t(lap) * 60000 + r * 300), controls);
    s.db->journal.WaitWritten();
    for (auto _ : state) {
        core.race.Rebuild();
        s.db->journal.WaitWritten();
    }
    state.counters["crossings"] = double(core.race.Crossings().size());
}
BENCHMARK(RebuildStandings)->Args({10, 20})->Args({30, 40})->Args({60, 60})->Unit(benchmark::kMillisecond)->UseRealTime();

KESTRINO_QT_BENCHMARK_MAIN()
