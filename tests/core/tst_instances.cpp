// Stations sharing one foreign database server, each under its instance
// number: the races, station values, resume points and disabled
// transponders of one never reach another's, while both run at once.

#include "core/TimingCore.h"
#include "store/StationFixture.h"
#include "store/StoreReader.h"
#include "support/Passings.h"

#include <QTest>

namespace {

// One station on the server, with its timing core.
struct Instance {
    explicit Instance(const PgServer &server) : fixture(StationFixture::Postgres, QStringLiteral("vortak5"), server) {}
    StationFixture fixture;
    std::unique_ptr<TDataB> db;
    std::unique_ptr<TimingCore> core;

    bool Open(int istanza)
    {
        fixture.Settings().WriteInt("istanza", istanza);
        db = fixture.OpenClean();
        if (!db)
            return false;
        core = std::make_unique<TimingCore>(*db);
        return true;
    }

    // A race started by F9: the finish-line reader's marker at startMs.
    void StartRace(int64_t startMs)
    {
        core->race.Start();
        core->OnPassing(PassingAt(FinishLine, -1, startMs), {});
    }

    void Cross(int transp, int64_t atMs) { core->OnPassing(PassingAt(FinishLine, transp, atMs), {}); }

    // "transp laps total" by most laps.
    QStringList Standings() const
    {
        db->journal.WaitWritten(); // what the store writer was given is written
        QStringList out;
        for (const RaceRow &r : db->races.RaceRows(RaceOrder::ByLaps))
            out << QStringLiteral("%1 %2 %3").arg(r.transp).arg(r.nGiro).arg(r.tTotale.value_or(-1));
        return out;
    }
    QList<int> RaceLapNumbers(int transp) const
    {
        QList<int> out;
        for (const RaceLapRow &l : db->races.RaceLaps(transp))
            out << l.nGiro;
        return out;
    }
};

} // namespace

class TstInstances : public QObject {
    Q_OBJECT

    PrivatePgServer server_; // without the station server's name: a foreign one

private slots:
    void initTestCase()
    {
        REQUIRE_PG(PgServer());
        QString log;
        QVERIFY2(server_.Start({}, &log), qPrintable(log));
    }

    void init()
    {
        QString log;
        QVERIFY2(PreparePgDatabase(server_.server, "vortak5", &log), qPrintable(log));
    }

    void racesSideBySide()
    {
        Instance two(server_.server), three(server_.server);
        QVERIFY(two.Open(2));
        QVERIFY(three.Open(3));
        two.StartRace(10000);
        three.StartRace(20000);
        two.Cross(11, 15000);
        three.Cross(22, 25000);
        two.Cross(11, 75000);
        three.Cross(22, 85000);
        three.Cross(33, 86000);
        QCOMPARE(two.Standings(), QStringList{"11 1 65000"});
        QCOMPARE(three.Standings(), (QStringList{"22 1 65000", "33 0 66000"}));

        // A new race on one empties its tables only.
        three.StartRace(100000);
        QVERIFY(three.Standings().isEmpty());
        two.Cross(11, 135000);
        QCOMPARE(two.Standings(), QStringList{"11 2 125000"});
        QCOMPARE(two.RaceLapNumbers(11), (QList<int>{0, 1, 2}));
        QVERIFY(three.RaceLapNumbers(22).isEmpty());

        // The web pages' own connection reads the same station's tables.
        StoreReader reader;
        QString error;
        QVERIFY2(reader.Open(two.db->Access(), &error), qPrintable(error));
        QCOMPARE(int(reader.races.RaceRows(RaceOrder::ByLaps).size()), 1);
        QCOMPARE(reader.races.RaceLaps(11).size(), 3);
        two.db->drivers.AddToBlacklist(11);
        QVERIFY(reader.drivers.IsBlacklisted(11));
        QVERIFY(!three.db->drivers.IsBlacklisted(11));
    }

    void valuesResumePointsAndBlacklistApart()
    {
        Instance two(server_.server), three(server_.server);
        QVERIFY(two.Open(2));
        QVERIFY(three.Open(3));
        two.db->values.WriteStationValue("typeD", "4");
        three.db->values.WriteStationValue("typeD", "7");
        QCOMPARE(two.db->values.ReadStationValue("typeD", "0"), QString("4"));
        QCOMPARE(three.db->values.ReadStationValue("typeD", "0"), QString("7"));

        two.db->resume.SetResumePoint({0x1234, FinishLine, 500});
        QCOMPARE(int(two.db->resume.Q_resumePoints().size()), 1);
        QVERIFY(three.db->resume.Q_resumePoints().isEmpty());

        two.db->drivers.AddToBlacklist(11);
        QVERIFY(two.db->drivers.IsBlacklisted(11));
        QVERIFY(!three.db->drivers.IsBlacklisted(11));
        three.db->drivers.ClearBlacklist();
        QCOMPARE(two.db->drivers.BlacklistRows(), QList<int32_t>{11});
    }
};

QTEST_GUILESS_MAIN(TstInstances)
#include "tst_instances.moc"
