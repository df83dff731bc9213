// Kart numbers on transponders: the laps of a kart whose transponder was
// changed stay one kart's, in free practice, in a race and after a restart.

#include "CoreStation.h"

#include <QTest>

namespace {

QString Time(const std::optional<int32_t> &ms) { return ms ? QString::number(*ms) : QStringLiteral("-"); }

// "transp kart tipo nGiro tempo"
QStringList RowTexts(const QList<LapRow> &rows)
{
    QStringList out;
    for (const LapRow &r : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(r.transp).arg(r.kart).arg(r.tipo).arg(r.nGiro).arg(Time(r.tempo));
    return out;
}

// One step, one PC second after the last:
//   "kart=transp"         the operator gives the kart that transponder
//   "-kart"               the kart gives its transponder back
//   "point:transp@ms"     a passing on the reader's clock
void Step(CoreStation &s, const QString &step)
{
    *s.pcOffsetMs += 1000;
    if (step.startsWith('-')) {
        s.db->karts.Release(step.mid(1).toInt(), s.Now());
    } else if (step.contains('=')) {
        const QStringList kt = step.split('=');
        s.db->karts.Assign(kt[0].toInt(), kt[1].toInt(), s.Now());
    } else {
        const QStringList at = step.split('@');
        const QStringList pt = at[0].split(':');
        s.core->OnPassing(PassingAt(pt[0].toInt(), pt[1].toInt(), at[1].toLongLong()), {});
    }
}

QStringList Standings(TDataB &db)
{
    db.journal.WaitWritten();
    QStringList out;
    for (const RaceRow &r : db.races.RaceRows(RaceOrder::ByLaps))
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(r.kart).arg(r.transp).arg(r.nGiro).arg(Time(r.tTotale), Time(r.best));
    return out;
}

} // namespace

class TstKarts : public QObject {
    Q_OBJECT
private slots:
    void laps_data()
    {
        QTest::addColumn<bool>("kartsNamed");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("rows");

        const QStringList swap{"7=12", "1:12@1000", "1:12@61000", "7=34", "1:34@122000", "1:34@182000"};
        // The lap across the swap runs from the old transponder's last
        // finish to the new one's first: timed and counted once.
        QTest::newRow("a swap keeps the kart's laps together")
            << true << "1" << swap << QStringList{"12 7 0 0 0", "12 7 0 1 60000", "34 7 0 2 61000", "34 7 0 3 60000"};
        QTest::newRow("where the track names no karts the map changes nothing")
            << false << "1" << swap << QStringList{"12 0 0 0 0", "12 0 0 1 60000", "34 0 0 0 0", "34 0 0 1 60000"};
        QTest::newRow("a transponder no kart holds times as always")
            << true << "1" << QStringList{"7=12", "1:55@1000", "1:55@61000", "1:12@62000"}
            << QStringList{"55 0 0 0 0", "55 0 0 1 60000", "12 7 0 0 0"};
        QTest::newRow("the old transponder after the swap is a runner of its own")
            << true << "1" << QStringList{"7=12", "1:12@1000", "1:12@61000", "7=34", "1:12@100000", "1:34@121000"}
            << QStringList{"12 7 0 0 0", "12 7 0 1 60000", "12 0 0 0 0", "34 7 0 2 60000"};
        QTest::newRow("the old transponder goes into another kart and times that one")
            << true << "1"
            << QStringList{"7=12", "8=34", "1:12@1000", "1:34@2000", "1:12@61000", "1:34@62000", "7=56", "8=12",
                           "1:56@121000", "1:12@122000"}
            << QStringList{"12 7 0 0 0",       "34 8 0 0 0",       "12 7 0 1 60000",
                           "34 8 0 1 60000",   "56 7 0 2 60000",   "12 8 0 2 60000"};
        QTest::newRow("a running transponder given a kart: the kart goes on from it")
            << true << "1" << QStringList{"1:12@1000", "1:12@61000", "7=12", "1:12@121000"}
            << QStringList{"12 0 0 0 0", "12 0 0 1 60000", "12 7 0 2 60000"};
        QTest::newRow("a kart that gave its transponder back: the transponder runs alone")
            << true << "1" << QStringList{"7=12", "1:12@1000", "1:12@61000", "-7", "1:12@121000"}
            << QStringList{"12 7 0 0 0", "12 7 0 1 60000", "12 0 0 0 0"};
        QTest::newRow("swapped in the pit lane: the pits open a new run as for any kart")
            << true << "14" << QStringList{"7=12", "1:12@1000", "1:12@61000", "4:12@70000", "7=34", "1:34@150000", "1:34@210000"}
            << QStringList{"12 7 0 0 0", "12 7 0 1 60000", "12 7 1 0 -", "34 7 0 0 0", "34 7 0 2 60000"};
        QTest::newRow("swapped and swapped back: one count")
            << true << "1" << QStringList{"7=12", "1:12@1000", "7=34", "1:34@61000", "7=12", "1:12@121000"}
            << QStringList{"12 7 0 0 0", "34 7 0 1 60000", "12 7 0 2 60000"};
    }
    void laps()
    {
        QFETCH(bool, kartsNamed);
        QFETCH(QString, points);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, rows);
        CoreStation s;
        QVERIFY(s.Open([kartsNamed](SettingsStore &settings) { settings.WriteBool("numeriKart", kartsNamed); }));
        for (const QChar p : points)
            s.core->freeLaps.pointConfigured[size_t(p.digitValue() - 1)] = true;
        for (const QString &step : steps)
            Step(s, step);
        QCOMPARE(RowTexts(s.LapRows()), rows);
    }

