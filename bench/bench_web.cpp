// Live timing viewers against the station's own passing path, in one run:
// passings arrive at 100 per second, first with no viewer, then with 500
// WebSocket viewers on loopback, in a process of their own (web_viewers.cpp)
// like phones, so that their work does not weigh on the station measured.
// Reports, per phase, the passing path (passing in -> row committed -> feed
// message at a scoreboard) by percentile, and with viewers the time from
// passing in to the lap's message at every viewer. Each message is matched
// to its passing by transponder and lap number, never by its place in a
// stream that may hold messages of an earlier phase.
// Run: build/bench/bench_web

#include "BenchStation.h"
#include "QtBenchmarkMain.h"
#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/DataBase.h"
#include "web/WebServer.h"
// Shared with the tests: a scoreboard on its own thread, passings by time.
#include "../tests/support/LoopbackReader.h"
#include "../tests/support/Passings.h"

#include <QCoreApplication>
#include <QHash>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Viewers = 500;
constexpr int PassingsPerPhase = 1500; // 15 s at 100/s
constexpr int Karts = 60;

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1))];
}

// A lap by transponder and lap number, as the feed and the pages tell it.
qint64 LapKey(int transp, int lapNo) { return qint64(transp) << 32 | quint32(lapNo); }

// T<transponder> and G<lap> of a lap message; -1 for any other message.
qint64 FeedLapKey(const QByteArray &m)
{
    if (!m.startsWith("<LAP_FREE>"))
        return -1;
    const qsizetype t = m.indexOf(",T"), g = m.lastIndexOf("\",G");
    if (t < 0 || g < 0)
        return -1;
    const int transp = m.mid(t + 2, m.indexOf(',', t + 2) - t - 2).toInt();
    const int lapNo = m.mid(g + 3, m.indexOf(',', g + 3) - g - 3).toInt();
    return LapKey(transp, lapNo);
}

// The viewers' side: the viewers' process, and when every lap (by
// transponder and lap number) reached each viewer, on the steady clock
// both processes read.
class ViewerCrowd {
public:
    ViewerCrowd() { process.setProcessChannelMode(QProcess::ForwardedErrorChannel); }
    ~ViewerCrowd()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void Open(quint16 port, int count)
    {
        process.start(QStringLiteral(KESTRINO_WEB_VIEWERS),
                      {QString::number(port), QString::number(count), dir.filePath(QStringLiteral("arrivals"))});
    }
    // The viewers' process said every viewer is in.
    bool AllIn()
    {
        while (process.canReadLine())
            if (process.readLine().startsWith("connected "))
                in = true;
        return in;
    }
    // Ends the viewers' process and reads when each lap reached each viewer.
    std::vector<std::pair<qint64, Clock::time_point>> Arrivals()
    {
        process.write("quit\n");
        process.waitForFinished(60000);
        std::vector<std::pair<qint64, Clock::time_point>> arrivals;
        QFile file(dir.filePath(QStringLiteral("arrivals")));
        if (!file.open(QIODevice::ReadOnly))
            return arrivals;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const qsizetype blank = line.indexOf(' ');
            if (blank < 0)
                continue;
            arrivals.push_back({line.left(blank).toLongLong(),
                                Clock::time_point(std::chrono::nanoseconds(line.mid(blank + 1).toLongLong()))});
        }
        return arrivals;
    }

private:
    QTemporaryDir dir;
    QProcess process;
    bool in = false;
};

void Pump(int ms)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct PhaseResult {
    std::vector<double> pathUs; // passing in -> feed message at the scoreboard
    std::vector<double> handleUs; // the passing's own handling on the station's thread
    QHash<qint64, Clock::time_point> started; // each lap's passing, by lap
};

// Passings at 100/s from a timer on the station's thread; each one's start
// noted by the lap it published.
PhaseResult RunPhase(StationRuntime &station, LoopbackReader &scoreboard, int64_t &eventMs, int &kart)
{
    PhaseResult r;
    QHash<qint64, Clock::time_point> &phase = r.started;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QEventLoop loop;
    int sent = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const Passing passing = PassingAt(FinishLine, 1 + kart++ % Karts, eventMs += 500);
        const Clock::time_point t0 = Clock::now();
        QMetaObject::Connection noted =
            QObject::connect(&station.timing().freeLaps, &FreeLaps::lapPublished,
                             [&](const FeedLap &lap) { phase.insert(LapKey(lap.transponder, lap.lapNumber), t0); });
        station.OnPassing(passing);
        QObject::disconnect(noted);
        r.handleUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (++sent == PassingsPerPhase) {
            timer.stop();
            loop.quit();
        }
    });
    timer.start();
    loop.exec();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        r.pathUs.clear();
        for (const LoopbackReader::Message &m : scoreboard.Messages())
            if (const auto t0 = phase.constFind(FeedLapKey(m.bytes)); t0 != phase.constEnd())
                r.pathUs.push_back(std::chrono::duration<double, std::micro>(m.arrived - *t0).count());
        if (r.pathUs.size() >= size_t(phase.size()))
            break;
    }
    return r;
}

