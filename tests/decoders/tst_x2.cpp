// The X2 readers on one shared SDK connection, against the simulated X2
// system: loops by name, the strength scale, the clocks, the silence watch,
// the connection's lifetime, and a station without an SDK.

#include "decoders/Decoder.h"
#include "decoders/SerX2.h"
#include "x2sim/SimulatedX2.h"
#include "support/Passings.h"
#include "support/RecordingTarget.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Runs X2 readers against a simulated server whose clock, loops and transponders the test
// controls. Track builds the system and adds readers that share one TSerDeco; passings and
// statuses put into the simulation come out as events in its RecordingTarget, where the tests wait
// for them and compare them. Two clocks are moved by hand: the server's in microseconds, which
// times passings and markers, and the PC's in milliseconds, which drives the silence watch. The
// last two tests go through TDecoder instead and depend on which SDK is installed.
const QByteArray Server = "x2.track";
const QByteArray User = "kestrino";
const QByteArray Password = "s3cret";
constexpr int64_t ServerStart = 1700000000000000; // microseconds


// One X2 system, its SDK and the readers of a station on it.
class Track {
public:
    Track()
        : sdk(std::make_shared<SimulatedX2Sdk>()), system(sdk->AddSystem(Server, User, Password))
    {
        // " PO " and "pi" are there for the name matching: one has blanks around it, the other
        // differs from "PI" only in case. "XX" is a loop that no reader asks for.
        for (const char *loop : {"SF", "I1", "PI", " PO ", "XX", "pi"})
            system.AddLoop(loop);
        system.AddTransponder(1001, true);
        system.AddTransponder(2002);
        // The lambda holds its own share of the clock, so the simulation can go on reading it even
        // if it outlives this Track.
        system.SetClock([t = serverNow] { return t->load(); });
    }

    // A reader of the station, started and initialised as the manager does.
    TThSerX2 &add(int point, const QString &loop, const QByteArray &password = Password)
    {
        auto shared = table.lock();
        if (!shared) {
            shared = std::make_shared<TSerDeco>(sdk);
            table = shared;
        }
        readers.push_back(std::make_unique<TThSerX2>(6, QString(Server), point, loop, QString(User),
                                                     QString(password), shared));
        TThSerX2 &r = *readers.back();
        r.SetClock([ms = pcNow] { return ms->load(); });
        r.Launch();
        r.SetTargetWindow(&target);
        r.InitDecoder();
        return r;
    }
    bool allReady()
    {
        return QTest::qWaitFor([this] {
            return std::all_of(readers.begin(), readers.end(), [](const auto &r) { return !r || r->Ready.load(); });
        });
    }
    void pass(const QByteArray &loop, int transponder, int64_t afterRefMicros, int16_t strength = -7000)
    {
        system.Pass(loop, transponder, ref() + afterRefMicros, 5, strength);
    }
    int64_t ref() const
    {
        const auto shared = table.lock();
        return shared ? shared->PrimaryTimeRef.load() : 0;
    }
    // The passings of one transponder, as they arrived.
    QList<Passing> passingsOf(int transponder) const
    {
        QList<Passing> out;
        for (const Passing &e : target.passings())
            if (e.transp == transponder)
                out.append(e);
        return out;
    }

    std::shared_ptr<SimulatedX2Sdk> sdk;
    // Only the readers keep the connection: the test must not.
    std::weak_ptr<TSerDeco> table;
    // Bound to the system that sdk creates, so sdk has to stay declared before it.
    SimulatedX2System &system;
    // Atomic, because the test moves the clock while others may be reading it.
    std::shared_ptr<std::atomic<int64_t>> serverNow = std::make_shared<std::atomic<int64_t>>(ServerStart);
    std::shared_ptr<std::atomic<uint32_t>> pcNow = std::make_shared<std::atomic<uint32_t>>(5000000);
    RecordingTarget target;
    // Declared last and so destroyed first: the readers hold a pointer to target and must be gone
    // before it is.
    std::vector<std::unique_ptr<TThSerX2>> readers;
};

// Installs an SDK for the station's X2 readers for one test, and none after.
struct SdkInstalled {
    // The member is named through this, because the parameter of the same name has already been
    // moved from.
    explicit SdkInstalled(std::shared_ptr<SimulatedX2Sdk> sdk) : sdk(std::move(sdk)) { x2::InstallSdk(this->sdk); }
    // A failed check returns from the test at once; the destructor still takes the SDK out, so the
    // next test does not inherit it.
    ~SdkInstalled() { x2::InstallSdk(nullptr); }
    std::shared_ptr<SimulatedX2Sdk> sdk;
};

} // namespace

