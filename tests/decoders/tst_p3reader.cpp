// The P3 reader over TCP and UDP against the P3 decoder simulator, a real
// server on loopback: replayed captures, connections dropped mid-session,
// the network search and the network settings.

#include "codec/P3Records.h"
#include "decoders/Decoder.h"
#include "decoders/SerAMBrc3.h"
#include "support/OffThread.h"
#include "support/P3Capture.h"
#include "support/P3SimulatorProcess.h"
#include "support/RecordingTarget.h"

#include <QTemporaryDir>
#include <QTest>


namespace {

// The date is taken in UTC, whatever the zone of the machine. The 1700000000 used below is
// 22:13:20 UTC on 14 November 2023, which is already the 15th in zones two hours or more to the
// east.
QString DateText(qint64 seconds)
{
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).date(), QLocale::ShortFormat);
}

// Asks the reader for the race start marker the moment its first passing is
// handed over, as an operator pressing F9 as a kart crosses the line.
class MarkerAtFirstPassing : public RecordingTarget {
public:
    explicit MarkerAtFirstPassing(TThSeriale &reader) : reader(reader) {}
    void OnPassing(const Passing &passing) override
    {
        RecordingTarget::OnPassing(passing);
        if (!asked && passing.transp > 0) {
            asked = true;
            reader.RequestMarker(-1);
        }
    }

private:
    TThSeriale &reader;
    bool asked = false;
};

} // namespace

class TstP3Reader : public QObject {
    Q_OBJECT

    RecordingTarget target;

    // The reader has handled everything the simulator sent before this.
    void Sync(P3SimulatorProcess &sim)
    {
        const int before = target.statuses().size();
        sim.Command("status");
        QVERIFY(target.waitFor(StatusEvent, before + 1, 10000));
    }

private slots:
    // A failure here stops the whole run, so a simulator that was not built gives one clear
    // message and not a failure in every test.
    void initTestCase() { QVERIFY2(QFile::exists(P3SimulatorProcess::Path()), "build the target kestrino-p3sim first"); }
    void init() { target.clear(); }
    void cleanup() { QCoreApplication::processEvents(); }