void WebViewersAtHundredPassings(benchmark::State &state)
{
    BenchStation bench;
    if (!bench.Open()) {
        state.SkipWithError("the store did not open");
        return;
    }
    TDataNet &net = *bench.net;
    StationRuntime &station = *bench.station;
    bench.TimeOnLoops(false);
    WebLimits limits;
    limits.connections = Viewers + 20;
    limits.perAddress = Viewers + 20; // every phone of the crowd is on loopback
    WebService web(station, Viewers + 10, LiveTiming::DefaultViewerBacklog, limits);
    const quint16 webPort = web.Listen(QHostAddress::LocalHost, 0);

    LoopbackReader scoreboard(net.ListeningPort());
    while (net.ClientCount() < 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    int64_t eventMs = 1000;
    int kart = 0;
    for (auto _ : state) {
        // Every kart crosses once, so that each passing measured is a lap.
        for (int i = 0; i < Karts; ++i) {
            const Passing passing = PassingAt(FinishLine, 1 + kart++ % Karts, eventMs += 500);
            station.OnPassing(passing);
        }
        const PhaseResult alone = RunPhase(station, scoreboard, eventMs, kart);

        ViewerCrowd crowd;
        crowd.Open(webPort, Viewers);
        const Clock::time_point connectBy = Clock::now() + std::chrono::seconds(120);
        while ((!crowd.AllIn() || web.live().ViewerCount() < Viewers) && Clock::now() < connectBy)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (web.live().ViewerCount() < Viewers) {
            qWarning() << "taken" << web.live().ViewerCount();
            state.SkipWithError("the viewers did not all connect");
            return;
        }
        Pump(500); // greetings answered
        const PhaseResult watched = RunPhase(station, scoreboard, eventMs, kart);
        Pump(2000); // the last laps reach every viewer

        std::vector<double> viewerUs;
        for (const auto &[key, arrived] : crowd.Arrivals())
            if (const auto t0 = watched.started.constFind(key); t0 != watched.started.constEnd())
                viewerUs.push_back(std::chrono::duration<double, std::micro>(arrived - *t0).count());
        const size_t expected = size_t(watched.pathUs.size()) * Viewers;

        state.counters["alone_path_p50_us"] = Percentile(alone.pathUs, 0.50);
        state.counters["alone_path_p99_us"] = Percentile(alone.pathUs, 0.99);
        state.counters["alone_handle_p50_us"] = Percentile(alone.handleUs, 0.50);
        state.counters["viewers_path_p50_us"] = Percentile(watched.pathUs, 0.50);
        state.counters["viewers_path_p99_us"] = Percentile(watched.pathUs, 0.99);
        state.counters["viewers_handle_p50_us"] = Percentile(watched.handleUs, 0.50);
        state.counters["path_p50_slowdown_pct"] =
            100.0 * (Percentile(watched.pathUs, 0.50) / std::max(1.0, Percentile(alone.pathUs, 0.50)) - 1.0);
        state.counters["path_p99_slowdown_pct"] =
            100.0 * (Percentile(watched.pathUs, 0.99) / std::max(1.0, Percentile(alone.pathUs, 0.99)) - 1.0);
        state.counters["alone_laps"] = double(alone.pathUs.size());
        state.counters["viewers_laps"] = double(watched.pathUs.size());
        state.counters["viewer_lap_p50_us"] = Percentile(viewerUs, 0.50);
        state.counters["viewer_lap_p99_us"] = Percentile(viewerUs, 0.99);
        state.counters["viewer_lap_max_us"] = Percentile(viewerUs, 1.0);
        state.counters["viewer_laps_missing"] = double(expected) - double(viewerUs.size());
    }
}
BENCHMARK(WebViewersAtHundredPassings)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

KESTRINO_QT_BENCHMARK_MAIN()
