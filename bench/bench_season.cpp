// A station with a season in its lap table (2,000,000 laps over 300 days,
// 5,000 transponders): start-up to the main window shown, page switches and
// driver selections, resident memory, and how soon a passing shows in
// "Tutti" and "Oggi" at 100 passings a second.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_season
// The season is made once in $TMPDIR/kestrino-season and kept for later runs.
#include "app/LapPages.h"
#include "app/Main.h"
#include "dialogs/OperatorPrompts.h"
#include "feed/DataNetwork.h"
#include "store/SqlEngine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int SeasonLaps = 2000000;
constexpr int SeasonDays = 300;
constexpr int Transponders = 5000;

struct SilentPrompts : OperatorPrompts {
    void error(QWidget *, const QString &) override {}
    void warning(QWidget *, const QString &) override {}
    bool confirm(QWidget *, const QString &) override { return true; }
};

QString SeasonFolder() { return QDir::tempPath() + QStringLiteral("/kestrino-season"); }

StoreFolders Folders()
{
    const QString at = SeasonFolder();
    return {at + "/config", at + "/data", at + "/temp", at + "/program"};
}

OpenOptions Options()
{
    OpenOptions o;
    o.useKeychain = false;
    return o;
}

// Laps of today are the newest: the season ends today, so "Oggi" is full.
void MakeSeason()
{
    const QString done = SeasonFolder() + "/complete";
    if (QFile::exists(done))
        return;
    QDir(SeasonFolder()).removeRecursively();
    TDataB::Open(Folders(), Options()); // schema
    StoreEngine raw(StoreEngine::Sqlite, "season");
    QString error;
    raw.OpenFile(Folders().data + "/Dralvine/VortakKestrino/" + TDataB::DatabaseFileName, &error);
    QSqlQuery insert(QSqlDatabase::database("season"));
    insert.exec("PRAGMA journal_mode=OFF");
    insert.exec("PRAGMA cache_size=-400000");
    insert.exec("BEGIN");
    insert.prepare("INSERT INTO girifree (transp, tempo, data, tipo, nGiro, nome, cognome, categ, hits, strength) "
                   "VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, ?)");
    const QDate today = QDate::currentDate();
    const int perDay = SeasonLaps / SeasonDays;
    for (int i = 0; i < SeasonLaps; ++i) {
        const int day = i / perDay;
        const int n = i % perDay;
        // 100 drivers a day out of the 5,000, lapping from 9:00.
        const int transp = 1000 + (day * 37 + n % 100) % Transponders;
        const QDateTime at = QDateTime(today.addDays(-(SeasonDays - 1) + day), QTime(9, 0)).addMSecs(qint64(n) * 600);
        insert.bindValue(0, transp);
        insert.bindValue(1, StoreEngine::TimeValue(55000 + int((int64_t(i) * 7919) % 20000)));
        insert.bindValue(2, StoreEngine::StampValue(at));
        insert.bindValue(3, n / 100 + 1);
        insert.bindValue(4, QStringLiteral("Nome%1").arg(transp));
        insert.bindValue(5, QStringLiteral("Pilota%1").arg(transp));
        insert.bindValue(6, QStringLiteral("C%1").arg(transp % 5));
        insert.bindValue(7, 5 + i % 60);
        insert.bindValue(8, 60 + i % 150);
        insert.exec();
    }
    insert.exec("COMMIT");
    insert.exec("PRAGMA journal_mode=WAL");
    QFile f(done);
    f.open(QIODevice::WriteOnly);
}

double ResidentMegabytes()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double Percentile(QList<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    return samples.isEmpty() ? 0 : samples[std::min<qsizetype>(samples.size() - 1, qsizetype(samples.size() * p))];
}

// The whole station, as the program starts it.
struct RunningStation {
    std::unique_ptr<TDataB> db;
    std::unique_ptr<TDataNet> net;
    std::unique_ptr<StationRuntime> runtime;
    SilentPrompts prompts;
    std::unique_ptr<TFormMain> window;

    RunningStation()
    {
        db = TDataB::Open(Folders(), Options()).db;
        net = std::make_unique<TDataNet>(QHostAddress::LocalHost, 0);
        runtime = std::make_unique<StationRuntime>(*db, *net);
        window = std::make_unique<TFormMain>(*runtime, prompts);
        window->show();
        QApplication::processEvents();
    }
    ~RunningStation()
    {
        if (window)
            window->CloseWithoutAsking();
    }

    QTabWidget *pages() const { return window->findChild<QTabWidget *>(QStringLiteral("LMDPageControl2")); }
};

