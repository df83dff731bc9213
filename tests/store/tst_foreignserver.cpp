// On a database server that is not a station server each station keeps its
// laps in a table of its own, girifree<istanza>; on a station server they
// share girifree.
#include "store/StationFixture.h"

#include <QFile>
#include <QTcpServer>

class TestForeignServer : public QObject {
    Q_OBJECT

    QTemporaryDir serverDir_;
    PgServer foreign_;

private slots:
    void initTestCase()
    {
        REQUIRE_PG(PgServer());
        // A second server without the station server's name.
        QFile::setPermissions(serverDir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                     QFileDevice::ReadOther | QFileDevice::ExeOther |
                                                     QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        QProcess start;
        start.start("bash", {ScriptPath("pg-test-server.sh"), "start", serverDir_.filePath("pg"), QString::number(port)});
        QVERIFY(start.waitForFinished(120000));
        const QString env = QString::fromLocal8Bit(start.readAllStandardOutput());
        QVERIFY2(start.exitCode() == 0, qPrintable(start.readAllStandardError()));
        foreign_.host = "127.0.0.1";
        foreign_.port = port;
        foreign_.superuser = "postgres";
        foreign_.superpass = env.section("KESTRINO_PG_SUPERPASS=", 1).trimmed();
        QVERIFY(foreign_.Present());
    }

    void cleanupTestCase()
    {
        if (foreign_.port > 0)
            QProcess::execute("bash", {ScriptPath("pg-test-server.sh"), "stop", serverDir_.filePath("pg")});
    }

    void instanceTables()
    {
        QString log;
        QVERIFY2(PreparePgDatabase(foreign_, "vortak5", &log), qPrintable(log));

        struct Station {
            StationFixture fixture{StationFixture::Sqlite};
            std::unique_ptr<TDataB> db;
        };
        Station two, three;
        for (auto [station, istanza] : {std::pair{&two, 2}, std::pair{&three, 3}}) {
            SettingsStore &s = station->fixture.Settings();
            s.WriteBool("ArchRemoto", true);
            s.WriteText("addrServer", QStringLiteral("127.0.0.1:%1").arg(foreign_.port));
            s.WriteInt("istanza", istanza);
            StationSettings values = s.Load();
            values.dbPassword = PgStationPassword;
            s.Save(values);
            OpenOptions options;
            options.useKeychain = false;
            OpenOutcome out = TDataB::Open(station->fixture.Folders(), options);
            QVERIFY(out.messages.isEmpty());
            station->db = std::move(out.db);
        }
        QCOMPARE(two.db->laps.TableName(), QString("girifree2"));
        QCOMPARE(three.db->laps.TableName(), QString("girifree3"));
        QCOMPARE(two.db->serverName, QString());

        LapRow lap;
        lap.transp = 12;
        lap.tempo = 61000;
        lap.nGiro = 1;
        lap.data = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
        two.db->laps.AppendLap(lap);
        lap.transp = 34;
        three.db->laps.AppendLap(lap);
        QCOMPARE(two.db->laps.Q_selGiri(-1, std::nullopt).size(), 1);
        QCOMPARE(two.db->laps.Q_selGiri(-1, std::nullopt).first().transp, 12);
        QCOMPARE(three.db->laps.Q_findTransp(34)->transp, 34);
        QVERIFY(!three.db->laps.Q_findTransp(12));
        QCOMPARE(two.db->laps.Q_migliori(0, QDate(2026, 12, 14)).size(), 1);

        const QStringList tables = PgRun(foreign_, "vortak5", {"SELECT tablename FROM pg_tables WHERE tablename LIKE 'girifree%' ORDER BY 1"});
        QCOMPARE(tables, QStringList({"girifree2", "girifree3"}));
    }

    void stationServerSharesOneTable()
    {
        StationFixture station(StationFixture::Postgres, "vortak5_shared");
        QString log;
        QVERIFY2(station.PrepareServer(&log), qPrintable(log));
        station.Settings().WriteInt("istanza", 2);
        std::unique_ptr<TDataB> db = station.OpenClean();
        QVERIFY(db);
        QCOMPARE(db->serverName, QString("ZadaRAZE"));
        QCOMPARE(db->laps.TableName(), QString("girifree"));
    }
};

QTEST_GUILESS_MAIN(TestForeignServer)
#include "tst_foreignserver.moc"
