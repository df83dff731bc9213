// A network decoder whose connection keeps dropping: the station's P3 reader
// talks to the decoder simulator through a loopback link that the test cuts
// again and again at random moments, while karts cross the line at a steady
// 100 passings a second. Each time the reader connects again and asks for
// what it missed; in the end every passing the decoder made is one row of the
// lap table, none lost, none twice.
//
// KESTRINO_DROP_CUTS (default 100) and KESTRINO_DROP_SEED (default: random,
// printed) repeat or lengthen a run.

#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/StationFixture.h"
#include "support/CuttableLink.h"
#include "support/P3Capture.h"
#include "support/P3SimulatorProcess.h"

#include <QRandomGenerator>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>

namespace {

int EnvInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Runs this thread's event loop for a while, as the station's window does.
// QTest::qWait sleeps between its passes, and the reader, which waits for
// each passing to be taken, would then fall behind 100 passings a second.
void RunEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunEventsUntil(const std::function<bool()> &done, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        RunEvents(5);
    }
    return true;
}

// The link on a thread of its own: the station waits for its decoder's
// answers on this thread while it starts, and the bytes must flow meanwhile.
class LinkThread {
public:
    explicit LinkThread(quint16 targetPort)
    {
        thread.start();
        anchor.moveToThread(&thread);
        QMetaObject::invokeMethod(&anchor, [&] { link = new CuttableLink(targetPort); }, Qt::BlockingQueuedConnection);
    }
    ~LinkThread()
    {
        QMetaObject::invokeMethod(&anchor, [this] { delete link; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    quint16 Port() const { return link->Port(); }
    bool Carrying()
    {
        bool carrying = false;
        QMetaObject::invokeMethod(link, [&] { carrying = link->Carrying(); }, Qt::BlockingQueuedConnection);
        return carrying;
    }
    void Cut(int refuseMs)
    {
        QMetaObject::invokeMethod(link, [this, refuseMs] { link->Cut(refuseMs); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread thread;
    QObject anchor;
    CuttableLink *link = nullptr;
};

} // namespace

class TstDecoderDrops : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(QFile::exists(P3SimulatorProcess::Path()), "build the target kestrino-p3sim first"); }

    void everyPassingOnceThroughManyDrops()
    {
        const int cuts = EnvInt("KESTRINO_DROP_CUTS", 100);
        const auto seed = quint32(EnvInt("KESTRINO_DROP_SEED", int(QRandomGenerator::global()->bounded(1 << 30))));
        qInfo("%d cuts, seed %u", cuts, seed);
        QRandomGenerator random(seed);

        // 20 karts on 200 ms laps: 100 passings a second.
        QTemporaryDir dir;
        const QString made = dir.filePath("passings.csv");
        P3SimulatorProcess sim({"--karts", "20", "--lap-ms", "200", "--wait-start", "--log", made});
        QVERIFY(sim.tcpPort);
        LinkThread link(sim.tcpPort);
        QVERIFY(link.Port());

        StationFixture fixture;
        fixture.Settings().WriteInt("tipoTransp", int(DecoderType::P3));
        fixture.Settings().WriteText("porta1", QStringLiteral("127.0.0.1:%1").arg(link.Port()));
        std::unique_ptr<TDataB> db = fixture.OpenClean();
        QVERIFY(db);
        TDataNet net(QHostAddress::LocalHost, 0);
        StationRuntime station(*db, net);
        QCOMPARE(station.CreateDecoders(), QStringList());
        QVERIFY(station.Start());
        // The decoder is initialised and its session started beside this thread.
        QVERIFY(RunEventsUntil([&] { return !station.decoder(FinishLine)->Busy(); }, 10000));
        QVERIFY(station.decoder(FinishLine)->IsReady());

        // The reader's warnings about each lost link are expected here.
        sim.Command("start");
        for (int i = 0; i < cuts; ++i) {
            // Every cut drops a live connection, at a random moment of it.
            QVERIFY(RunEventsUntil([&] { return link.Carrying(); }, 10000));
            RunEvents(int(random.bounded(0, 300)));
            // Now and then the decoder stays out of reach a little longer.
            link.Cut(random.bounded(4) == 0 ? int(random.bounded(50, 400)) : 0);
        }
        sim.Command("stop");

        // The simulator's log holds every passing it made.
        QList<ExpectedPassing> sent;
        RunEventsUntil([&] {
            RunEvents(200);
            sent = ReadExpectedPassings(made);
            return db->laps.LapTableCount() >= sent.size();
        }, 30000);
        RunEvents(1000); // a passing handed over twice would come by now
        QVERIFY(sent.size() > 100);
        qInfo("%d passings made", int(sent.size()));
        QCOMPARE(db->laps.LapTableCount(), int(sent.size()));

        // Per transponder, the rows are its passings in order: a passing lost
        // would merge two laps, one taken twice would add a row.
        std::map<int32_t, std::vector<uint64_t>> passingsOf;
        for (const ExpectedPassing &p : sent)
            passingsOf[p.transponder].push_back(p.decoderTimeUs);
        QList<LapRow> rows = db->laps.LapTableRows();
        std::sort(rows.begin(), rows.end(), [](const LapRow &a, const LapRow &b) { return a.idx < b.idx; });
        std::map<int32_t, std::vector<LapRow>> rowsOf;
        for (const LapRow &r : rows)
            rowsOf[r.transp].push_back(r);
        QCOMPARE(rowsOf.size(), passingsOf.size());
        for (const auto &[transp, times] : passingsOf) {
            const std::vector<LapRow> &own = rowsOf[transp];
            QCOMPARE(own.size(), times.size());
            for (size_t k = 1; k < own.size(); ++k) {
                QCOMPARE(own[k].nGiro, int(k));
                // Both times are cut to the millisecond from their own zero.
                const int64_t lapMs = int64_t(times[k] - times[k - 1]) / 1000;
                QVERIFY2(std::abs(own[k].tempo.value_or(-1) - lapMs) <= 1,
                         qPrintable(QStringLiteral("transponder %1 lap %2: %3 ms stored, %4 ms made")
                                        .arg(transp)
                                        .arg(k)
                                        .arg(own[k].tempo.value_or(-1))
                                        .arg(lapMs)));
            }
        }
        station.Stop();
    }
};

QTEST_MAIN(TstDecoderDrops)
#include "tst_decoderdrops.moc"
