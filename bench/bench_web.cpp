// Live timing viewers against the station's own passing path, in one run:
// passings arrive at 100 per second, first with no viewer, then with 500
// WebSocket viewers on loopback (on a thread of their own, like phones).
// Reports, per phase, the passing path (passing in -> row committed -> feed
// message at a scoreboard) by percentile, and with viewers the time from
// passing in to the lap's message at every viewer.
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
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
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

// The viewers' side: sockets living on their own thread, each noting when
// every lap (by its row idx) arrived.
class ViewerCrowd : public QObject {
public:
    // Phones arrive over some seconds, not all in one instant; one whose
    // handshake failed on the busy machine tries again.
    void Open(quint16 port, int count)
    {
        const QUrl url(QStringLiteral("ws://127.0.0.1:%1/live").arg(port));
        for (int i = 0; i < count; ++i) {
            auto *s = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
            auto *isIn = new bool(false);
            connect(s, &QObject::destroyed, [isIn] { delete isIn; });
            connect(s, &QWebSocket::connected, s, [this, s, isIn] {
                *isIn = true;
                s->sendTextMessage(QStringLiteral("{\"since\":0}"));
                ++connected;
            });
            connect(s, &QWebSocket::disconnected, s, [s, isIn, url] {
                if (!*isIn)
                    QTimer::singleShot(200, s, [s, url] { s->open(url); });
            });
            connect(s, &QWebSocket::textMessageReceived, s, [this](const QString &text) {
                const auto now = Clock::now();
                const qsizetype at = text.indexOf(QLatin1String("\"idx\":"));
                if (at < 0 || !text.endsWith(QLatin1String("\"type\":\"lap\"}")))
                    return;
                const qsizetype from = at + 6;
                qsizetype to = from;
                while (to < text.size() && text[to].isDigit())
                    ++to;
                const int idx = QStringView(text).mid(from, to - from).toInt();
                std::lock_guard lock(mutex);
                arrivals.push_back({idx, now});
            });
            QTimer::singleShot(i * 10, s, [s, url] { s->open(url); });
        }
    }
    std::atomic<int> connected{0};
    std::mutex mutex;
    std::vector<std::pair<int, Clock::time_point>> arrivals;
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
};

// Passings at 100/s from a timer on the station's thread; each one's start
// noted by the lap row it wrote.
PhaseResult RunPhase(StationRuntime &station, LoopbackReader &scoreboard, int64_t &eventMs, int &kart,
                     QHash<int, Clock::time_point> &started)
{
    const size_t before = scoreboard.Count();
    std::vector<Clock::time_point> sent;
    PhaseResult r;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const Passing passing = PassingAt(FinishLine, 1 + kart++ % Karts, eventMs += 500);
        const Clock::time_point t0 = Clock::now();
        sent.push_back(t0);
        QMetaObject::Connection noted = QObject::connect(&station.timing().freeLaps, &FreeLaps::lapRowWritten,
                                                         [&](const LapRow &row) { started.insert(row.idx, t0); });
        station.OnPassing(passing);
        QObject::disconnect(noted);
        r.handleUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (int(sent.size()) == PassingsPerPhase) {
            timer.stop();
            loop.quit();
        }
    });
    timer.start();
    loop.exec();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    std::vector<LoopbackReader::Message> laps;
    while (Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        laps.clear();
        const std::vector<LoopbackReader::Message> all = scoreboard.Messages();
        for (size_t i = before; i < all.size(); ++i)
            if (all[i].bytes.startsWith("<LAP_FREE>"))
                laps.push_back(all[i]);
        if (laps.size() >= sent.size())
            break;
    }
    for (size_t k = 0; k < std::min(laps.size(), sent.size()); ++k)
        r.pathUs.push_back(std::chrono::duration<double, std::micro>(laps[k].arrived - sent[k]).count());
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
    WebServer web(station, Viewers + 10);
    const quint16 webPort = web.listen(QHostAddress::LocalHost, 0);

    LoopbackReader scoreboard(net.ListeningPort());
    while (net.ClientCount() < 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    int64_t eventMs = 1000;
    int kart = 0;
    QHash<int, Clock::time_point> started;
    for (auto _ : state) {
        // Every kart crosses once, so that each passing measured is a lap.
        for (int i = 0; i < Karts; ++i) {
            const Passing passing = PassingAt(FinishLine, 1 + kart++ % Karts, eventMs += 500);
            station.OnPassing(passing);
        }
        const PhaseResult alone = RunPhase(station, scoreboard, eventMs, kart, started);

        QThread crowdThread;
        ViewerCrowd crowd;
        crowd.moveToThread(&crowdThread);
        crowdThread.start();
        QMetaObject::invokeMethod(&crowd, [&] { crowd.Open(webPort, Viewers); });
        const Clock::time_point connectBy = Clock::now() + std::chrono::seconds(120);
        while ((crowd.connected < Viewers || web.live().ViewerCount() < Viewers) && Clock::now() < connectBy)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (web.live().ViewerCount() < Viewers) {
            qWarning() << "connected" << crowd.connected << "taken" << web.live().ViewerCount();
            state.SkipWithError("the viewers did not all connect");
            crowdThread.quit();
            crowdThread.wait();
            return;
        }
        Pump(500); // greetings answered
        const PhaseResult watched = RunPhase(station, scoreboard, eventMs, kart, started);
        Pump(2000); // the last laps reach every viewer

        std::vector<double> viewerUs;
        size_t expected = 0;
        {
            std::lock_guard lock(crowd.mutex);
            for (const auto &[idx, arrived] : crowd.arrivals)
                if (const auto t0 = started.constFind(idx); t0 != started.constEnd())
                    viewerUs.push_back(std::chrono::duration<double, std::micro>(arrived - *t0).count());
            expected = size_t(PassingsPerPhase) * Viewers;
        }
        QMetaObject::invokeMethod(&crowd, [&] { qDeleteAll(crowd.findChildren<QWebSocket *>()); },
                                  Qt::BlockingQueuedConnection);
        crowdThread.quit();
        crowdThread.wait();

        state.counters["alone_path_p50_us"] = Percentile(alone.pathUs, 0.50);
        state.counters["alone_path_p99_us"] = Percentile(alone.pathUs, 0.99);
        state.counters["alone_handle_p50_us"] = Percentile(alone.handleUs, 0.50);
        state.counters["viewers_path_p50_us"] = Percentile(watched.pathUs, 0.50);
        state.counters["viewers_path_p99_us"] = Percentile(watched.pathUs, 0.99);
        state.counters["viewers_handle_p50_us"] = Percentile(watched.handleUs, 0.50);
        state.counters["path_p50_slowdown_pct"] =
            100.0 * (Percentile(watched.pathUs, 0.50) / std::max(1.0, Percentile(alone.pathUs, 0.50)) - 1.0);
        state.counters["viewer_lap_p50_us"] = Percentile(viewerUs, 0.50);
        state.counters["viewer_lap_p99_us"] = Percentile(viewerUs, 0.99);
        state.counters["viewer_lap_max_us"] = Percentile(viewerUs, 1.0);
        state.counters["viewer_laps_missing"] = double(expected) - double(viewerUs.size());
    }
}
BENCHMARK(WebViewersAtHundredPassings)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

KESTRINO_QT_BENCHMARK_MAIN()