class TstX2 : public QObject {
    Q_OBJECT
private slots:
    // The rows fit 284 + decibels * 20 / 7, cut to a whole number and never below 0. For -35.5
    // that is 284 - 101.4 = 182.6, hence 182; -99.6 gives -0.6 and -127.5 gives -80.3, and both
    // end at 0.
    void strengthScale_data()
    {
        QTest::addColumn<double>("decibels");
        QTest::addColumn<int>("scaled");
        QTest::newRow("-70 dB") << -70.0 << 84;
        QTest::newRow("no value") << -127.5 << 0;
        QTest::newRow("0 dB") << 0.0 << 284;
        QTest::newRow("-35.5 dB truncated") << -35.5 << 182;
        QTest::newRow("+7 dB") << 7.0 << 304;
        QTest::newRow("just below zero") << -99.6 << 0;
    }
    void strengthScale()
    {
        QFETCH(double, decibels);
        QFETCH(int, scaled);
        QCOMPARE(StrengthScale(decibels), scaled);
    }

    void pointsShareOneConnection()
    {
        Track track;
        TThSerX2 &finish = track.add(1, "SF");
        TThSerX2 &pitIn = track.add(4, "PI");
        QVERIFY(track.allReady());
        QCOMPARE(track.sdk->ConnectCalls(), 1);
        QCOMPARE(track.sdk->LiveHandles(), 3); // one SDK, one connection, one event handle
        QCOMPARE(finish.Secondary, false);
        QCOMPARE(pitIn.Secondary, true);
        QCOMPARE(finish.StartSession(), ServerStart);
        QCOMPARE(pitIn.GetPortText(), QString(Server));

        track.pass("PI", 1001, 61000000);
        track.pass("SF", 2002, 62000000, -3550);
        QVERIFY(track.target.waitFor(PassingEvent, 2));
        const Passing pit = track.passingsOf(1001).first();
        QCOMPARE(pit.point, 4);
        QCOMPARE(pit.timeMs, ClockMs(0, 1, 1, 0));
        QCOMPARE(pit.hits, 5);
        QCOMPARE(pit.strength, 84);
        QCOMPARE(pit.battlow, true);
        QCOMPARE(pit.passingNo, -1);
        QCOMPARE(pit.trVolt, -1.0f);
        QCOMPARE(pit.flags, 0);
        const Passing line = track.passingsOf(2002).first();
        QCOMPARE(line.point, 1);
        QCOMPARE(line.strength, 182);
        QCOMPARE(line.battlow, false);
    }

    void passingTimes_data()
    {
        QTest::addColumn<qint64>("afterRef");
        QTest::addColumn<qint64>("timeMs");
        QTest::newRow("1 min 1 s") << qint64(61000000) << ClockMs(0, 1, 1, 0);
        QTest::newRow("microseconds truncated") << qint64(1999) << ClockMs(0, 0, 0, 1);
        QTest::newRow("past a day") << qint64(90061001000) << ClockMs(25, 1, 1, 1);
    }
    void passingTimes()
    {
        // Every point counts from the reference of the reader that made the
        // connection, even a point whose own session started later.
        QFETCH(qint64, afterRef);
        QFETCH(qint64, timeMs);
        Track track;
        TThSerX2 &finish = track.add(1, "SF");
        TThSerX2 &pitIn = track.add(4, "PI");
        QVERIFY(track.allReady());
        finish.StartSession();
        *track.serverNow += 2000000;
        QCOMPARE(pitIn.StartSession(), ServerStart + 2000000);
        track.pass("PI", 2002, afterRef);
        QVERIFY(track.target.waitFor(PassingEvent, 1));
        QCOMPARE(track.target.passings().first().timeMs, timeMs);
    }

    void loopMatching_data()
    {
        QTest::addColumn<QByteArray>("loop");
        QTest::addColumn<int>("point"); // 0: dropped
        QTest::newRow("exact") << QByteArray("PI") << 4;
        QTest::newRow("blanks around the SDK's name") << QByteArray(" PO ") << 5;
        QTest::newRow("loop of no point") << QByteArray("XX") << 0;
        QTest::newRow("other case") << QByteArray("pi") << 0;
        QTest::newRow("loop unknown to the system") << QByteArray("ZZ") << 0;
    }
    void loopMatching()
    {
        QFETCH(QByteArray, loop);
        QFETCH(int, point);
        Track track;
        track.add(1, "SF");
        track.add(4, "PI");
        track.add(5, "PO");
        QVERIFY(track.allReady());
        track.pass(loop, 1001, 1000000);
        // Serves as a fence: once this passing is in, a missing first one was dropped and is not
        // merely late.
        track.pass("SF", 2002, 2000000); // arrives after the one looked at
        QVERIFY(track.target.waitFor(PassingEvent, point ? 2 : 1));
        const auto looked = track.passingsOf(1001);
        QCOMPARE(looked.size(), point ? 1 : 0);
        if (point)
            QCOMPARE(looked.first().point, point);
    }

