// A station on a database server that goes away while karts are lapping:
// the passings are kept in the spool, the timing and the lap feed go on,
// and once the server is back it holds every passing once, in order, also
// when the replay is cut short. The server is a private one the test stops
// and starts again.

#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/StationFixture.h"
#include "support/PassingCounts.h"
#include "support/Passings.h"
#include "support/PseudoTerminal.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// A station on the private server: its store, feed and runtime, made again
// on the same folders (and so the same spool) when the test asks.
struct ServerStation {
    explicit ServerStation(const PgServer &server) : fixture(StationFixture::Postgres, QStringLiteral("vortak5"), server) {}

    bool Open()
    {
        db = fixture.OpenClean();
        if (!db)
            return false;
        net = std::make_unique<TDataNet>(QHostAddress::LocalHost, 0);
        runtime = std::make_unique<StationRuntime>(*db, *net);
        return true;
    }
    void Close()
    {
        runtime.reset();
        net.reset();
        db.reset();
    }

    StationFixture fixture;
    std::unique_ptr<TDataB> db;
    std::unique_ptr<TDataNet> net;
    std::unique_ptr<StationRuntime> runtime;
};

// "transp/nGiro" of every row of the server's lap table, in the order the
// table took them.
QStringList ServerRows(const PgServer &pg)
{
    return PgRun(pg, QStringLiteral("vortak5"),
                 {QStringLiteral("SELECT transp || '/' || nGiro FROM girifree ORDER BY idx")});
}

// Rows waiting in a spool file, read through a connection of the test's own.
int SpoolRows(const QString &path)
{
    return CountIn(path, QStringLiteral("SELECT COUNT(*) FROM spool"));
}

} // namespace

class TestServerSpool : public QObject {
    Q_OBJECT

    PrivatePgServer pg_;

    bool RunScript(const QString &command)
    {
        QProcess p;
        pg_.StartScript(command, p);
        // The message loop turns meanwhile: the station goes on timing.
        QSignalSpy done(&p, &QProcess::finished);
        return done.wait(120000) && p.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PG(PgServer());
        QString log;
        QVERIFY2(pg_.Start("ZadaRAZE", &log), qPrintable(log));
    }

    // A client station writes nothing, so it keeps no spool; the station
    // it follows does.
    void onlyWritingStationsKeepASpool()
    {
        ServerStation writer(pg_.server);
        QString log;
        QVERIFY2(writer.fixture.PrepareServer(&log), qPrintable(log));
        QVERIFY(writer.Open());
        QVERIFY(writer.db->journal.HasSpool());
        QVERIFY(QFile::exists(writer.db->SpoolPath()));
        writer.Close();

        ServerStation client(pg_.server);
        client.fixture.Settings().WriteBool("client", true);
        QVERIFY(client.Open());
        QVERIFY(!client.db->journal.HasSpool());
        QVERIFY(!QFile::exists(client.db->SpoolPath()));
    }

