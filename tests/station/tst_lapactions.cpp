// The operator's actions on transponders and laps, on a real SQLite file
// and a feed on loopback.

#include "codec/FeedMessages.h"
#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/StationFixture.h"
#include "support/FeedClient.h"
#include "support/Passings.h"

#include <QTest>

namespace {
// The test clock stands at 18:00 on Day1, so Day0 is yesterday. Rows prints only the day of the
// month, so the two dates must differ in that: 13 and 14.
const QDate Day0(2026, 12, 13);
const QDate Day1(2026, 12, 14);

// The time of day is built from the lap and the transponder: lap 2 of 12 on Day1 is stamped
// 10:02:12. A lap number above 59 would give an invalid time.
LapRow Lap(const QDate &day, int transp, int nGiro, int tempo, const QString &cognome = {}, const QString &categ = {})
{
    LapRow row;
    row.transp = transp;
    row.nGiro = nGiro;
    row.tempo = tempo;
    row.data = QDateTime(day, QTime(10, nGiro, transp % 60));
    row.cognome = cognome;
    row.categ = categ;
    return row;
}

// "transp/nGiro@day" of every row, sorted.
QStringList Rows(TDataB &db)
{
    QStringList out;
    for (const LapRow &r : db.laps.LapTableRows())
        out << QStringLiteral("%1/%2@%3").arg(r.transp).arg(r.nGiro).arg(r.data.date().day());
    // This is text order, not table order, so expected lists must be written the same way:
    // "12/2@14" before "34/1@14".
    out.sort();
    return out;
}
} // namespace

class TstLapActions : public QObject {
    Q_OBJECT

    std::unique_ptr<StationFixture> fixture;
    std::unique_ptr<TDataB> db;
    std::unique_ptr<TDataNet> net;
    std::unique_ptr<StationRuntime> station;

private slots:
    // Runs before each test function and again for each data row, so every case starts from the
    // same three laps: 12/1@13, 12/2@14 and 34/1@14.
    void init()
    {
        fixture = std::make_unique<StationFixture>();
        fixture->now = QDateTime(Day1, QTime(18, 0));
        db = fixture->OpenClean();
        QVERIFY(db);
        net = std::make_unique<TDataNet>(QHostAddress::LocalHost, 0);
        StationClock clock;
        // The lambda reads the fixture at each call, so the fixture must outlive the station.
        clock.now = [this] { return fixture->now; };
        station = std::make_unique<StationRuntime>(*db, *net, clock);
        for (const LapRow &r : {Lap(Day0, 12, 1, 62000, "Rossi", "125"), Lap(Day1, 12, 2, 61000, "Rossi", "125"),
                                Lap(Day1, 34, 1, 60000, "Bianchi", "125")})
            db->laps.AppendLap(r);
        // The laps above went straight into the store, past the runtime, so its counters and
        // records are brought up to date here before a test relies on them.
        station->timing().RefreshLapCounts(-1);
        station->timing().LoadDayRecords();
    }
    // Takes things down in the reverse order of init: the station was built on the store and the
    // feed, and its clock reads the fixture.
    void cleanup()
    {
        station.reset();
        net.reset();
        db.reset();
        fixture.reset();
    }

    void disableTwiceIsOneRowAndEnableAll()
    {
        LapActions &a = station->actions();
        a.Disable(12);
        QVERIFY(db->queries.WaitAnswered());
        a.Disable(12);
        QVERIFY(db->queries.WaitAnswered());
        a.Disable(34);
        QVERIFY(db->queries.WaitAnswered());
        QCOMPARE(db->drivers.BlacklistRows(), (QList<int32_t>{12, 34}));
        a.Enable(12);
        QVERIFY(db->queries.WaitAnswered());
        QCOMPARE(db->drivers.BlacklistRows(), QList<int32_t>{34});
        a.EnableAll();
        QVERIFY(db->queries.WaitAnswered());
        QVERIFY(db->drivers.BlacklistRows().isEmpty());
    }