    void replayedCapturesGiveTheirPassings_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<int>("statusRecords");
        QTest::newRow("short") << "capture-short" << 288;
        QTest::newRow("long") << "capture-long" << 1304;
    }
    void replayedCapturesGiveTheirPassings()
    {
        QFETCH(QString, capture);
        QFETCH(int, statusRecords);
        const QList<ExpectedPassing> expected =
            ReadExpectedPassings(QStringLiteral(KESTRINO_TEST_FIXTURES "/p3/%1.passings.csv").arg(capture));
        P3SimulatorProcess sim({"--replay", QStringLiteral(KESTRINO_TEST_FIXTURES "/p3/%1.hex").arg(capture),
                                "--speed", "0", "--wait-start"});
        QVERIFY(sim.tcpPort);
        // As the station makes it: through the manager, which initialises it.
        TDecoder decoder(&target, sim.Address(), 0, 4, 1, "SF", {}, {});
        // Its initialisation runs beside this thread.
        QTRY_VERIFY_WITH_TIMEOUT(!decoder.Busy(), 10000);
        QCOMPARE(decoder.GetPortText(), QString("127.0.0.1"));
        QVERIFY(decoder.IsReady());
        QCOMPARE(decoder.GetDecoderInfo(), "0x41813 \"P3 simulator\" \"1.0\" " + DateText(1700000000));
        QCOMPARE(decoder.GetDecoderDetails(), QString("0x2a \"Kestrino sim\" 1"));
        const qint64 reference = OffThread([&] { return decoder.reader()->StartSession(); });
        QCOMPARE(reference, qint64(expected.first().decoderTimeUs) - 1000000);

        sim.Command("start");
        QVERIFY(target.waitFor(PassingEvent, int(expected.size()), 20000));
        QVERIFY(target.waitFor(StatusEvent, statusRecords, 20000));
        Sync(sim);
        const QList<Passing> passings = target.passings();
        QCOMPARE(passings.size(), expected.size());
        for (int i = 0; i < passings.size(); ++i) {
            const Passing &e = passings[i];
            const ExpectedPassing &x = expected[i];
            QCOMPARE(e.point, 1);
            QCOMPARE(uint32_t(e.passingNo), x.passingNo);
            QCOMPARE(e.transp, x.transponder);
            QCOMPARE(EventTimeAfter(e, reference), x.eventTime);
            QCOMPARE(e.hits, x.hits);
            QCOMPARE(e.strength, x.strength);
            QCOMPARE(e.flags, x.flags);
            QCOMPARE(e.battlow, false);
        }
    }

    void droppedConnectionLosesAndRepeatsNothing_data()
    {
        QTest::addColumn<QString>("outageMs");
        QTest::addColumn<bool>("decoderResends");
        QTest::newRow("reconnect at once") << "0" << true;
        QTest::newRow("outage") << "800" << true;
        QTest::newRow("decoder without memory") << "800" << false;
    }
    void droppedConnectionLosesAndRepeatsNothing()
    {
        QFETCH(QString, outageMs);
        QFETCH(bool, decoderResends);
        constexpr int total = 60;
        QTemporaryDir dir;
        const QString log = dir.filePath("passings.csv");
        QStringList arguments{"--karts", "4", "--lap-ms", "250", "--passings", QString::number(total),
                              "--wait-start", "--status-ms", "0", "--log", log};
        if (!decoderResends)
            arguments << "--no-resend";
        P3SimulatorProcess sim(arguments);
        QVERIFY(sim.tcpPort);
        TDecoder decoder(&target, sim.Address(), 0, 4, 1, "SF", {}, {});
        QTRY_VERIFY_WITH_TIMEOUT(!decoder.Busy(), 10000);
        const qint64 reference = OffThread([&] { return decoder.reader()->StartSession(); });
        QVERIFY(reference > 0);
        sim.Command("start");
        QVERIFY(target.waitFor(PassingEvent, 12, 10000));
        sim.Command("drop " + outageMs.toLatin1());

        // The last passing comes after the outage, whatever became of the others.
        const QDeadlineTimer deadline(30000);
        while (target.passings().isEmpty() || target.passings().last().passingNo != total) {
            QVERIFY2(!deadline.hasExpired(), "the passings after the outage never came");
            QTest::qWait(10);
        }
        Sync(sim);

        const QList<ExpectedPassing> sent = ReadExpectedPassings(log);
        QCOMPARE(sent.size(), total);
        const QList<Passing> got = target.passings();
        if (decoderResends)
            QCOMPARE(got.size(), sent.size());
        int previous = 0;
        for (const Passing &e : got) {
            QVERIFY2(e.passingNo > previous, "passings out of order or repeated");
            previous = e.passingNo;
            const ExpectedPassing &x = sent[e.passingNo - 1];
            QCOMPARE(e.transp, x.transponder);
            QCOMPARE(e.timeMs, int64_t(x.decoderTimeUs / 1000));
            QCOMPARE(e.hits, x.hits);
            QCOMPARE(e.strength, x.strength);
            QCOMPARE(e.battlow, x.flags == 1);
        }
    }

    void resumesFromItsOwnPoint_data()
    {
        QTest::addColumn<uint>("storedBy"); // the decoder the resume point belongs to
        QTest::newRow("this decoder") << 0x0AC0DEu;
        QTest::newRow("another decoder") << 0x123456u;
    }
    // A station started again hands the reader the lap table's resume
    // points: its own decoder is asked for everything after its point (the
    // passings made while the station was down come first, each once, in
    // order); another decoder's numbers mean nothing to this one.
    void resumesFromItsOwnPoint()
    {
        QFETCH(uint, storedBy);
        constexpr uint32_t resumeAfter = 20;
        QTemporaryDir dir;
        const QString log = dir.filePath("passings.csv");
        P3SimulatorProcess sim({"--karts", "4", "--lap-ms", "100", "--wait-start", "--log", log});
        QVERIFY(sim.tcpPort);
        sim.Command("start");
        QTRY_VERIFY_WITH_TIMEOUT(ReadExpectedPassings(log).size() >= 40, 10000);
        const int madeBefore = int(ReadExpectedPassings(log).size());

        TDecoder decoder(&target, sim.Address(), 0, 4, 1, "SF", {}, {});
        decoder.SetResumePoints({{storedBy, 1, resumeAfter}, {0x0AC0DE, 2, 5}});
        QTRY_VERIFY_WITH_TIMEOUT(!decoder.Busy(), 10000);
        QVERIFY(OffThread([&] { return decoder.reader()->StartSession(); }) > 0);
        QTest::qWait(500);
        sim.Command("stop");
        Sync(sim);
        QTest::qWait(200);
        Sync(sim);

        const QList<Passing> got = target.passings();
        const int lastSent = int(ReadExpectedPassings(log).size());
        QVERIFY(!got.isEmpty());
        if (storedBy == 0x0AC0DE)
            QCOMPARE(got.first().passingNo, int(resumeAfter) + 1);
        else
            QVERIFY2(got.first().passingNo > madeBefore, qPrintable(QStringLiteral("%1 <= %2").arg(got.first().passingNo).arg(madeBefore)));
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].passingNo, got.first().passingNo + i);
            QCOMPARE(got[i].decoderId, 0x0AC0DEu);
        }
        QCOMPARE(got.last().passingNo, lastSent);
    }

    // The station starts its sessions on the thread the reader delivers to,
    // while the reader may be waiting to hand over a status record, and it
    // starts its other decoders before it serves events again; or the
    // decoder tells its time only long after the session began.
    void markerAndPassingsShareTheZeroPoint_data()
    {
        QTest::addColumn<bool>("decoderSlow");
        QTest::newRow("reader busy handing over a status record") << false;
        QTest::newRow("decoder slow to tell its time") << true;
    }
    void markerAndPassingsShareTheZeroPoint()
    {
        QFETCH(bool, decoderSlow);
        QStringList arguments{"--karts", "1", "--lap-ms", "400", "--wait-start", "--status-ms", "0"};
        if (decoderSlow)
            arguments << "--hold-time";
        P3SimulatorProcess sim(arguments);
        QVERIFY(sim.tcpPort);
        TThSerAMBrc3 reader(4, 1, sim.Address());
        MarkerAtFirstPassing markers(reader);
        reader.SetTargetWindow(&markers);
        reader.Launch();
        reader.InitDecoder();

        sim.Command("status");
        QVERIFY(sim.process.waitForBytesWritten(5000));
        QThread::msleep(300); // the reader now waits for this thread to take the status
        QVERIFY2(markers.statuses().isEmpty(), "the status record was handed over too early");
        const qint64 reference = reader.StartSession();
        QThread::msleep(500);
        if (decoderSlow) {
            QCOMPARE(reference, qint64(0));
            sim.Command("time");
            sim.Command("status"); // the reader asks again at every status record
            QVERIFY(markers.waitFor(StatusEvent, 2));
            QTest::qWait(200);
        } else {
            QVERIFY2(reference > 0, "the decoder's time did not come while the session started");
        }

        sim.Command("start");
        QVERIFY(markers.waitFor(PassingEvent, 2, 10000));
        const QList<Passing> events = markers.passings();
        QCOMPARE(events.first().transp, 1001);
        QCOMPARE(events.at(1).transp, -1);
        const int64_t apartMs = events.at(1).timeMs - events.first().timeMs;
        QVERIFY2(apartMs >= -5 && apartMs <= 30,
                 qPrintable(QStringLiteral("marker %1 ms after the passing").arg(apartMs)));
    }

    // A decoder slow to tell its time: its passings need no answer, they
    // go out at once on the decoder's own clock.
    void passingsNeedNoTimeAnswer()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath("passings.csv");
        P3SimulatorProcess sim({"--karts", "4", "--lap-ms", "50", "--passings", "20", "--wait-start", "--status-ms",
                                "0", "--hold-time", "--log", log});
        QVERIFY(sim.tcpPort);
        TThSerAMBrc3 reader(4, 1, sim.Address());
        reader.SetTargetWindow(&target);
        reader.Launch();
        QVERIFY(QTest::qWaitFor([&] { return !reader.GetPortText().isEmpty(); }, 5000));
        QTest::qWait(100); // connected
        QCOMPARE(reader.StartSession(), qint64(0));
        sim.Command("start");
        QVERIFY(target.waitFor(PassingEvent, 20, 10000));
        const QList<ExpectedPassing> made = ReadExpectedPassings(log);
        const QList<Passing> got = target.passings();
        QCOMPARE(got.size(), made.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].passingNo, int32_t(made[i].passingNo));
            QCOMPARE(got[i].timeMs, int64_t(made[i].decoderTimeUs / 1000));
        }
    }

    void searchCollectsTheThreeAnswers()
    {
        P3SimulatorProcess sim({"--search-port", "0", "--wait-start", "--status-ms", "0"});
        QVERIFY(sim.searchPort);
        // The empty address makes this a reader for searching, and the search goes to the
        // simulator on loopback, not out to the network.
        TThSerAMBrc3 search(4, 0, QString(), SearchTarget{QHostAddress::LocalHost, sim.searchPort, 0});
        search.SetTargetWindow(&target);
        search.Launch();
        QCOMPARE(search.GetPortText(), QString());
        search.StartDiscovery();
        QVERIFY(target.waitFor(DiscoveryEvent, 1, 10000));
        const QString mac = "MAC: 00-04-B7-0A-C0-DE; ";
        // The three answers arrive in one event and in a fixed order: version, details, network.
        // Each begins with the same hardware address, whose last three bytes 0A-C0-DE are the
        // simulator's decoder number.
        const QStringList expected{mac + "Desc: \"P3 simulator\"; Ver: \"1.0\"; Rel: " + DateText(1700000000),
                                   mac + "Name: \"Kestrino sim\"; Index: 1",
                                   mac + "Active IP: 127.0.0.1; Active Subnet: 255.0.0.0; Obtained: DHCP"};
        QCOMPARE(target.entries.last().discovery, expected);
        QVERIFY(!search.IsSearchRunning());

        // The decoder takes new network settings and shows them at the next search.
        search.SetNetworkConfig(QByteArray::fromHex("dec00a"), "127.0.0.2", "255.255.0.0");
        // Waits until the simulator has taken the settings, so the second search cannot overtake
        // them and report the old address.
        QCOMPARE(sim.AwaitLine("network"), QString("network 127.0.0.2/255.255.0.0"));
        search.StartDiscovery();
        QVERIFY(target.waitFor(DiscoveryEvent, 2, 10000));
        QCOMPARE(target.entries.last().discovery.value(2),
                 mac + "Active IP: 127.0.0.2; Active Subnet: 255.255.0.0; Obtained: Static");
    }

    void searchAddressFromTheEnvironment()
    {
        P3SimulatorProcess sim({"--search-port", "0", "--wait-start", "--status-ms", "0"});
        QVERIFY(sim.searchPort);
        qputenv("KESTRINO_P3_SEARCH", QStringLiteral("127.0.0.1:%1").arg(sim.searchPort).toLatin1());
        TDecoder dialog(&target, QString(), -1, 4, 0, QString(), {}, {});
        // Cleared as soon as the object exists, so later tests do not pick it up. The search below
        // still reaches the simulator, which shows that the variable is read while the object is
        // being made.
        qunsetenv("KESTRINO_P3_SEARCH");
        dialog.StartDiscovery();
        QVERIFY(target.waitFor(DiscoveryEvent, 1, 10000));
        QCOMPARE(target.entries.last().discovery.size(), 3);
    }

    void badAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("port not a number") << "127.0.0.1:x";
        // A port has 16 bits, so 65535 is the highest. 70000 has to be refused, not cut down to
        // 4464.
        QTest::newRow("port too large") << "127.0.0.1:70000";
        // The brackets keep the colons of an IPv6 address apart from the one before the port, so
        // it is the 0 that must be refused here.
        QTest::newRow("port zero") << "[::1]:0";
    }
    void badAddresses()
    {
        QFETCH(QString, address);
        // The address is checked in the constructor, so the error comes before Launch and the test
        // needs no simulator.
        QVERIFY_THROWS_EXCEPTION(DecoderError, TThSerAMBrc3(4, 1, address));
    }
};

QTEST_MAIN(TstP3Reader)
#include "tst_p3reader.moc"