void BM_StartUpToWindowShown(benchmark::State &state)
{
    MakeSeason();
    double rss = 0;
    for (auto _ : state) {
        RunningStation s;
        rss = ResidentMegabytes();
        state.PauseTiming();
        s.window.reset();
        state.ResumeTiming();
    }
    state.counters["rss_MB"] = rss;
}
BENCHMARK(BM_StartUpToWindowShown)->Unit(benchmark::kMillisecond)->Iterations(3);

// Select a lap of some driver in "Tutti", then visit each page in turn.
void BM_PageSwitchAndDriverSelection(benchmark::State &state)
{
    MakeSeason();
    RunningStation s;
    LapPages *lp = s.window->lapPages();
    QList<double> select, pageTimes[5];
    QElapsedTimer t;
    auto *rng = QRandomGenerator::global();
    for (auto _ : state) {
        s.pages()->setCurrentIndex(LapPages::PageTutti);
        QTableView *all = lp->grid(LapPages::PageTutti);
        const int row = int(rng->bounded(std::min(400, all->model()->rowCount())));
        t.start();
        all->selectRow(row);
        QApplication::processEvents();
        select << t.nsecsElapsed() / 1e6;
        for (int page = LapPages::PagePilota; page <= LapPages::PageBlackList; ++page) {
            t.start();
            s.pages()->setCurrentIndex(page);
            QApplication::processEvents();
            pageTimes[page] << t.nsecsElapsed() / 1e6;
        }
    }
    state.counters["select_p99_ms"] = Percentile(select, 0.99);
    state.counters["pilota_p99_ms"] = Percentile(pageTimes[LapPages::PagePilota], 0.99);
    state.counters["oggi_p99_ms"] = Percentile(pageTimes[LapPages::PageOggi], 0.99);
    state.counters["migliori_p99_ms"] = Percentile(pageTimes[LapPages::PageMigliori], 0.99);
    state.counters["disabilitati_p99_ms"] = Percentile(pageTimes[LapPages::PageBlackList], 0.99);
    state.counters["rss_MB"] = ResidentMegabytes();
}
BENCHMARK(BM_PageSwitchAndDriverSelection)->Unit(benchmark::kMillisecond)->Iterations(100);

// Passings at 100 a second while "Oggi" is shown: each is handled, stored
// and painted before the next; the time counted is from the passing's
// hand-over until the window has painted it.
void BM_LiveLapsAt100PerSecond(benchmark::State &state)
{
    MakeSeason();
    RunningStation s;
    const int seasonLaps = s.window->lapPages()->LapCount();
    s.pages()->setCurrentIndex(LapPages::PageOggi);
    QApplication::processEvents();
    QList<double> latency, handled;
    QElapsedTimer t, pace;
    pace.start();
    int i = 0;
    for (auto _ : state) {
        Passing passing;
        passing.point = FinishLine;
        // Karts the lap counters already know from the season.
        passing.transp = 1000 + i % 50;
        const int ms = 60000 + i * 10; // 50 karts, about a lap a second each
        passing.timeMs = ms;
        passing.hits = 30;
        passing.strength = 120;
        t.start();
        s.runtime->OnPassing(passing);
        handled << t.nsecsElapsed() / 1e6;
        QApplication::processEvents();
        latency << t.nsecsElapsed() / 1e6;
        ++i;
        state.PauseTiming();
        const qint64 next = qint64(i) * 10;
        if (pace.elapsed() < next)
            QThread::msleep(unsigned(next - pace.elapsed()));
        state.ResumeTiming();
    }
    state.counters["shown_p99_ms"] = Percentile(latency, 0.99);
    state.counters["shown_max_ms"] = Percentile(latency, 1.0);
    // Of which the lap computation, the store's write and the models' update.
    state.counters["handled_p99_ms"] = Percentile(handled, 0.99);
    state.counters["tutti_rows"] = s.window->lapModel()->rowCount();
    state.counters["oggi_rows"] = s.window->lapPages()->model(LapPages::PageOggi)->rowCount();
    state.counters["new_rows"] = s.window->lapPages()->LapCount() - seasonLaps;
    // The season stays as it was made for the next run.
    StoreEngine raw(StoreEngine::Sqlite, "season-clean");
    QString error;
    raw.OpenFile(Folders().data + "/Dralvine/VortakKestrino/" + TDataB::DatabaseFileName, &error);
    raw.Run(QStringLiteral("DELETE FROM girifree WHERE idx > %1").arg(SeasonLaps));
}
BENCHMARK(BM_LiveLapsAt100PerSecond)->Unit(benchmark::kMillisecond)->Iterations(1000);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
