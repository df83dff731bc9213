// On a database server that is not a station server each station keeps its
// laps in a table of its own, girifree<istanza>; on a station server they
// share girifree.
#include "store/StationFixture.h"

#include <QFile>
#include <QTcpServer>

class TestForeignServer : public QObject {
    Q_OBJECT

    PrivatePgServer server_; // without the station server's name
    PgServer foreign_;

    // A station on the foreign server with the given instance number.
    static OpenOutcome OpenOn(StationFixture &fixture, int istanza)
    {
        fixture.Settings().WriteInt("istanza", istanza);
        return fixture.Open();
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PG(PgServer());
        QString log;
        QVERIFY2(server_.Start({}, &log), qPrintable(log));
        foreign_ = server_.server;
    }

    // Two stations' test databases prepared at once on a server that has no
    // station role yet: both create it, neither may fail.
    void preparationsAtOnce()
    {
        QProcess first, second;
        StartPreparation(first, foreign_, "vortak5_first");
        StartPreparation(second, foreign_, "vortak5_second");
        QString log;
        QVERIFY2(FinishPreparation(first, &log), qPrintable(log));
        QVERIFY2(FinishPreparation(second, &log), qPrintable(log));
        for (const QString database : {"vortak5_first", "vortak5_second"}) {
            QString error;
            PgRun(foreign_, database, {"CREATE TABLE probe (n INTEGER)"}, &error, "usr_vortak", PgStationPassword);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }

    void instanceTables()
    {
        QString log;
        QVERIFY2(PreparePgDatabase(foreign_, "vortak5", &log), qPrintable(log));

        struct Station {
            StationFixture fixture;
            std::unique_ptr<TDataB> db;
        };
        Station two{StationFixture(StationFixture::Postgres, "vortak5", foreign_), nullptr};
        Station three{StationFixture(StationFixture::Postgres, "vortak5", foreign_), nullptr};
        for (auto [station, istanza] : {std::pair{&two, 2}, std::pair{&three, 3}}) {
            OpenOutcome out = OpenOn(station->fixture, istanza);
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
        QCOMPARE(two.db->laps.Q_migliori(0, 0, QDate(2026, 12, 14)).size(), 1);

        const QStringList tables = PgRun(foreign_, "vortak5", {"SELECT tablename FROM pg_tables WHERE tablename LIKE 'girifree%' ORDER BY 1"});
        QCOMPARE(tables, QStringList({"girifree2", "girifree3"}));
    }

    // Stations of an earlier version shared the race tables, the station
    // values, the resume points and the disabled transponders on a foreign
    // server. Each instance starts its own tables with their rows (a race
    // table of a still older version lacks the names) and keeps its laps;
    // what it changes later is its own, and a later start copies nothing
    // again.
    void sharedTablesTakenOver()
    {
        QString log;
        QVERIFY2(PreparePgDatabase(foreign_, "vortak5", &log), qPrintable(log));
        QString error;
        PgRun(foreign_, "vortak5",
              {"CREATE TABLE garafree (idx SERIAL PRIMARY KEY, transp INTEGER, tempo TIME(3), tTotale TIME(3), "
               "best TIME(3), data TIMESTAMP(3), tTransp TIME(3), battlow BOOLEAN, nGiro INTEGER, hits INTEGER, "
               "strength INTEGER, trVolt DOUBLE PRECISION, trTemp DOUBLE PRECISION)",
               "INSERT INTO garafree (transp, nGiro, tTotale, best) VALUES (11, 3, '00:03:05.000', '00:01:00.500')",
               "CREATE TABLE giriGaraFree (transp INTEGER, nGiro INTEGER, tempo TIME(3), PRIMARY KEY (transp, nGiro))",
               "INSERT INTO giriGaraFree VALUES (11, 1, '00:01:00.500')",
               "CREATE TABLE blacklist (transp INTEGER PRIMARY KEY)", "INSERT INTO blacklist VALUES (42)",
               "CREATE TABLE impostaFree (campo CHAR(20), valore VARCHAR(250), tag INTEGER)",
               "INSERT INTO impostaFree (campo, valore) VALUES ('typeD', '4')",
               "CREATE TABLE resumeFree (idDecoder INTEGER, porta INTEGER, nPassaggio INTEGER, "
               "PRIMARY KEY (idDecoder, porta))",
               "INSERT INTO resumeFree VALUES (4660, 1, 500)",
               "CREATE TABLE girifree2 (idx SERIAL PRIMARY KEY, transp INTEGER, tempo TIME(3), data TIMESTAMP(3))",
               "INSERT INTO girifree2 (transp, tempo, data) VALUES (11, '00:01:00.500', '2026-12-13 10:00:00')"},
              &error, "usr_vortak", PgStationPassword);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        for (int istanza : {2, 3}) {
            StationFixture station(StationFixture::Postgres, "vortak5", foreign_);
            OpenOutcome out = OpenOn(station, istanza);
            QVERIFY(out.messages.isEmpty());
            TDataB &db = *out.db;
            const std::optional<RaceRow> racer = db.races.FindRaceRow(11);
            QVERIFY(racer);
            QCOMPARE(racer->nGiro, 3);
            QCOMPARE(racer->best, std::optional<int32_t>(60500));
            QCOMPARE(db.races.RaceLaps(11).size(), 1);
            QVERIFY(db.drivers.IsBlacklisted(42));
            QCOMPARE(db.values.ReadStationValue("typeD", "0"), QString("4"));
            QCOMPARE(db.resume.Q_resumePoints().size(), 1);
            QCOMPARE(db.laps.Q_selGiri(-1, std::nullopt).size(), istanza == 2 ? 1 : 0);
            db.drivers.RemoveFromBlacklist(42);
        }

        StationFixture again(StationFixture::Postgres, "vortak5", foreign_);
        OpenOutcome out = OpenOn(again, 2);
        QVERIFY(out.db);
        QVERIFY(!out.db->drivers.IsBlacklisted(42));
        QCOMPARE(out.db->laps.Q_findTransp(11)->tempo, std::optional<int32_t>(60500));
        QCOMPARE(PgRun(foreign_, "vortak5", {"SELECT transp FROM blacklist"}), QStringList{"42"});
        QCOMPARE(PgRun(foreign_, "vortak5", {"SELECT COUNT(*) FROM blacklist2"}), QStringList{"0"});
    }

    // A negative instance would name the table "girifree-1": a setting to
    // mend, not a server to give up.
    void negativeInstanceRefused()
    {
        QString log;
        QVERIFY2(PreparePgDatabase(foreign_, "vortak5", &log), qPrintable(log));
        StationFixture fixture(StationFixture::Postgres, "vortak5", foreign_);
        const OpenOutcome out = OpenOn(fixture, -1);
        QVERIFY(!out.db);
        QCOMPARE(out.messages.size(), 1);
        QCOMPARE(out.messages[0].kind, StartupMessage::SettingError);
        QCOMPARE(out.messages[0].text, QString("Impostazione \"istanza\" non valida: -1 (il numero di istanza va da 0 in su)."));
        QCOMPARE(PgRun(foreign_, "vortak5", {"SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'"}),
                 QStringList{"0"});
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
