// The big-screen board's question, GET /api/board, through the station's
// web server on loopback, over a day of laps in the SQLite file: every lap
// that reaches a board brings one, so its time is how far the board lags
// the track. Args: the day's laps (60 karts), the last 20 of each kart in the
// running session.
// Run: build/bench/bench_board

#include "BenchStation.h"
#include "QtBenchmarkMain.h"
#include "web/WebServer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

namespace {

constexpr int Karts = 60;
constexpr int SessionLaps = 20;

void StoreDay(TDataB &db, int laps)
{
    // The session: the newest laps, a minute apart per kart; the rest of
    // the day before a quiet pause.
    const QDateTime now = db.Clock()();
    const QDateTime dayStart = now.date().startOfDay();
    for (int i = 0; i < laps; ++i) {
        LapRow r;
        r.transp = 100 + i % Karts;
        r.nGiro = i / Karts + 1;
        r.tempo = 58000 + (i * 7919) % 4000;
        const int back = i / Karts;
        r.data = back < SessionLaps ? now.addSecs(-60 * back) : now.addSecs(-60 * SessionLaps - 600 - back);
        if (r.data < dayStart)
            r.data = dayStart;
        r.cognome = QStringLiteral("Driver%1").arg(r.transp);
        db.laps.AppendLap(r);
    }
}

void BoardAnswer(benchmark::State &state)
{
    BenchStation s;
    if (!s.Open()) {
        state.SkipWithError("store did not open");
        return;
    }
    StoreDay(*s.db, int(state.range(0)));
    WebService web(*s.station, 10);
    const quint16 port = web.Listen(QHostAddress::LocalHost, 0);
    if (!port) {
        state.SkipWithError("no web port");
        return;
    }
    QNetworkAccessManager http;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/api/board").arg(port));
    qint64 bytes = 0;
    for (auto _ : state) {
        QNetworkReply *reply = http.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            state.SkipWithError("the board's question failed");
            reply->deleteLater();
            break;
        }
        bytes = reply->readAll().size();
        reply->deleteLater();
    }
    state.counters["answer_bytes"] = double(bytes);
}
BENCHMARK(BoardAnswer)->Arg(1200)->Arg(6000)->Arg(18000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

KESTRINO_QT_BENCHMARK_MAIN()