    void passingBeforeTheZeroPointIsNotTimedFromZero()
    {
        // The manager initialises the reader before the server has accepted
        // the login; the SDK then hands over what it holds (here a passing
        // from a second earlier) in the same turn that authenticates.
        Track track;
        auto table = std::make_shared<TSerDeco>(track.sdk);
        track.table = table;
        TThSerX2 reader(6, QString(Server), 1, "SF", QString(User), QString(Password), table);
        table.reset();
        reader.SetTargetWindow(&track.target);
        reader.InitDecoder();
        QVERIFY(!reader.Ready);
        track.table.lock()->PumpFor(&reader);
        QVERIFY(track.sdk->LinksUp() == 1);
        track.system.Pass("SF", 1001, ServerStart - 1000000, 3, -7000);
        reader.Launch();
        QVERIFY(QTest::qWaitFor([&] { return reader.Ready.load(); }));
        track.pass("SF", 2002, 4000000);
        QVERIFY(QTest::qWaitFor([&] { return !track.passingsOf(2002).isEmpty(); }));
        QCOMPARE(track.passingsOf(1001).size(), 0);
        QCOMPARE(track.passingsOf(2002).first().timeMs, ClockMs(0, 0, 4, 0));
    }

    void unknownTransponderDropped()
    {
        Track track;
        track.add(1, "SF");
        QVERIFY(track.allReady());
        // Both records go in one report, the unknown transponder first: dropping it must not cost
        // the valid record behind it.
        track.system.ReportPassings(x2::EventInsert, {{ServerStart + 1000, track.system.LoopId("SF"), 999, 1, 0},
                                                      {ServerStart + 2000, track.system.LoopId("SF"),
                                                       track.system.TransponderId(2002), 1, 0}});
        QVERIFY(track.target.waitFor(PassingEvent, 1));
        QCOMPARE(track.target.passings().size(), 1);
        QCOMPARE(track.target.passings().first().transp, 2002);
    }

    void eventKinds()
    {
        // Only new passings count; a withdrawn status is not shown.
        Track track;
        track.add(4, "PI");
        QVERIFY(track.allReady());
        const uint32_t pi = track.system.LoopId("PI");
        const uint32_t t = track.system.TransponderId(1001);
        track.system.ReportPassings(x2::EventUpdate, {{ServerStart + 1000, pi, t, 1, 0}});
        track.system.ReportStatus(x2::EventDelete, {pi, 120, 20, -70.0f});
        track.system.ReportStatus(x2::EventUpdate, {pi, 121, 21, -70.0f});
        track.system.ReportPassings(x2::EventInsert, {{ServerStart + 3000, pi, t, 1, 0}});
        QVERIFY(track.target.waitFor(PassingEvent, 1));
        QCOMPARE(track.target.passings().size(), 1);
        QCOMPARE(track.target.passings().first().timeMs, 3);
        QCOMPARE(track.target.statuses().size(), 1);
        QCOMPARE(track.target.statuses().first().inputVolt, 12.1f);
    }

    void status_data()
    {
        QTest::addColumn<float>("noiseDb");
        QTest::addColumn<int>("noise");
        QTest::newRow("no noise value") << x2::NoNoise << 0;
        QTest::newRow("-70 dB") << -70.0f << 84;
    }
    void status()
    {
        QFETCH(float, noiseDb);
        QFETCH(int, noise);
        Track track;
        track.add(1, "SF");
        track.add(4, "PI");
        QVERIFY(track.allReady());
        track.system.ReportStatus(x2::EventInsert, {track.system.LoopId("PI"), 124, -5, noiseDb});
        QVERIFY(track.target.waitFor(StatusEvent, 1));
        const Status s = track.target.statuses().first();
        QCOMPARE(s.point, 4);
        QCOMPARE(s.online, true);
        QCOMPARE(s.noise, noise);
        QCOMPARE(s.temperature, -5.0f);
        QCOMPARE(s.inputVolt, 12.4f);
        QCOMPARE(s.gpsSync, false);
        QCOMPARE(s.satellites, 0);
        QVERIFY(track.readers[1]->IsOnline());
    }

