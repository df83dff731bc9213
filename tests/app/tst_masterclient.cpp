// A master station and a client station as two real processes on the test
// PostgreSQL server: the client, started first and with its window
// (offscreen), waits for its master's feed, finds it once the master runs,
// and shows the master's newest lap when the karts stop, however close
// together the laps came. The stations use the database "vortak5" of the
// server, the one a station always uses; no other test uses it there.

#include "support/P3SimulatorProcess.h"
#include "support/StationProcess.h"
#include "store/StationFixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The row the client showed last as the newest, 0 before any.
int NewestShown(const QString &dataDir)
{
    static const QRegularExpression shown(QStringLiteral("laps of the master shown, the newest is row (\\d+)"));
    int newest = 0;
    for (auto it = shown.globalMatch(StationLog(dataDir)); it.hasNext();)
        newest = it.next().captured(1).toInt();
    return newest;
}

// A station's settings on the test server, with its password in its folder.
void OnServer(const QString &configDir, const PgServer &pg, const std::function<void(QSettings &)> &more)
{
    SettingsStore store(configDir, false);
    StationSettings s = store.Load();
    s.ArchRemoto = true;
    s.addrServer = QStringLiteral("%1:%2").arg(pg.host).arg(pg.port);
    s.dbPassword = PgStationPassword;
    store.Save(s);
    QSettings ini(SettingsFilePath(configDir), QSettings::IniFormat);
    more(ini);
}

void Start(QProcess &station, const QString &scratch, const QStringList &extra)
{
    QProcessEnvironment env = StationProcessEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    station.setProcessEnvironment(env);
    station.setProcessChannelMode(QProcess::ForwardedChannels);
    station.start(QStringLiteral(KESTRINO_BUILD_DIR "/vortak-kestrino"),
                  QStringList{"--config-dir", scratch + "/config", "--data-dir", scratch + "/data"} + extra);
}

void Stop(QProcess &station)
{
    station.terminate();
    if (!station.waitForFinished(30000))
        station.kill();
}

} // namespace

class TstMasterClient : public QObject {
    Q_OBJECT
private slots:
    void clientFollowsItsMaster()
    {
        const PgServer pg;
        REQUIRE_PG(pg);
        // The tables made afresh the way a master station makes them.
        {
            StationFixture tables(StationFixture::Postgres, QStringLiteral("vortak5"));
            QString log;
            QVERIFY2(tables.PrepareServer(&log), qPrintable(log));
            QVERIFY(tables.OpenClean());
        }
        QTemporaryDir masterDir, clientDir;
        const quint16 feedPort = quint16(QRandomGenerator::global()->bounded(20000, 60000));

        OnServer(clientDir.path() + "/config", pg, [&](QSettings &ini) {
            ini.setValue("client", "1");
            ini.setValue("addrMaster", QStringLiteral("127.0.0.1:%1").arg(feedPort));
        });
        QProcess client;
        Start(client, clientDir.path(), {});
        QVERIFY(client.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(StationLog(clientDir.path() + "/data").contains("master link down"), 30000);

        P3SimulatorProcess decoder({"--karts", "3", "--lap-ms", "700", "--wait-start"});
        QVERIFY(decoder.tcpPort);
        OnServer(masterDir.path() + "/config", pg, [&](QSettings &ini) {
            ini.setValue("tipoTransp", "4");
            ini.setValue("porta1", decoder.Address());
            ini.setValue("addrFeed", QStringLiteral("127.0.0.1:%1").arg(feedPort));
        });
        QProcess master;
        Start(master, masterDir.path(), {"--headless"});
        QVERIFY(master.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(StationLog(clientDir.path() + "/data").contains("master link up"), 30000);

        decoder.Command("start");
        const auto newestRow = [&pg] {
            return PgRun(pg, "vortak5", {"SELECT COALESCE(MAX(idx), 0) FROM girifree"}).value(0).toInt();
        };
        QTRY_VERIFY_WITH_TIMEOUT(newestRow() >= 12, 30000);
        decoder.Command("stop");
        // The karts have stopped: the last laps came within the client's
        // refresh wait, and still it shows the newest of them.
        QTest::qWait(1500);
        const int newest = newestRow();
        QTRY_COMPARE_WITH_TIMEOUT(NewestShown(clientDir.path() + "/data"), newest, 20000);

        Stop(master);
        Stop(client);
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_GUILESS_MAIN(TstMasterClient)
#include "tst_masterclient.moc"