    // Karts lap on a compatible decoder at a steady rate; the server is
    // away for 30 s in the middle.
    void lapsGoOnWhileTheServerIsAway()
    {
        ServerStation s(pg_.server);
        QString log;
        QVERIFY2(s.fixture.PrepareServer(&log), qPrintable(log));
        PseudoTerminal finish;
        s.fixture.Settings().WriteInt("tipoTransp", 1);
        s.fixture.Settings().WriteText("porta1", finish.slavePath());
        QVERIFY(s.Open());
        QVERIFY(s.db->journal.HasSpool());
        QVERIFY(s.runtime->CreateDecoders().isEmpty());
        QVERIFY(s.runtime->Start());

        // The largest pause of the message loop while the station works.
        QElapsedTimer sinceTick;
        qint64 largestGap = 0;
        QTimer ticks;
        ticks.setInterval(50);
        connect(&ticks, &QTimer::timeout, this, [&] {
            largestGap = std::max(largestGap, sinceTick.restart());
        });
        sinceTick.start();
        ticks.start();

        // Four karts, one passing every 200 ms.
        QStringList sent;
        QTimer decoder;
        decoder.setInterval(200);
        connect(&decoder, &QTimer::timeout, this, [&] {
            const int transp = 11 + int(sent.size() % 4);
            finish.write(QByteArray("@") + QByteArray::number(transp) + "\r\n");
            sent << QString::number(transp);
        });
        QSignalSpy fed(&s.runtime->timing().freeLaps, &FreeLaps::lapPublished);
        QSignalSpy kept(s.runtime.get(), &StationRuntime::passingsKeptChanged);
        decoder.start();

        QTest::qWait(5000);
        QVERIFY(RunScript("stop"));
        const int fedBeforeOutage = fed.size();
        QTest::qWait(30000);
        QVERIFY(s.runtime->passingsKept() > 0);
        QVERIFY(fed.size() >= fedBeforeOutage + 100); // the feed went on
        QVERIFY(RunScript("resume"));
        QTest::qWait(5000);
        decoder.stop();
        QTRY_COMPARE_WITH_TIMEOUT(fed.size(), sent.size(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.runtime->passingsKept(), 0, 60000);
        QVERIFY(s.db->journal.WaitWritten());
        ticks.stop();
        qInfo() << "passings" << sent.size() << "largest pause of the message loop" << largestGap << "ms";

        // Every passing once, in the order the karts crossed: the laps of
        // each kart numbered on from 0 without a gap or a repeat.
        QStringList expected;
        QMap<QString, int> laps;
        for (const QString &transp : sent)
            expected << transp + QLatin1Char('/') + QString::number(laps[transp]++);
        QCOMPARE(ServerRows(pg_.server), expected);
        QCOMPARE(SpoolRows(s.db->SpoolPath()), 0);
        QVERIFY(kept.size() > 0);
        QCOMPARE(kept.last().first().toInt(), 0);
        QVERIFY2(largestGap < 1000, qPrintable(QString::number(largestGap)));
    }

    // The server goes away again once it has the kept passings and new
    // passings come, or the station ends while the spool keeps them and is
    // made again on it, or both. Each row still reaches the table once, and
    // a lap whose split-1 passing opened its row before the server went
    // away is completed, not written twice.
    void replayCutShort_data()
    {
        QTest::addColumn<bool>("serverLostAgain");
        QTest::addColumn<bool>("stationMadeAgain");
        QTest::newRow("server lost again") << true << false;
        QTest::newRow("station made again") << false << true;
        QTest::newRow("both") << true << true;
    }
    void replayCutShort()
    {
        QFETCH(bool, serverLostAgain);
        QFETCH(bool, stationMadeAgain);
        ServerStation s(pg_.server);
        QString log;
        QVERIFY2(s.fixture.PrepareServer(&log), qPrintable(log));
        QVERIFY(s.Open());
        const auto pass = [&s](int point, int transp, int64_t atMs, int number) {
            Passing p = PassingAt(point, transp, atMs);
            p.decoderId = 77;
            p.passingNo = number;
            s.runtime->OnPassing(p);
            // Each passing's writes are done before the next step.
            QVERIFY(s.db->journal.WaitWritten());
        };
        const auto splitLoop = [&s] {
            s.runtime->timing().state.rowCreatingPort = Split1;
            s.runtime->timing().freeLaps.pointConfigured[Split1 - 1] = true;
        };
        splitLoop();

        pass(FinishLine, 7, 1000, 1);    // 7/0
        pass(Split1, 7, 21000, 2);       // opens 7/1 on the table
        QVERIFY(pg_.Stop());
        pass(FinishLine, 7, 61000, 3);   // completes 7/1
        pass(FinishLine, 8, 62000, 4);   // 8/0
        pass(Split1, 7, 81000, 5);       // opens 7/2 in the spool
        pass(FinishLine, 7, 121000, 6);  // completes 7/2
        pass(FinishLine, 8, 122000, 7);  // 8/1
        QCOMPARE(s.runtime->passingsKept(), 5);
        if (stationMadeAgain)
            s.Close(); // the spool keeps them across
        QVERIFY(pg_.Resume());
        if (stationMadeAgain) {
            QVERIFY(s.Open());
            splitLoop();
            // Its lap numbers and resume points take in the kept passings.
            QVERIFY(s.runtime->Start());
        }
        QTRY_COMPARE_WITH_TIMEOUT(s.runtime->passingsKept(), 0, 30000);
        if (serverLostAgain) {
            QVERIFY(pg_.Stop());
            pass(FinishLine, 8, 182000, 8); // kept again
            QCOMPARE(s.runtime->passingsKept(), 1);
            QVERIFY(pg_.Resume());
            QTRY_COMPARE_WITH_TIMEOUT(s.runtime->passingsKept(), 0, 30000);
        }
        // Behind the replayed ones, straight to the table. A station made
        // again starts a new run of kart 8 at its first passing.
        pass(FinishLine, 8, 242000, 9);
        pass(FinishLine, 8, 302000, 10);

        QStringList expected{"7/0", "7/1", "8/0", "7/2", "8/1"};
        for (int k = 0; k < (serverLostAgain ? 3 : 2); ++k)
            expected << (stationMadeAgain && k == 0 ? QStringLiteral("8/0")
                                                    : QStringLiteral("8/%1").arg(stationMadeAgain ? k + 1 : k + 2));
        // 7/2 was born at its split-1 passing, before 8/1 came.
        QCOMPARE(ServerRows(pg_.server), expected);
        const QStringList completed = PgRun(pg_.server, "vortak5",
                                            {"SELECT nGiro || ' ' || interm1 || ' ' || tempo FROM girifree "
                                             "WHERE transp = 7 AND nGiro > 0 ORDER BY idx"});
        QCOMPARE(completed, QStringList({"1 00:00:20 00:01:00", "2 00:00:20 00:01:00"}));
        QCOMPARE(PgRun(pg_.server, "vortak5", {"SELECT nPassaggio FROM resumeFree WHERE porta = 1"}),
                 QStringList{"10"});
        QCOMPARE(PgRun(pg_.server, "vortak5", {"SELECT nPassaggio FROM resumeFree WHERE porta = 2"}),
                 QStringList{"5"});
        QCOMPARE(SpoolRows(s.db->SpoolPath()), 0);
    }

    // A station that starts while its server is down (the PC booted first
    // after a power cut) times into the spool from the first passing, and
    // the server has every passing once it answers, with the tables the
    // station makes it then.
    void startsWithItsServerDown()
    {
        ServerStation s(pg_.server);
        QString log;
        QVERIFY2(s.fixture.PrepareServer(&log), qPrintable(log));
        QVERIFY(pg_.Stop());
        QVERIFY(s.Open());
        QVERIFY(s.db->journal.HasSpool());
        QVERIFY(s.runtime->Start());
        QSignalSpy fed(&s.runtime->timing().freeLaps, &FreeLaps::lapPublished);
        for (int k = 0; k < 4; ++k) {
            s.runtime->OnPassing(PassingAt(FinishLine, 7, 1000 + k * 60000));
            QVERIFY(s.db->journal.WaitWritten());
        }
        QCOMPARE(fed.size(), 4);
        QCOMPARE(s.runtime->passingsKept(), 5); // the race tables' reset at start, and the passings
        QVERIFY(!s.db->StoreAvailable());
        QVERIFY(pg_.Resume());
        QTRY_COMPARE_WITH_TIMEOUT(s.runtime->passingsKept(), 0, 30000);
        QCOMPARE(ServerRows(pg_.server), (QStringList{"7/0", "7/1", "7/2", "7/3"}));
        // The station's own connection comes back too, opened off its thread.
        QTRY_VERIFY_WITH_TIMEOUT(s.db->CheckStore(), 15000);
        QCOMPARE(s.db->laps.LapTableCount(), 4);
    }

    // A kept write the server refuses (not one it cannot take) is set aside
    // in the spool with its reason: the operator is told, and the writes
    // behind it reach the table.
    void refusedEntryDoesNotStopTheSpool()
    {
        ServerStation s(pg_.server);
        QString log;
        QVERIFY2(s.fixture.PrepareServer(&log), qPrintable(log));
        QVERIFY(s.Open());
        QString error;
        PgRun(pg_.server, "vortak5",
              {"CREATE FUNCTION refuse13() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN RAISE EXCEPTION 'no laps of 13 here'; END $$",
               "CREATE TRIGGER refuse13 BEFORE INSERT OR UPDATE ON girifree FOR EACH ROW "
               "WHEN (NEW.transp = 13) EXECUTE FUNCTION refuse13()"},
              &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QSignalSpy problems(s.runtime.get(), &StationRuntime::storeProblem);
        const auto pass = [&s](int transp, int64_t atMs) {
            s.runtime->OnPassing(PassingAt(FinishLine, transp, atMs));
            QVERIFY(s.db->journal.WaitWritten());
        };
        QVERIFY(pg_.Stop());
        pass(12, 1000);
        pass(13, 2000);
        pass(12, 61000);
        pass(13, 62000);
        pass(12, 121000);
        QCOMPARE(s.runtime->passingsKept(), 5);
        QVERIFY(pg_.Resume());
        QTRY_COMPARE_WITH_TIMEOUT(s.runtime->passingsKept(), 0, 30000);
        QCOMPARE(ServerRows(pg_.server), (QStringList{"12/0", "12/1", "12/2"}));
        QTRY_COMPARE(problems.size(), 2);
        QVERIFY2(problems.first().first().toString().contains("no laps of 13 here"),
                 qPrintable(problems.first().first().toString()));
        // Kept for the operator, not replayed again.
        QCOMPARE(SpoolRows(s.db->SpoolPath()), 2);

        // Straight to the table, a refused one holds nothing either.
        pass(13, 122000);
        pass(12, 181000);
        QCOMPARE(ServerRows(pg_.server), (QStringList{"12/0", "12/1", "12/2", "12/3"}));
        QCOMPARE(problems.size(), 3);
        QCOMPARE(SpoolRows(s.db->SpoolPath()), 3);
        QCOMPARE(s.runtime->passingsKept(), 0);
    }

    // Race crossings while the server is away reach the race tables once,
    // in order with a race started again meanwhile (its reset empties the
    // tables of the race before, not the crossings after it) and with a lap
    // too short to count, which the racer's row shows last.
    void raceCrossingsAreKept_data()
    {
        QTest::addColumn<bool>("restartedWhileAway");
        QTest::addColumn<QStringList>("standings"); // transp/nGiro/tempo of garafree
        QTest::addColumn<QStringList>("laps");      // transp/nGiro/tempo of giriGaraFree
        QTest::newRow("one race") << false << QStringList{"7/1/00:01:00", "8/2/00:00:03"}
                                  << QStringList{"7/0/23:59:59.999", "7/1/00:01:00", "8/0/23:59:59.999",
                                                 "8/1/00:01:00", "8/2/00:01:00"};
        QTest::newRow("race started again") << true << QStringList{"8/1/00:00:03"}
                                            << QStringList{"8/0/23:59:59.999", "8/1/00:01:00"};
    }
    void raceCrossingsAreKept()
    {
        QFETCH(bool, restartedWhileAway);
        QFETCH(QStringList, standings);
        QFETCH(QStringList, laps);
        ServerStation s(pg_.server);
        QString log;
        QVERIFY2(s.fixture.PrepareServer(&log), qPrintable(log));
        s.fixture.Settings().WriteInt("tMinimo", 10);
        QVERIFY(s.Open());
        RaceMode &race = s.runtime->timing().race;
        const auto cross = [&s](int transp, int64_t atMs) {
            const Passing p = PassingAt(FinishLine, transp, atMs);
            s.runtime->OnPassing(p);
            QVERIFY(s.db->journal.WaitWritten());
        };
        QSignalSpy refused(s.runtime.get(), &StationRuntime::storeProblem);
        race.Start();
        race.StartClock(0, 0);
        cross(7, 1000);
        QVERIFY(pg_.Stop());
        cross(7, 61000);
        cross(8, 62000);
        int64_t start = 0;
        if (restartedWhileAway) {
            race.Start();
            start = 100000;
            race.StartClock(start, 0);
        }
        cross(8, start + 122000);
        cross(8, start + 182000);
        cross(8, start + 185000); // 3 s: cut
        QVERIFY(s.runtime->passingsKept() > 0);
        QVERIFY(pg_.Resume());
        QTRY_COMPARE_WITH_TIMEOUT(s.runtime->passingsKept(), 0, 30000);

        QCOMPARE(PgRun(pg_.server, "vortak5",
                       {"SELECT transp || '/' || nGiro || '/' || tempo FROM garafree ORDER BY transp"}),
                 standings);
        QCOMPARE(PgRun(pg_.server, "vortak5",
                       {"SELECT transp || '/' || nGiro || '/' || tempo FROM giriGaraFree ORDER BY transp, nGiro"}),
                 laps);
        QCOMPARE(refused.size(), 0);
    }

    // A correction and its undo made while the server is away wait in the
    // spool behind the passings and reach the tables once each, the laps
    // they change with them; the laps under way go on meanwhile.
    void correctionsWaitInTheSpool()
    {
        ServerStation s(pg_.server);
        QString log;
        QVERIFY2(s.fixture.PrepareServer(&log), qPrintable(log));
        QVERIFY(s.Open());
        const auto cross = [&s](int transp, int64_t atMs) {
            s.runtime->OnPassing(PassingAt(FinishLine, transp, atMs));
            QVERIFY(s.db->journal.WaitWritten());
        };
        cross(12, 10000);
        cross(12, 70000);
        cross(12, 190000); // a double lap
        LapRow doubleLap;
        for (const LapRow &r : s.db->laps.Q_selGiri(12, std::nullopt))
            if (r.nGiro == 2)
                doubleLap = r;
        QVERIFY(pg_.Stop());
        s.runtime->corrections().SplitLap(doubleLap, 50000);
        s.runtime->corrections().MergeLaps(doubleLap); // its second part joins the next lap
        cross(12, 250000);
        QVERIFY(s.runtime->passingsKept() >= 3);
        QVERIFY(pg_.Resume());
        QTRY_COMPARE_WITH_TIMEOUT(s.runtime->passingsKept(), 0, 30000);
        QVERIFY(s.db->journal.WaitWritten());
        const auto laps = [this] {
            return PgRun(pg_.server, "vortak5",
                         {"SELECT nGiro || '=' || tempo FROM girifree WHERE transp = 12 AND tempo > '00:00:00' "
                          "ORDER BY nGiro"});
        };
        QCOMPARE(laps(), (QStringList{"1=00:01:00", "2=00:00:50", "3=00:02:10"}));
        QCOMPARE(PgRun(pg_.server, "vortak5", {"SELECT COUNT(*) FROM correzioniFree"}), QStringList{"2"});

        // Undone while the server is away again: the merge first.
        const QList<LapCorrection> made = s.runtime->corrections().List(); // newest first
        QVERIFY(pg_.Stop());
        s.runtime->corrections().Undo(made[0].key);
        s.runtime->corrections().Undo(made[0].key); // twice: once
        QVERIFY(pg_.Resume());
        QTRY_COMPARE_WITH_TIMEOUT(s.runtime->passingsKept(), 0, 30000);
        QVERIFY(s.db->journal.WaitWritten());
        QCOMPARE(laps(), (QStringList{"1=00:01:00", "2=00:00:50", "3=00:01:10", "4=00:01:00"}));
        QCOMPARE(PgRun(pg_.server, "vortak5", {"SELECT COUNT(*) FROM correzioniFree WHERE annullata IS NOT NULL"}),
                 QStringList{"1"});
    }
};

QTEST_GUILESS_MAIN(TestServerSpool)
#include "tst_serverspool.moc"
