/*
 * Supplies a ready-made main as a macro, to be expanded once at global scope in a benchmark's
 * source, with a QCoreApplication that outlives the whole run.
 */
#pragma once
// main() for benchmarks whose code needs a Qt application object (sockets,
// SQL drivers, event loops).

#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The application comes first: it takes the options Qt knows out of argv, and the benchmark
// library then reads what is left.
#define KESTRINO_QT_BENCHMARK_MAIN()                                                                   \
    int main(int argc, char **argv)                                                                    \
    {                                                                                                  \
        QCoreApplication app(argc, argv);                                                              \
        benchmark::Initialize(&argc, argv);                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                           \
        benchmark::Shutdown();                                                                         \
        return 0;                                                                                      \
    }