    void destructionOrder_data()
    {
        QTest::addColumn<QList<int>>("order"); // indexes into SF (1), I1 (2), PI (4)
        QTest::newRow("connection maker first") << QList<int>({0, 1, 2});
        QTest::newRow("connection maker last") << QList<int>({2, 1, 0});
        QTest::newRow("middle first") << QList<int>({1, 0, 2});
    }
    void destructionOrder()
    {
        // Whoever goes first, the others keep their events, nothing uses a
        // released handle, and the last one out releases the connection.
        QFETCH(QList<int>, order);
        Track track;
        const QList<QPair<int, QByteArray>> points{{1, "SF"}, {2, "I1"}, {4, "PI"}};
        for (const auto &[point, loop] : points)
            track.add(point, loop);
        QVERIFY(track.allReady());
        track.readers[0]->StartSession();
        QList<int> alive{0, 1, 2};
        int transponder = 1001;
        for (int index : order) {
            // Destroys the reader but keeps its slot, so the indexes in order and alive stay
            // right.
            track.readers[index].reset();
            alive.removeOne(index);
            QCOMPARE(track.sdk->StaleHandleUses(), 0);
            if (alive.isEmpty())
                break;
            QCOMPARE(track.sdk->LiveHandles(), 3);
            for (int a : alive) {
                transponder = transponder == 1001 ? 2002 : 1001;
                // Emptied first, so that the wait below can only be met by the new passing and not
                // by one from the round before.
                track.target.clear();
                // The reference is kept in the shared table, so passings can still be timed after
                // the reader that started the session has gone.
                track.pass(points[a].second, transponder, 5000000);
                QVERIFY2(track.target.waitFor(PassingEvent, 1), qPrintable(QString(points[a].second)));
                QCOMPARE(track.target.passings().first().point, points[a].first);
            }
        }
        QCOMPARE(track.sdk->LiveHandles(), 0);
        QCOMPARE(track.sdk->StaleHandleUses(), 0);
        // The test holds only a weak pointer, so an expired one shows that no reader left a share
        // behind.
        QVERIFY(track.table.expired());
    }

    void laterReaderJoinsSurvivingConnection()
    {
        Track track;
        track.add(1, "SF");
        track.add(4, "PI");
        QVERIFY(track.allReady());
        track.readers[0].reset();
        // The new reader finds the table through the weak pointer, kept alive by the PI reader. It
        // is secondary although the maker has gone, and no second connect is made.
        TThSerX2 &pitOut = track.add(5, "PO");
        QVERIFY(track.allReady());
        QCOMPARE(pitOut.Secondary, true);
        QCOMPARE(track.sdk->ConnectCalls(), 1);
        track.pass(" PO ", 1001, 1000);
        QVERIFY(track.target.waitFor(PassingEvent, 1));
        QCOMPARE(track.target.passings().first().point, 5);
    }

    void setupFailure()
    {
        Track track;
        track.sdk->RefuseEventHandles(true);
        try {
            track.add(1, "SF");
            QFAIL("the reader was made without a connection");
        } catch (const DecoderError &e) {
            QCOMPARE(e.text(), QString("Error creating X2 connection!"));
        }
        // Drops the reader in case it was stored before the exception. With no reader left the
        // connection has no owner, and the handles already created must be released.
        track.readers.clear();
        QCOMPARE(track.sdk->LiveHandles(), 0);
        track.sdk->RefuseEventHandles(false);
        // Nothing of the failed attempt remains, so this reader makes a new connection and is
        // primary again.
        QCOMPARE(track.add(1, "SF").Secondary, false);
        QVERIFY(track.allReady());
    }

    void wrongPasswordNeverReady()
    {
        Track track;
        TThSerX2 &r = track.add(1, "SF", "guess");
        QVERIFY(QTest::qWaitFor([&] { return track.sdk->LinksUp() == 1; }));
        track.pass("SF", 1001, 1000);
        // The server reached, the login refused: no events, no reference.
        *track.pcNow += 5001;
        QVERIFY(track.target.waitFor(StatusEvent, 1));
        QCOMPARE(track.target.statuses().first().online, false);
        QVERIFY(!r.Ready);
        QCOMPARE(track.target.passings().size(), 0);
    }

