// The station as a process with no window: a P3 decoder simulator on
// loopback, the laps in the station's SQLite file and on its lap feed, and
// an orderly end on SIGTERM.

#include "codec/FeedMessages.h"
#include "support/FeedClient.h"
#include "support/P3SimulatorProcess.h"
#include "support/StationProcess.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

int LapsIn(const QString &file)
{
    int laps = 0;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("headless-reader"));
        c.setDatabaseName(file);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM girifree WHERE nGiro > 0"), c);
            if (q.next())
                laps = q.value(0).toInt();
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("headless-reader"));
    return laps;
}

QString Log(const QString &dataDir)
{
    QFile log(dataDir + "/Dralvine/VortakKestrino/log/kestrino.log");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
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

        // The feed on a loopback port of its own; a port somebody else holds
        // is told in the log, and the next try takes another.
        QProcess station;
        station.setProcessEnvironment(StationProcessEnvironment()); // never the tester's keychain
        quint16 feedPort = 0;
        for (int attempt = 0; attempt < 5 && !feedPort; ++attempt) {
            const quint16 port = quint16(QRandomGenerator::global()->bounded(20000, 60000));
            {
                QSettings ini(configDir + "/Dralvine/VortakFree.ini", QSettings::IniFormat);
                ini.setValue("tipoTransp", "4");
                ini.setValue("porta1", decoder.Address());
                ini.setValue("addrFeed", QStringLiteral("127.0.0.1:%1").arg(port));
            }
            station.start(QStringLiteral(KESTRINO_BUILD_DIR "/vortak-kestrino"),
                          {"--headless", "--config-dir", configDir, "--data-dir", dataDir});
            QVERIFY(station.waitForStarted());
            const QString listening = QStringLiteral("lap feed listening on 127.0.0.1 %1").arg(port);
            QTRY_VERIFY_WITH_TIMEOUT(Log(dataDir).contains(listening) || Log(dataDir).contains("cannot listen") ||
                                         station.state() != QProcess::Running,
                                     15000);
            if (Log(dataDir).contains(listening)) {
                feedPort = port;
            } else {
                station.terminate();
                station.waitForFinished(10000);
                QFile::remove(dataDir + "/Dralvine/VortakKestrino/log/kestrino.log");
            }
        }
        QVERIFY2(feedPort, qPrintable(Log(dataDir)));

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
};

QTEST_GUILESS_MAIN(TstHeadless)
#include "tst_headless.moc"