    // With a split-1 loop the row of the lap across the swap is opened by
    // the old transponder and closed by the new one: one row, whole.
    void lapAcrossTheSwapKeepsItsSectors()
    {
        CoreStation s;
        QVERIFY(s.Open([](SettingsStore &settings) { settings.WriteBool("numeriKart", true); }));
        for (int p : {FinishLine, Split1, Split2})
            s.core->freeLaps.pointConfigured[size_t(p - 1)] = true;
        s.core->state.rowCreatingPort = Split1;
        for (const QString &step : {"7=12", "1:12@1000", "2:12@21000", "7=34", "3:34@46000", "1:34@71000"})
            Step(s, step);
        const QList<LapRow> rows = s.LapRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].kart, 7);
        QCOMPARE(rows[1].nGiro, 1);
        QCOMPARE(rows[1].tempo, 70000);
        QCOMPARE(rows[1].interm1, 20000);
        QCOMPARE(rows[1].interm2, 25000);
        QCOMPARE(rows[1].interm3, 25000);
    }

    // Kart 7's transponder dies on lap 2 and is changed: the standings keep
    // one row for the kart, with all its laps, and it wins on laps.
    void swapDuringARace()
    {
        CoreStation s;
        QVERIFY(s.Open([](SettingsStore &settings) { settings.WriteBool("numeriKart", true); }));
        Step(s, "7=12");
        Step(s, "8=22");
        s.core->race.Start();
        s.core->OnPassing(PassingAt(1, -1, 10000), {}); // the start marker
        const RaceControls threeLaps{0, 3, false};
        const struct {
            const char *swap;
            int transp;
            int64_t at;
        } crossings[] = {
            {nullptr, 12, 15000}, {nullptr, 22, 16000}, {nullptr, 12, 75000}, {nullptr, 22, 77000},
            {"7=34", 34, 134000}, // the lap across the swap: 59 s
            {nullptr, 22, 140000}, {nullptr, 34, 193000}, {nullptr, 22, 201000},
        };
        bool finished = false;
        for (const auto &c : crossings) {
            if (c.swap)
                Step(s, QString::fromLatin1(c.swap));
            *s.pcOffsetMs += 1000;
            finished = s.core->OnPassing(PassingAt(1, c.transp, c.at), threeLaps).raceFinished;
        }
        QVERIFY(finished);
        QCOMPARE(Standings(*s.db), (QStringList{"7 34 3 183000 59000", "8 22 3 191000 61000"}));
        QList<int> laps;
        for (const RaceLapRow &l : s.db->races.RaceLaps(34, 7))
            laps << l.transp << l.nGiro;
        QCOMPARE(laps, (QList<int>{12, 0, 12, 1, 34, 2, 34, 3}));
    }

    // The map's history is in the station's tables: after a restart every
    // link is there with its times, and the kart numbers its laps on from
    // where it was, on the transponder it was given just before the stop.
    void historyAcrossARestart()
    {
        CoreStation s;
        QVERIFY(s.Open([](SettingsStore &settings) { settings.WriteBool("numeriKart", true); }));
        for (const QString &step : {"7=12", "1:12@1000", "1:12@61000", "1:12@121000", "7=34", "8=12", "-8"})
            Step(s, step);
        const QList<KartLink> before = s.db->karts.History();
        QCOMPARE(before.size(), 3);
        s.db->journal.WaitWritten();
        s.core.reset();
        s.db.reset();

        s.db = s.fixture.OpenClean();
        QVERIFY(s.db);
        QCOMPARE(s.db->karts.History(), before);
        const QDateTime start = s.fixture.now;
        QCOMPARE(s.db->karts.KartAt(12, start.addMSecs(1500)), 7);
        QCOMPARE(s.db->karts.KartAt(12, start.addMSecs(4500)), 7);
        QCOMPARE(s.db->karts.KartAt(12, start.addMSecs(5500)), 0);
        QCOMPARE(s.db->karts.KartAt(12, start.addMSecs(6500)), 8);
        QCOMPARE(s.db->karts.KartAt(12, start.addMSecs(7500)), 0);
        QCOMPARE(s.db->karts.TransponderAt(7, s.Now()), 34);

        StationClock clock;
        clock.now = [&s] { return s.Now(); };
        s.core = std::make_unique<TimingCore>(*s.db, clock);
        s.core->RefreshLapCounts(-1);
        for (const QString &step : {"1:34@300000", "1:34@360000"})
            Step(s, step);
        const QList<LapRow> rows = s.LapRows();
        QCOMPARE(RowTexts(rows.mid(rows.size() - 2)), (QStringList{"34 7 0 0 0", "34 7 0 3 60000"}));
    }

    void badMapInputIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<int>("kart");
        QTest::addColumn<int>("transp");
        QTest::newRow("kart 0") << 0 << 12;
        QTest::newRow("negative kart") << -3 << 12;
        QTest::newRow("kart over four digits") << KartStore::MaxKart + 1 << 12;
        QTest::newRow("transponder 0") << 7 << 0;
        QTest::newRow("negative transponder") << 7 << -12;
    }
    void badMapInputIsRefusedAndChangesNothing()
    {
        QFETCH(int, kart);
        QFETCH(int, transp);
        CoreStation s;
        QVERIFY(s.Open());
        s.db->karts.Assign(7, 12, s.Now());
        const QList<KartLink> before = s.db->karts.History();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, s.db->karts.Assign(kart, transp, s.Now().addSecs(1)));
        QCOMPARE(s.db->karts.History(), before);
        s.db->karts.Load();
        QCOMPARE(s.db->karts.History(), before);
    }
};

QTEST_GUILESS_MAIN(TstKarts)
#include "tst_karts.moc"