    void silence_data()
    {
        QTest::addColumn<bool>("serverThere");
        QTest::newRow("no event ever") << false;
        QTest::newRow("events, then none") << true;
    }
    void silence()
    {
        QFETCH(bool, serverThere);
        Track track;
        TThSerX2 &r = track.add(1, serverThere ? "SF" : "none");
        QVERIFY(track.allReady()); // the reader runs: its silence watch has begun
        if (serverThere) {
            track.pass("SF", 1001, 1000);
            QVERIFY(track.target.waitFor(PassingEvent, 1));
            QVERIFY(r.IsOnline());
            // After the first event the limit is 65 s, not 5.
            *track.pcNow += 5001;
            track.pass("SF", 2002, 2000);
            QVERIFY(track.target.waitFor(PassingEvent, 2));
            QCOMPARE(track.target.statuses().size(), 0);
            *track.pcNow += 65001;
        } else {
            *track.pcNow += 5001;
        }
        QVERIFY(track.target.waitFor(StatusEvent, 1));
        const Status s = track.target.statuses().first();
        QCOMPARE(s.online, false);
        QCOMPARE(s.noise, -1);
        QCOMPARE(s.satellites, -1);
        QVERIFY(!r.IsOnline());
        QVERIFY(!r.AwaitingFirstEvent);
        // Once: the next event is the next status.
        *track.pcNow += 100000;
        track.system.ReportStatus(x2::EventInsert, {track.system.LoopId("SF"), 100, 1, -80.0f});
        if (serverThere) {
            QVERIFY(track.target.waitFor(StatusEvent, 2));
            QCOMPARE(track.target.statuses().last().online, true);
        }
    }

    void markerOnServerClock()
    {
        Track track;
        TThSerX2 &finish = track.add(1, "SF");
        QVERIFY(track.allReady());
        finish.RequestMarker(-1); // no session: dropped
        QVERIFY(QTest::qWaitFor([&] { return finish.MarkerId == 0; }));
        finish.StartSession();
        *track.serverNow += 2500000;
        finish.RequestMarker(-1);
        QVERIFY(track.target.waitFor(PassingEvent, 1));
        const Passing m = track.target.passings().first();
        QCOMPARE(m.transp, -1);
        QCOMPARE(m.point, 1);
        // The PC clock did not move; the server's did.
        QCOMPARE(m.timeMs, ClockMs(0, 0, 2, 500));
        QCOMPARE(m.hits, -1);
        QCOMPARE(track.target.passings().size(), 1);
    }

    void managerMakesAnX2ReaderOnTheInstalledSdk()
    {
        // Installed before the manager is made, because the manager finds its SDK through the
        // installation, and declared first so that it is removed only after the manager is
        // destroyed.
        const SdkInstalled installed(InstallSimulatedX2());
        SimulatedX2System &system = installed.sdk->AddSystem(Server, User, Password);
        system.AddLoop("SF");
        system.AddTransponder(7);
        RecordingTarget target;
        TDecoder manager(&target, QString(Server), 7, 6, 1, "SF", QString(User), QString(Password));
        QCOMPARE(manager.GetDecoderType(), 6);
        QCOMPARE(manager.GetPortText(), QString(Server));
        QCOMPARE(manager.OpenError(), QString());
        QVERIFY(QTest::qWaitFor([&] { return manager.IsReady(); }));
        system.Pass("SF", 7, system.Now() + 3000000, 1, -7000);
        QVERIFY(target.waitFor(PassingEvent, 1));
        QCOMPARE(target.passings().first().point, 1);
        QCOMPARE(target.passings().first().transp, 7);
    }

    void withoutAnSdkTheReaderSaysSo()
    {
        // A build without the vendor SDK: the point is kept and tells the
        // operator why it stays silent, instead of looking like a decoder
        // that is merely switched off.
        const SdkInstalled none(nullptr);
        RecordingTarget target;
        // Set before the manager is made, since the warning comes from there. QTest also fails the
        // test if the message never appears.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("point 1 at x2.track : X2 SDK not available in this build"));
        TDecoder manager(&target, QString(Server), 0, 6, 1, "SF", QString(User), QString(Password));
        QCOMPARE(manager.OpenError(), QString("X2 SDK not available in this build"));
        QCOMPARE(manager.GetPortText(), QString(Server));
        QCOMPARE(manager.StartSession(), qint64(0));
        manager.RequestMarker(-1);
        // The reader ends by itself when there is no SDK. The pause after it gives a stray event
        // time to arrive before the target is checked to be empty.
        QVERIFY(QTest::qWaitFor([&] { return manager.reader()->isFinished(); }));
        QTest::qWait(200);
        QCOMPARE(target.entries.size(), 0);
        QVERIFY(!manager.IsReady());
        QVERIFY(!manager.IsOnline());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc file has to be included here,
// after the class.
QTEST_MAIN(TstX2)
#include "tst_x2.moc"