    void deleteLaps_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("upTo");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("nextLapOf12");
        QTest::newRow("up to yesterday keeps today") << QDate() << Day0 << QStringList{"12/2@14", "34/1@14"} << 3;
        QTest::newRow("only today") << Day1 << QDate() << QStringList{"12/1@13"} << 2;
        QTest::newRow("the only dates: nothing left") << QDate() << Day1 << QStringList{} << 1;
    }
    void deleteLaps()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, upTo);
        QFETCH(QStringList, left);
        QFETCH(int, nextLapOf12);
        FeedClient scoreboard((net->SetListening(true), net->ListeningPort()));
        QCOMPARE(scoreboard.Take(2).value(1), FeedGreeting());
        station->actions().DeleteLaps(date.isValid() ? std::optional<QDate>(date) : std::nullopt,
                                      upTo.isValid() ? std::optional<QDate>(upTo) : std::nullopt);
        QVERIFY(db->queries.WaitAnswered());
        QCOMPARE(Rows(*db), left);
        // The lap counters go on from what is left.
        const TransponderTable &table = station->timing().state.transponderTable;
        const int32_t count = table.count(12) ? table.at(12).lapCount : 0;
        QCOMPARE(count + 1, nextLapOf12);
        // Every client hears the records rebuilt from the laps left.
        QList<TDatiRecord> records;
        if (left.contains("34/1@14"))
            records << TDatiRecord{60000, "Bianchi ", "125"};
        QCOMPARE(scoreboard.Take(1), QList<QByteArray>{EncodeRecordsMessage(records, 1)});
    }

    void transponderLapsGoAndItsNextLapIsOne()
    {
        station->actions().DeleteTransponderLaps(12);
        QVERIFY(db->queries.WaitAnswered());
        QCOMPARE(Rows(*db), QStringList{"34/1@14"});
        QCOMPARE(station->timing().state.transponderTable.at(12).lapCount, 0);
    }

    // Bianchi's 1:00.000 holds the record of 125 until his laps are gone
    // or his transponder is disabled; then Rossi's 1:01.000 does, and every
    // client hears it.
    void recordsRebuiltForTheFeed_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("holder");
        QTest::newRow("the holder's laps deleted") << "delete 34" << "Rossi ";
        QTest::newRow("the holder disabled") << "disable 34" << "Rossi ";
        QTest::newRow("the holder enabled again") << "disable 34,enable 34" << "Bianchi ";
        QTest::newRow("every transponder enabled") << "disable 34,enable all" << "Bianchi ";
        QTest::newRow("another one's laps deleted") << "delete 12" << "Bianchi ";
        // Nobody of the day has registered.
        QTest::newRow("only registered drivers") << "only registered" << "";
    }
    void recordsRebuiltForTheFeed()
    {
        QFETCH(QString, action);
        QFETCH(QString, holder);
        QVERIFY(net->SetListening(true));
        FeedClient scoreboard(net->ListeningPort());
        QCOMPARE(scoreboard.Take(2).value(1), FeedGreeting());
        LapActions &a = station->actions();
        const QStringList steps = action.split(',');
        for (const QString &step : steps) {
            if (step == "delete 34" || step == "delete 12")
                a.DeleteTransponderLaps(step.mid(7).toInt());
            else if (step == "disable 34")
                a.Disable(34);
            else if (step == "enable 34")
                a.Enable(34);
            else if (step == "only registered") {
                RaceSettings settings = station->raceSettings();
                settings.onlyRegistered = true;
                station->SetRaceSettings(settings);
            }
            else
                a.EnableAll();
            QVERIFY(db->queries.WaitAnswered());
        }
        QList<TDatiRecord> records;
        if (!holder.isEmpty())
            records.append({holder == "Rossi " ? 61000 : 60000, holder, "125"});
        QCOMPARE(EncodeRecordsMessage(station->timing().DayRecordsNow(), 1), EncodeRecordsMessage(records, 1));
        QCOMPARE(scoreboard.Take(int(steps.size())).constLast(), EncodeRecordsMessage(records, int(steps.size())));
    }

    void namesAreStoredVerbatim_data()
    {
        QTest::addColumn<QString>("cognome");
        QTest::addColumn<QString>("nome");
        QTest::newRow("quotes") << "D'Angelo" << "O\"Neil";
        QTest::newRow("sql") << "a');DROP TABLE nomi;" << "a;b";
        QTest::newRow("empty clears") << "" << "";
    }
    void namesAreStoredVerbatim()
    {
        QFETCH(QString, cognome);
        QFETCH(QString, nome);
        station->actions().SaveDriverName(77, "Old", "Name");
        QVERIFY(db->queries.WaitAnswered());
        station->actions().SaveDriverName(77, cognome, nome);
        QVERIFY(db->queries.WaitAnswered());
        const DriverInfo d = db->drivers.LookupDriver(77);
        QCOMPARE(d.cognome, cognome);
        QCOMPARE(d.nome, nome);
        QVERIFY(db->drivers.NamesOpen());
    }

    void manualPitIsStoredNotFedNotTimed()
    {
        QVERIFY(net->SetListening(true));
        FeedClient scoreboard(net->ListeningPort());
        QCOMPARE(scoreboard.Take(2).value(1), FeedGreeting());
        const TransponderTable before = station->timing().state.transponderTable;
        const QDateTime at(Day1, QTime(17, 30, 5));
        station->actions().InsertManualPit(12, 1, at);
        QVERIFY(db->queries.WaitAnswered());
        const std::optional<LapRow> pit = db->laps.Q_findTransp(12);
        QVERIFY(pit);
        QCOMPARE(pit->tipo, int16_t(1));
        QCOMPARE(pit->data, at);
        QCOMPARE(pit->hits, -1);
        QVERIFY(!pit->tempo || *pit->tempo == 0);
        QVERIFY(station->timing().state.transponderTable == before);
        // Nothing went to the feed: the next message is the next lap.
        const FeedLap next{34, 2, QDateTime(Day1, QTime(17, 31)), 60000, "34", 0.0f};
        net->SendLap(next);
        QCOMPARE(scoreboard.Take(1), QList<QByteArray>{EncodeLapMessage(next, 1)});
        station->actions().DeletePit(pit->idx);
        QVERIFY(db->queries.WaitAnswered());
        QCOMPARE(Rows(*db).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TstLapActions)
#include "tst_lapactions.moc"
