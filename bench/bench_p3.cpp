// How fast the P3 codec takes a real session apart: frame assembly, CRC
// check and field walk over the long capture, the passing records read and
// put in order. A reader must keep up with a decoder on a busy day many
// times over, the more so when it catches up after an outage.
// Run: build/bench/bench_p3

#include "codec/P3PassingOrder.h"
#include "codec/P3Records.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const char *const CapturePath = KESTRINO_TEST_FIXTURES "/p3/capture-long.hex";

// The capture as the decoder sent it; empty when the file cannot be read.
QByteArray ReadCapture()
{
    QFile file(QString::fromUtf8(CapturePath));
    QByteArray wire;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        while (!file.atEnd())
            wire += QByteArray::fromHex(file.readLine().trimmed());
    return wire;
}

QByteArray &Capture()
{
    static QByteArray wire;
    return wire;
}

void DecodeCapture(benchmark::State &state)
{
    const QByteArray &wire = Capture();
    int64_t frames = 0;
    for (auto _ : state) {
        codec::LineAssembler frame = codec::P3FrameAssembler();
        codec::P3PassingOrder order;
        for (char byte : wire) {
            if (frame.push(byte) != codec::LineAssembler::Complete)
                continue;
            const codec::P3Decoded d = codec::DecodeP3Frame(frame.take());
            ++frames;
            if (d.ok() && d.frame.recordType == codec::P3Type::Passing)
                benchmark::DoNotOptimize(order.Offer(codec::ReadP3Passing(d.frame), 0));
        }
    }
    state.SetBytesProcessed(state.iterations() * wire.size());
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeCapture)->Unit(benchmark::kMillisecond);

void EncodeResendRequest(benchmark::State &state)
{
    uint32_t n = 0;
    for (auto _ : state) {
        ++n;
        benchmark::DoNotOptimize(codec::EncodeP3Frame(codec::P3ResendRequest(n, n + 10, true)));
    }
}
BENCHMARK(EncodeResendRequest);

} // namespace

int main(int argc, char **argv)
{
    // Without its input the benchmark would time an empty loop and report
    // 0 frames/s as if that were a result.
    Capture() = ReadCapture();
    if (Capture().isEmpty()) {
        std::fprintf(stderr, "bench_p3: cannot read the P3 capture %s\n", CapturePath);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
