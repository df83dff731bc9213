// A database server that goes silent (a hung server, a long lock, a pulled
// cable whose peer keeps the connection): it takes what it is sent and
// answers nothing, without closing. The station goes on timing meanwhile:
// laps keep reaching the feed, the window's thread is never held, and once
// the server answers again it has every passing once. The server is a
// private one behind a loopback forwarder that the test silences.

#include "store/LapJournal.h"
#include "store/StationFixture.h"
#include "support/CuttableLink.h"
#include "support/FeedClient.h"
#include "support/P3SimulatorProcess.h"
#include "support/PassingCounts.h"
#include "support/StationProcess.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The server's lap rows by transponder, asked past the forwarder.
QMap<int, int> ServerRowsByTransponder(const PgServer &pg)
{
    QMap<int, int> rows;
    for (const QString &row : PgRun(pg, QStringLiteral("vortak5"),
                                    {QStringLiteral("SELECT transp || ' ' || COUNT(*) FROM girifree GROUP BY transp")}))
        rows[row.section(QLatin1Char(' '), 0, 0).toInt()] = row.section(QLatin1Char(' '), 1, 1).toInt();
    return rows;
}

// The longest the station said its window thread was held, in the log.
int LongestHeldMs(const QString &log)
{
    static const QRegularExpression held(QStringLiteral("window thread held (\\d+) ms"));
    int longest = 0;
    for (auto it = held.globalMatch(log); it.hasNext();)
        longest = std::max(longest, it.next().captured(1).toInt());
    return longest;
}

// A station's folders and settings on the server, which it reaches
// through a forwarder that the test can silence.
struct BehindForwarder {
    static PgServer Through(PgServer pg, quint16 port)
    {
        pg.port = port;
        return pg;
    }
    explicit BehindForwarder(const PgServer &pg)
        : forwarder(quint16(pg.port)), fixture(StationFixture::Postgres, QStringLiteral("vortak5"), Through(pg, forwarder.Port()))
    {
    }
    CuttableLinkThread forwarder;
    StationFixture fixture;
};

} // namespace

class TstSilentServer : public QObject {
    Q_OBJECT

    PrivatePgServer pg_;

private slots:
    void initTestCase()
    {
        REQUIRE_PG(PgServer());
        QString log;
        QVERIFY2(pg_.Start("ZadaRAZE", &log), qPrintable(log));
    }

    // The real station, with its window, on the server behind the
    // forwarder; ten karts lap a P3 decoder simulator, a passing every
    // 100 ms; the server is silent for 25 s in the middle.
    void timingGoesOnWhileTheServerIsSilent()
    {
        QString log;
        QVERIFY2(PreparePgDatabase(pg_.server, QStringLiteral("vortak5"), &log), qPrintable(log));
        BehindForwarder station(pg_.server);
        CuttableLinkThread &forwarder = station.forwarder;
        StationFixture &fixture = station.fixture;
        const QString configDir = fixture.Folders().config;
        const QString dataDir = fixture.Folders().data;

        QTemporaryDir scratch;
        const QString made = scratch.filePath("passings.csv");
        P3SimulatorProcess decoder({"--karts", "10", "--lap-ms", "1000", "--wait-start", "--log", made});
        QVERIFY(decoder.tcpPort);
        QProcess process;
        const quint16 feedPort = StartStationOnP3(process, configDir, dataDir, decoder.Address(), {});
        QVERIFY2(feedPort, qPrintable(StationLog(dataDir)));
        FeedClient scoreboard(feedPort);
        QVERIFY(scoreboard.Take(2).size() == 2); // the records and the greeting
        decoder.Command("start");

        // The longest wait between two lap messages on the feed.
        QElapsedTimer sinceLap;
        qint64 longestGap = 0;
        int laps = 0;
        const auto watch = [&](int ms) {
            const QDeadlineTimer deadline(ms);
            while (!deadline.hasExpired()) {
                for (const QByteArray &message : scoreboard.Take(1)) {
                    if (!message.contains("<LAP_FREE>"))
                        continue;
                    const qint64 gap = sinceLap.restart();
                    if (laps++ > 0)
                        longestGap = std::max(longestGap, gap);
                }
            }
        };
        sinceLap.start();
        watch(5000);
        QVERIFY(laps > 20);
        const qsizetype logBefore = StationLog(dataDir).size();

        forwarder.Mute();
        watch(25000);
        forwarder.Unmute();
        watch(5000);
        const QString logDuring = StationLog(dataDir).mid(logBefore);

        decoder.Command("stop");
        QTRY_COMPARE_WITH_TIMEOUT(ServerRowsByTransponder(pg_.server), PassingsByTransponder(made), 60000);
        qInfo() << "lap messages" << laps << "longest gap" << longestGap << "ms, window thread held at most"
                << LongestHeldMs(logDuring) << "ms";
        QVERIFY2(longestGap <= 1000, qPrintable(QString::number(longestGap)));
        QVERIFY2(LongestHeldMs(logDuring) <= 200, qPrintable(logDuring));
        // The operator was told.
        QVERIFY2(logDuring.contains("the database does not answer"), qPrintable(logDuring));
        QVERIFY2(logDuring.contains("the database answers again"), qPrintable(logDuring));

        process.terminate();
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
    }

    // More writes than the writer's queue holds, while the silent server
    // holds the writer: the newest go to the spool, and once the server
    // answers it has every one once, in the order they came.
    void aFullQueueSpillsToTheSpool()
    {
        QString log;
        QVERIFY2(PreparePgDatabase(pg_.server, QStringLiteral("vortak5"), &log), qPrintable(log));
        BehindForwarder station(pg_.server);
        CuttableLinkThread &forwarder = station.forwarder;
        StationFixture &fixture = station.fixture;
        std::unique_ptr<TDataB> db = fixture.OpenClean();
        QVERIFY(db);
        QSignalSpy lost(&db->journal, &LapJournal::passingNotStored);

        const int writes = int(StoreWriter::QueueLimit) + 1000;
        const auto store = [&db](int n) {
            LapRow row;
            row.transp = 7;
            row.nGiro = n;
            row.tempo = 60000;
            row.data = QDateTime(QDate(2026, 12, 14), QTime(12, 0)).addSecs(n);
            PassingWrites w{row, std::nullopt};
            db->journal.Store(w);
        };
        store(0);
        QVERIFY(db->journal.WaitWritten()); // the writer's connection is open
        forwarder.Mute();
        store(1);
        QTRY_VERIFY(db->journal.HeldMs() > 200); // inside its statement, held
        for (int n = 2; n < writes; ++n)
            store(n);
        QVERIFY(db->journal.Waiting() > 0); // the spool took the newest
        QCOMPARE(lost.size(), 0);

        forwarder.Unmute();
        QTRY_COMPARE_WITH_TIMEOUT(db->journal.Waiting(), 0, 120000);
        QVERIFY(db->journal.WaitWritten());
        const QStringList order = PgRun(pg_.server, QStringLiteral("vortak5"),
                                        {QStringLiteral("SELECT COUNT(*) || ' ' || COUNT(DISTINCT nGiro) || ' ' || "
                                                        "bool_and(nGiro = rank - 1) FROM (SELECT nGiro, "
                                                        "ROW_NUMBER() OVER (ORDER BY idx) AS rank FROM girifree) r")});
        QCOMPARE(order, QStringList{QStringLiteral("%1 %1 true").arg(writes)});
        QCOMPARE(lost.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TstSilentServer)
#include "tst_silentserver.moc"
