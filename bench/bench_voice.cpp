// What the voice costs the station's thread: a race of N karts crossing the
// finish line through the runtime, with the announcer listening (and its
// speaker taking what it calls) or without it. The announcer looks at the
// race state and sorts the standings at each crossing; it must stay far
// below the passing's own cost. The speaker's engine is one that is not
// installed, so the numbers hold no speech, only the hand-over.
// Run: build/bench/bench_voice

#include "BenchStation.h"
#include "QtBenchmarkMain.h"
#include "voice/Announcer.h"
#include "voice/Speaker.h"
// Shared with the tests: passings by time.
#include "../tests/support/Passings.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Arg 0: karts in the race. Arg 1: 1 with the voice, 0 without.
void BM_RaceCrossing(benchmark::State &state)
{
    const int karts = int(state.range(0));
    const bool voice = state.range(1) == 1;
    BenchStation bench;
    if (!bench.Open([](SettingsStore &s) { s.WriteBool("voce", true); })) {
        state.SkipWithError("the store did not open");
        return;
    }
    bench.TimeOnLoops(false);
    StationRuntime &runtime = *bench.station;
    std::unique_ptr<Announcer> announcer;
    std::unique_ptr<Speaker> speaker;
    if (voice) {
        announcer = std::make_unique<Announcer>(runtime);
        speaker = std::make_unique<Speaker>(QStringLiteral("no-such-engine"));
        QObject::connect(announcer.get(), &Announcer::announced, speaker.get(), &Speaker::Say);
    }
    RaceSettings race = runtime.raceSettings();
    race.controls = {.minutes = 0, .laps = 1000000, .autostart = false};
    runtime.SetRaceSettings(race);
    runtime.timing().race.Start();
    runtime.OnPassing(PassingAt(FinishLine, Passing::StartMarker, 0));
    int64_t at = 1000;
    int kart = 0;
    for (auto _ : state) {
        runtime.OnPassing(PassingAt(FinishLine, 100 + kart, at));
        kart = (kart + 1) % karts;
        at += 30000 / karts + 1; // every kart laps in about 30 s
        if (kart == 0) {
            state.PauseTiming();
            // The writer keeps up, as it does at a track; its news and the
            // speaker's answers are taken.
            bench.db->journal.WaitWritten();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    state.counters["karts"] = karts;
}

} // namespace

BENCHMARK(BM_RaceCrossing)->Args({10, 0})->Args({10, 1})->Args({100, 0})->Args({100, 1})->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

KESTRINO_QT_BENCHMARK_MAIN();
