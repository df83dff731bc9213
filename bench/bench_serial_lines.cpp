// Cost of turning one decoder line into its values, per serial family:
// byte-at-a-time assembly plus parsing, as the readers do it.

#include "codec/AMB20Record.h"
#include "codec/AMBrcRecord.h"
#include "codec/LineAssembler.h"
#include "codec/TranXLine.h"
#include "codec/XTraLine.h"
#include "codec/XTraRepeatFilter.h"

#include <benchmark/benchmark.h>

namespace {

// Parse is a template parameter, so each lambda can be inlined and no indirect call is added to
// the time measured.
template <typename Parse> void RunLines(benchmark::State &state, const QByteArray &starts, const QByteArray &line,
                                        Parse parse)
{
    // One assembler serves all iterations and carries its state from line to line, so each sample
    // must end in '\n'.
    codec::LineAssembler assembler(starts, '\n');
    for (auto _ : state) {
        for (char b : line)
            if (assembler.push(b) == codec::LineAssembler::Complete)
                benchmark::DoNotOptimize(parse(assembler.take()));
    }
    state.SetItemsProcessed(state.iterations());
    // Counts the whole wire line, start byte and line ending included: 15 bytes for the AMB20
    // sample.
    state.SetBytesProcessed(state.iterations() * line.size());
}

void BM_AMBrcPassing(benchmark::State &state)
{
    // The escape \x01 stops at '@', which is no hex digit; \txB96C is a tab followed by a plain
    // letter x.
    RunLines(state, QByteArray(1, '\x01'), QByteArray("\x01@\t1\t15\t1234\t12345\t5\t120\t0\txB96C\r\n"),
             [](const QByteArray &l) { return codec::ReadAMBrcPassing(codec::ParseAMBrcRecord(l)).time; });
}
void BM_AMB20Passing(benchmark::State &state)
{
    // A rejected line yields a default record through value_or, so the lambda needs no failure
    // branch.
    RunLines(state, "@", "@151234567802\r\n",
             [](const QByteArray &l) { return codec::ParseAMB20Record(l).value_or(codec::AMB20Record{}).hits; });
}
void BM_TranXPassing(benchmark::State &state)
{
    RunLines(state, "$#", "$01000000FF000027700A3CZ\r\n",
             [](const QByteArray &l) { return codec::ParseTranXLine(l).value_or(codec::TranXLine{}).time; });
}
void BM_XTraPassing(benchmark::State &state)
{
    // The doubled backslash puts a single one on the wire, before LAP.
    RunLines(state, "$#", "$1/S1234:0\\LAP1,2,100000,4,5,6ab\r\n",
             [](const QByteArray &l) { return codec::ParseXTraLine(l).value_or(codec::XTraLine{}).passing.time; });
}

// The repeat filter scans linearly: the cost of a passing of the last of
// n transponders seen.
void BM_XTraRepeatFilter(benchmark::State &state)
{
    codec::XTraRepeatFilter filter;
    const int n = int(state.range(0));
    // Filled in ascending order before timing starts, so that n, the transponder timed below, is
    // the last one added.
    for (int t = 1; t <= n; ++t)
        filter.Accept(t, 0);
    int32_t time = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(filter.Accept(n, time += 6000));
}

} // namespace

BENCHMARK(BM_AMBrcPassing);
BENCHMARK(BM_AMB20Passing);
BENCHMARK(BM_TranXPassing);
BENCHMARK(BM_XTraPassing);
BENCHMARK(BM_XTraRepeatFilter)->Arg(10)->Arg(300)->Arg(5000);
// The stock main is enough here: these codecs work on byte arrays and need no Qt application
// object.
BENCHMARK_MAIN();
