// The station as a process with no window: a P3 decoder simulator on
// loopback, the laps in the station's SQLite file and on its lap feed, an
// orderly end on SIGTERM, and no passing lost or doubled across a SIGKILL.

#include "codec/FeedMessages.h"
#include "support/FeedClient.h"
#include "support/P3SimulatorProcess.h"
#include "support/PassingCounts.h"
#include "support/StationProcess.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

int LapsIn(const QString &file)
{
    return CountIn(file, QStringLiteral("SELECT COUNT(*) FROM girifree WHERE nGiro > 0"));
}

} // namespace

class TstHeadless : public QObject {
    Q_OBJECT
private slots:
    void timesStoresAndFeedsWithoutAWindow()
    {
        P3SimulatorProcess decoder({"--karts", "2", "--lap-ms", "1000"});
        QVERIFY(decoder.tcpPort);
        QTemporaryDir scratch;
        const QString configDir = scratch.filePath("config");
        const QString dataDir = scratch.filePath("data");

        QProcess station;
        const quint16 feedPort = StartStationOnP3(station, configDir, dataDir, decoder.Address());
        QVERIFY2(feedPort, qPrintable(StationLog(dataDir)));

        FeedClient scoreboard(feedPort);
        QCOMPARE(scoreboard.Take(2).value(1), FeedGreeting());
        QByteArray lap;
        // A kart's first passing opens its run; its next one is lap 1.
        for (int i = 0; i < 20 && !lap.contains(",G1,"); ++i)
            lap = scoreboard.Take(1).value(0);
        QVERIFY2(lap.startsWith("<LAP_FREE><Lap = 00:00:0") && lap.contains(",G1,"), lap.constData());

        const QString database = dataDir + "/Dralvine/VortakKestrino/Vortak.db";
        QTRY_VERIFY_WITH_TIMEOUT(LapsIn(database) >= 2, 20000);

        station.terminate();
        QVERIFY(station.waitForFinished(30000));
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.exitCode(), 0);
    }

    // The station killed outright while the decoder goes on timing: started
    // again, it takes from the decoder what it did not store, and every
    // passing the decoder made is in the lap table exactly once (each
    // passing of a finish-line-only station is one row). The laps made
    // while it was down, resent in a burst, and the lap that spans the kill
    // are timed on the decoder's clock, and the lap numbers go on without a
    // gap.
    void everyPassingOnceAcrossAHardKill()
    {
        QTemporaryDir scratch;
        const QString made = scratch.filePath("passings.csv");
        P3SimulatorProcess decoder({"--karts", "4", "--lap-ms", "400", "--wait-start", "--log", made});
        QVERIFY(decoder.tcpPort);
        const QString configDir = scratch.filePath("config");
        const QString dataDir = scratch.filePath("data");
        const QString database = dataDir + "/Dralvine/VortakKestrino/Vortak.db";

        QProcess station;
        QVERIFY(StartStationOnP3(station, configDir, dataDir, decoder.Address()));
        decoder.Command("start");
        QTRY_VERIFY_WITH_TIMEOUT(Total(RowsByTransponder(database)) >= 20, 20000);

        station.kill();
        QVERIFY(station.waitForFinished(5000));
        const int madeAtKill = Total(PassingsByTransponder(made));
        QTRY_VERIFY_WITH_TIMEOUT(Total(PassingsByTransponder(made)) >= madeAtKill + 15, 10000);

        QVERIFY(StartStationOnP3(station, configDir, dataDir, decoder.Address()));
        const int madeAtRestart = Total(PassingsByTransponder(made));
        QTRY_VERIFY_WITH_TIMEOUT(Total(RowsByTransponder(database)) >= madeAtRestart + 10, 20000);
        decoder.Command("stop");
        QTRY_COMPARE_WITH_TIMEOUT(RowsByTransponder(database), PassingsByTransponder(made), 20000);
        QCOMPARE(LapsByTransponder(database), ExpectedLapsByTransponder(made));
        QVERIFY(StationLog(dataDir).contains("resuming after passing"));

        station.terminate();
        QVERIFY(station.waitForFinished(30000));
    }

    // A decoder whose passing memory was cleared (the same id, numbers from
    // 1 again) after the station had stored a session from it: at the
    // station's next start all of its new passings are taken at once.
    void clearedDecoderTakenAtOnce()
    {
        QTemporaryDir scratch;
        const QString configDir = scratch.filePath("config");
        const QString dataDir = scratch.filePath("data");
        const QString database = dataDir + "/Dralvine/VortakKestrino/Vortak.db";
        QProcess station;
        {
            P3SimulatorProcess decoder({"--karts", "4", "--lap-ms", "300", "--passings", "60", "--wait-start"});
            QVERIFY(decoder.tcpPort);
            QVERIFY(StartStationOnP3(station, configDir, dataDir, decoder.Address()));
            decoder.Command("start");
            QTRY_COMPARE_WITH_TIMEOUT(Total(RowsByTransponder(database)), 60, 20000);
            station.terminate();
            QVERIFY(station.waitForFinished(30000));
        }
        const QString made = scratch.filePath("passings.csv");
        P3SimulatorProcess cleared({"--karts", "4", "--lap-ms", "300", "--passings", "24", "--log", made});
        QVERIFY(cleared.tcpPort);
        QTRY_COMPARE_WITH_TIMEOUT(Total(PassingsByTransponder(made)), 24, 20000);
        QVERIFY(StartStationOnP3(station, configDir, dataDir, cleared.Address()));
        QTRY_COMPARE_WITH_TIMEOUT(Total(RowsByTransponder(database)), 60 + 24, 20000);
        QVERIFY(StationLog(dataDir).contains("numbers its passings afresh"));

        station.terminate();
        QVERIFY(station.waitForFinished(30000));
    }
};

QTEST_GUILESS_MAIN(TstHeadless)
#include "tst_headless.moc"
