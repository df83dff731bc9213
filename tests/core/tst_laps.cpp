// Passings into laps through the real store: the rows in the SQLite file,
// the feed entries and the day records they leave.

#include "CoreStation.h"
#include "core/DayRecord.h"
#include "core/LapTimeText.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives decoder events through TimingCore::OnPassing on a CoreStation and checks the rows read
// back from the lap table, the entries caught from the feed and the day records. The laps test is
// scripted: ScriptPassing turns each text into an event, and RowTexts and FeedTexts turn the
// results into text a data row can hold, with Time marking null fields. Session time travels in
// the event and PC time in the station's clock; they move independently, so a test sets both where
// both matter. Day record updates and lap time formatting are called directly, without a store.
QString Time(const std::optional<int32_t> &ms) { return ms ? QString::number(*ms) : QStringLiteral("-"); }

// "transp tipo nGiro tempo interm1 interm2 interm3", '-' for an empty field.
QStringList RowTexts(const QList<LapRow> &rows)
{
    QStringList out;
    // A null field shows as '-' and a stored zero as 0, so the expected rows can tell a sector
    // that was never written from one written as 0.
    for (const LapRow &r : rows)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(r.transp)
                   .arg(r.tipo)
                   .arg(r.nGiro)
                   .arg(Time(r.tempo), Time(r.interm1), Time(r.interm2), Time(r.interm3));
    return out;
}

// "transp/lap number/lap time" of every feed entry handed out so far.
QStringList FeedTexts(const QList<FeedLap> &published)
{
    QStringList out;
    for (const FeedLap &f : published)
        out << QStringLiteral("%1/%2/%3").arg(f.transponder).arg(f.lapNumber).arg(f.lapTime);
    return out;
}

// "point:transponder@time": the time in milliseconds of the reader's clock.
Passing ScriptPassing(const QString &text)
{
    const QStringList at = text.split('@');
    const QStringList pt = at[0].split(':');
    return PassingAt(pt[0].toInt(), pt[1].toInt(), at[1].toLongLong());
}

} // namespace

class TstLaps : public QObject {
    Q_OBJECT
private slots:
    // Each passing is "point:transponder@time" (see ScriptPassing),
    // optionally "+ms" of PC time before it (1000 when not given), and "!"
    // when the store refuses its rows.
    void laps_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QStringList>("passings");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("feed");

        QTest::newRow("first passing opens, the next closes a lap")
            << "1" << QStringList{"1:12@1000", "1:12@63500"} << QStringList{"12 0 0 0 - - -", "12 0 1 62500 - - -"}
            << QStringList{"12/0/0", "12/1/62500"};
        QTest::newRow("over 15 minutes starts a new run, numbering goes on")
            << "1" << QStringList{"1:12@1000", "1:12@61000", "1:12@961001", "1:12@1021001"}
            << QStringList{"12 0 0 0 - - -", "12 0 1 60000 - - -", "12 0 0 0 - - -", "12 0 2 60000 - - -"}
            << QStringList{"12/0/0", "12/1/60000", "12/0/0", "12/2/60000"};
        QTest::newRow("exactly 15 minutes is still a lap")
            << "1" << QStringList{"1:12@1000", "1:12@901000"} << QStringList{"12 0 0 0 - - -", "12 0 1 900000 - - -"}
            << QStringList{"12/0/0", "12/1/900000"};
        QTest::newRow("a lap across the 24th hour of a session")
            << "1" << QStringList{"1:12@86370000", "1:12@86431000"}
            << QStringList{"12 0 0 0 - - -", "12 0 1 61000 - - -"} << QStringList{"12/0/0", "12/1/61000"};
        QTest::newRow("session clock restarted: the lap counts without a time")
            << "1" << QStringList{"1:12@500000", "1:12@560000", "1:12@2000", "1:12@62000"}
            << QStringList{"12 0 0 0 - - -", "12 0 1 60000 - - -", "12 0 2 0 - - -", "12 0 3 60000 - - -"}
            << QStringList{"12/0/0", "12/1/60000", "12/2/0", "12/3/60000"};
        QTest::newRow("the same time twice")
            << "1" << QStringList{"1:12@1000", "1:12@1000"} << QStringList{"12 0 0 0 - - -", "12 0 1 0 - - -"}
            << QStringList{"12/0/0", "12/1/0"};
        QTest::newRow("two transponders keep their own laps")
            << "1" << QStringList{"1:12@1000", "1:34@2000", "1:34@62000", "1:12@64000"}
            << QStringList{"12 0 0 0 - - -", "34 0 0 0 - - -", "34 0 1 60000 - - -", "12 0 1 63000 - - -"}
            << QStringList{"12/0/0", "34/0/0", "34/1/60000", "12/1/63000"};
        QTest::newRow("split 1 opens the row, split 2 and the line fill it")
            << "123" << QStringList{"1:12@1000", "2:12@21000", "3:12@46000", "1:12@71000"}
            << QStringList{"12 0 0 0 - - 0", "12 0 1 70000 20000 25000 25000"} << QStringList{"12/0/0", "12/1/70000"};
        QTest::newRow("only split 2: the line row gets the last sector")
            << "13" << QStringList{"1:12@1000", "3:12@46000", "1:12@71000"}
            << QStringList{"12 0 0 0 - - 0", "12 0 1 70000 - - 25000"} << QStringList{"12/0/0", "12/1/70000"};
        QTest::newRow("a missed split 1 leaves the previous lap alone")
            << "12" << QStringList{"1:12@1000", "2:12@21000", "1:12@71000", "1:12@141000"}
            << QStringList{"12 0 0 0 - - 0", "12 0 1 70000 20000 0 50000", "12 0 2 70000 - - 70000"}
            << QStringList{"12/0/0", "12/1/70000", "12/2/70000"};
        QTest::newRow("a missed split 1 does not move split 2 into the previous lap")
            << "123" << QStringList{"1:12@1000", "2:12@21000", "1:12@71000", "3:12@116000", "1:12@141000"}
            << QStringList{"12 0 0 0 - - 0", "12 0 1 70000 20000 0 50000", "12 0 2 70000 - - 25000"}
            << QStringList{"12/0/0", "12/1/70000", "12/2/70000"};
        QTest::newRow("split loops never introduce a transponder")
            << "123" << QStringList{"2:55@1000", "3:55@2000"} << QStringList{} << QStringList{};
        QTest::newRow("pit rows: a repeat within 5 s is dropped, the other loop is not")
            << "145" << QStringList{"4:12@1000+0", "4:12@2000+3000", "5:12@3000+0", "4:12@4000+3000"}
            << QStringList{"12 1 0 - - - -", "12 2 0 - - - -", "12 1 0 - - - -"}
            << QStringList{"12/0/0", "12/0/0", "12/0/0"};
        QTest::newRow("after the pits the next finish opens a new run")
            << "14" << QStringList{"1:12@1000", "1:12@61000", "4:12@90000", "1:12@200000", "1:12@260000"}
            << QStringList{"12 0 0 0 - - -", "12 0 1 60000 - - -", "12 1 0 - - - -", "12 0 0 0 - - -",
                           "12 0 2 60000 - - -"}
            << QStringList{"12/0/0", "12/1/60000", "12/0/0", "12/0/0", "12/2/60000"};
        QTest::newRow("pit window: a repeat 4.999 s later is dropped")
            << "14" << QStringList{"4:12@1000+0", "4:12@2000+4999"} << QStringList{"12 1 0 - - - -"}
            << QStringList{"12/0/0"};
        QTest::newRow("pit window: 5 s later is a passing of its own")
            << "14" << QStringList{"4:12@1000+0", "4:12@2000+5000"}
            << QStringList{"12 1 0 - - - -", "12 1 0 - - - -"} << QStringList{"12/0/0", "12/0/0"};
        QTest::newRow("pit window: 5.001 s later is a passing of its own")
            << "14" << QStringList{"4:12@1000+0", "4:12@2000+5001"}
            << QStringList{"12 1 0 - - - -", "12 1 0 - - - -"} << QStringList{"12/0/0", "12/0/0"};
        // Each damaged passing would make a row of its own if it were taken:
        // number 0 or negative. (A time out of range is caught where a wire
        // format carries its fields: the AMB20 reader.)
        QTest::newRow("a damaged number makes no lap")
            << "1" << QStringList{"1:12@1000", "1:0@30000", "1:-7@40000", "1:12@61000"}
            << QStringList{"12 0 0 0 - - -", "12 0 1 60000 - - -"} << QStringList{"12/0/0", "12/1/60000"};

        // A passing whose rows the store refused is set aside for the
        // operator and timing goes on from it: the next lap is timed from
        // the refused passing, and a later write of the same lap row (the
        // finish completing it) still brings that row to the table.
        QTest::newRow("refused lap: set aside, the next is timed from it")
            << "1" << QStringList{"1:12@1000", "1:12@61000!", "1:12@121000"}
            << QStringList{"12 0 0 0 - - -", "12 0 2 60000 - - -"}
            << QStringList{"12/0/0", "12/1/60000", "12/2/60000"};
        QTest::newRow("refused first passing: the transponder is known all the same")
            << "1" << QStringList{"1:12@1000!", "1:12@61000", "1:12@121000"}
            << QStringList{"12 0 1 60000 - - -", "12 0 2 60000 - - -"}
            << QStringList{"12/0/0", "12/1/60000", "12/2/60000"};
        QTest::newRow("refused split-1 row: the finish brings the whole row")
            << "123" << QStringList{"1:12@1000", "2:12@21000!", "3:12@46000", "1:12@71000"}
            << QStringList{"12 0 0 0 - - 0", "12 0 1 70000 20000 25000 25000"} << QStringList{"12/0/0", "12/1/70000"};
        QTest::newRow("refused finish: the row keeps what the split wrote, the next lap goes on")
            << "12" << QStringList{"1:12@1000", "2:12@21000", "1:12@71000!", "1:12@141000"}
            << QStringList{"12 0 0 0 - - 0", "12 0 0 - 20000 0 0", "12 0 2 70000 - - 70000"}
            << QStringList{"12/0/0", "12/1/70000", "12/2/70000"};
        QTest::newRow("refused pit row: the run starts again after the pit lane")
            << "14" << QStringList{"1:12@1000", "1:12@61000", "4:12@90000!", "1:12@121000"}
            << QStringList{"12 0 0 0 - - -", "12 0 1 60000 - - -", "12 0 0 0 - - -"}
            << QStringList{"12/0/0", "12/1/60000", "12/0/0", "12/0/0"};
    }
    void laps()
    {
        QFETCH(QString, points);
        QFETCH(QStringList, passings);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, feed);
        CoreStation s;
        QVERIFY(s.Open());
        for (const QChar p : points)
            s.core->freeLaps.pointConfigured[size_t(p.digitValue() - 1)] = true;
        s.core->state.rowCreatingPort = points.contains('2') ? 2 : 1;

        QSignalSpy written(&s.core->freeLaps, &FreeLaps::lapRowWritten);
        QSignalSpy notStored(&s.core->freeLaps, &FreeLaps::passingNotStored);
        int refusals = 0;
        for (QString text : passings) {
            const bool refused = text.endsWith('!');
            if (refused) {
                text.chop(1);
                ++refusals;
                QVERIFY(s.Refuse("girifree"));
            }
            const QStringList pc = text.split('+');
            *s.pcOffsetMs += pc.size() > 1 ? pc[1].toLongLong() : 1000;
            const PassingOutcome out = s.core->OnPassing(ScriptPassing(pc[0]), {});
            QVERIFY(!out.raceStarted && !out.raceActivity);
            QVERIFY(s.db->journal.WaitWritten());
            if (refused)
                QVERIFY(s.Allow("girifree"));
            QCOMPARE(int(notStored.size()), refusals);
        }
        const QList<LapRow> stored = s.LapRows();
        QCOMPARE(RowTexts(stored), rows);
        QCOMPARE(FeedTexts(s.published), feed);
        // The grid learns of every row as it is written: the last news of
        // each idx is what the file holds.
        QMap<int32_t, LapRow> latest;
        for (const QList<QVariant> &signal : written) {
            const auto row = signal.at(0).value<LapRow>();
            latest[row.idx] = row;
        }
        QCOMPARE(RowTexts(latest.values()), rows);
    }

    // A numbered passing moves its decoder's resume point with its rows, in
    // one transaction: a point the store cannot write takes the rows back,
    // and the passing is set aside in the spool.
    void resumePointMovesWithTheRows()
    {
        CoreStation s;
        QVERIFY(s.Open());
        auto numbered = [](int point, int transp, int64_t atMs, int number) {
            Passing e = PassingAt(point, transp, atMs);
            e.passingNo = number;
            e.decoderId = 0xAC0DE;
            return e;
        };
        auto points = [&s] {
            s.db->journal.WaitWritten();
            QStringList out;
            for (const codec::ResumePoint &r : s.db->resume.Q_resumePoints())
                out << QStringLiteral("%1/%2/%3").arg(r.decoderId, 0, 16).arg(r.point).arg(r.lastPassing);
            out.sort();
            return out;
        };
        s.core->OnPassing(numbered(1, 12, 1000, 5), {});
        QCOMPARE(points(), QStringList{"ac0de/1/5"});
        // A passing that leaves no row is taken all the same.
        s.core->OnPassing(numbered(3, 99, 2000, 6), {});
        QCOMPARE(points(), QStringList({"ac0de/1/5", "ac0de/3/6"}));
        // A decoder that has not said who it is cannot be resumed.
        Passing anonymous = numbered(1, 12, 3000, 7);
        anonymous.decoderId = 0;
        s.core->OnPassing(anonymous, {});
        QCOMPARE(points(), QStringList({"ac0de/1/5", "ac0de/3/6"}));
        QCOMPARE(s.LapRows().size(), 2);

        QVERIFY(s.Sql("ALTER TABLE resumeFree RENAME TO resumeGone"));
        QSignalSpy refused(&s.core->freeLaps, &FreeLaps::passingNotStored);
        s.core->OnPassing(numbered(1, 12, 4000, 8), {});
        QVERIFY(s.db->journal.WaitWritten());
        QCOMPARE(refused.size(), 1);
        QCOMPARE(s.LapRows().size(), 2);
        QVERIFY(s.Sql("ALTER TABLE resumeGone RENAME TO resumeFree"));
        QCOMPARE(points(), QStringList({"ac0de/1/5", "ac0de/3/6"}));

        // The next start hands the readers what the table holds, and the
        // refused passing, which the spool keeps set aside: it is taken,
        // not to come again.
        TimingCore again(*s.db);
        again.freeLaps.LoadResumePoints();
        QCOMPARE(again.freeLaps.ResumePoints(),
                 (QList<codec::ResumePoint>{{0xAC0DE, 1, 8, std::nullopt}, {0xAC0DE, 3, 6, std::nullopt}}));
    }

    // On a decoder clock that outlives a restart (a P3 decoder's): a
    // passing whose rows the table refused is set aside in the spool and
    // taken; resent after a restart, it and the passings stored after it
    // are known by their times and not taken twice.
    void refusedPassingSetAsideNotTakenTwice()
    {
        CoreStation s;
        QVERIFY(s.Open());
        auto numbered = [](int transp, int64_t atMs, int number) {
            Passing e = PassingAt(1, transp, atMs);
            e.passingNo = number;
            e.decoderId = 0xAC0DE;
            return e;
        };
        s.core->RefreshLapCounts(-1);
        s.core->freeLaps.clockOutlivesRestart = true;
        s.core->OnPassing(numbered(12, 1000, 5), {});
        QVERIFY(s.Refuse("girifree"));
        QSignalSpy refused(&s.core->freeLaps, &FreeLaps::passingNotStored);
        s.core->OnPassing(numbered(12, 61000, 6), {});
        QVERIFY(s.Allow("girifree"));
        QCOMPARE(refused.size(), 1);
        s.core->OnPassing(numbered(13, 62000, 7), {});
        s.core->OnPassing(numbered(13, 122000, 8), {});
        const QStringList stored{"12 0 0 0 - - -", "13 0 0 0 - - -", "13 0 1 60000 - - -"};
        QCOMPARE(RowTexts(s.LapRows()), stored);
        QCOMPARE(s.db->resume.Q_resumePoints(), (QList<codec::ResumePoint>{{0xAC0DE, 1, 8, 122000}}));

        TimingCore again(*s.db);
        again.freeLaps.clockOutlivesRestart = true;
        again.RefreshLapCounts(-1);
        again.freeLaps.LoadResumePoints();
        for (const Passing &resent : {numbered(12, 61000, 6), numbered(13, 62000, 7), numbered(13, 122000, 8)})
            again.OnPassing(resent, {});
        QCOMPARE(RowTexts(s.LapRows()), stored);
        QCOMPARE(s.db->resume.Q_resumePoints(), (QList<codec::ResumePoint>{{0xAC0DE, 1, 8, 122000}}));
    }

    void pitRowsCarryThePassingAndThePcTime()
    {
        CoreStation s;
        QVERIFY(s.Open());
        Passing pit = PassingAt(5, 12, 1000);
        pit.hits = 7;
        pit.strength = 88;
        pit.battlow = true;
        pit.trVolt = 3.5f;
        pit.trTemp = 21.0f;
        s.core->OnPassing(pit, {});
        const QList<LapRow> rows = s.LapRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].tipo, int16_t(2));
        QCOMPARE(rows[0].data, s.Now());
        QCOMPARE(rows[0].hits, 7);
        QCOMPARE(rows[0].strength, 88);
        QVERIFY(rows[0].battlow);
        QCOMPARE(rows[0].trVolt, 3.5);
        QCOMPARE(rows[0].trTemp, 21.0);
        QVERIFY(rows[0].nome.isEmpty() && !rows[0].tempo && rows[0].nGiro == 0);
    }

    void feedEntryOfARegisteredDriver()
    {
        CoreStation s;
        QVERIFY(s.Open([](SettingsStore &settings) { settings.WriteInt("lunghezza", 1000); }));
        QVERIFY(s.AddDriver(12, "Rossi", "Mario", "KZ2", true));
        s.core->OnPassing(PassingAt(1, 12, 1000), {});
        *s.pcOffsetMs = 2500;
        s.core->OnPassing(PassingAt(1, 12, 63345), {});
        const QDateTime lapStored = s.Now();
        *s.pcOffsetMs = 30000;
        s.core->OnPassing(PassingAt(4, 12, 90000), {});

        QCOMPARE(int(s.published.size()), 3);
        const FeedLap &lap = s.published[1];
        QCOMPARE(lap.driverName, QString("Rossi Mario"));
        QCOMPARE(lap.lapTime, 62345);
        QCOMPARE(QString::asprintf("%f", double(lap.speed)), QString("57.743202"));
        QCOMPARE(lap.stamp, lapStored);
        const FeedLap &pit = s.published[2];
        QCOMPARE(pit.driverName, QString("Rossi Mario")); // not whatever the slot held before
        QCOMPARE(pit.speed, 0.0f);
        // The first passing (lap time 0) sets no record; the lap does.
        auto records = s.core->state.dayRecords.Lock();
        QCOMPARE(records->size(), 1);
        QCOMPARE(records->at(0).driverName, QString("Rossi Mario"));
        QCOMPARE(records->at(0).category, QString("KZ2"));
        QCOMPARE(records->at(0).bestTime, 62345);

        const QList<LapRow> rows = s.LapRows();
        QCOMPARE(rows[1].cognome, QString("Rossi"));
        QCOMPARE(rows[1].categ, QString("KZ2"));
        QVERIFY(rows[1].pagato);
    }

    void feedAndRecordsSkip_data()
    {
        QTest::addColumn<bool>("blacklisted");
        QTest::addColumn<bool>("onlyRegistered");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("published");
        QTest::newRow("open practice") << false << false << false << true;
        QTest::newRow("disabled transponder") << true << false << true << false;
        QTest::newRow("only registered: registered driver") << false << true << true << true;
        QTest::newRow("only registered: unregistered driver") << false << true << false << false;
    }
    void feedAndRecordsSkip()
    {
        QFETCH(bool, blacklisted);
        QFETCH(bool, onlyRegistered);
        QFETCH(bool, registered);
        QFETCH(bool, published);
        CoreStation s;
        QVERIFY(s.Open());
        QVERIFY(s.AddDriver(12, "Rossi", "Mario", "KZ2", registered));
        if (blacklisted)
            s.db->drivers.AddToBlacklist(12);
        s.core->freeLaps.onlyRegistered = onlyRegistered;
        s.core->OnPassing(PassingAt(1, 12, 1000), {});
        s.core->OnPassing(PassingAt(1, 12, 61000), {});
        QCOMPARE(RowTexts(s.LapRows()), (QStringList{"12 0 0 0 - - -", "12 0 1 60000 - - -"}));
        QCOMPARE(int(s.published.size()), published ? 2 : 0);
        QCOMPARE(s.core->state.dayRecords.Lock()->size(), published ? 1 : 0);
    }

    void namesAreReadAgainAfterSixMinutes()
    {
        CoreStation s;
        QVERIFY(s.Open());
        s.core->OnPassing(PassingAt(1, 12, 1000), {});
        // Entered at another station: not in this station's list yet.
        QVERIFY(s.Sql("INSERT INTO nomi (transp, transp2, nome, cognome, cat, pagato) VALUES (12, 0, 'Mario', 'Rossi', 0, 0)"));
        // The passing that finds the names old asks for them on the store's
        // queries thread and goes on; the passings after the answer carry
        // the name.
        *s.tick += FreeLaps::NamesRefreshMs + 1;
        s.core->OnPassing(PassingAt(1, 12, 61000), {});
        QVERIFY(s.db->queries.WaitAnswered());
        s.core->OnPassing(PassingAt(1, 12, 121000), {});
        const QList<LapRow> rows = s.LapRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].cognome, QString());
        QCOMPARE(rows[2].cognome, QString("Rossi"));
        QCOMPARE(s.published[2].driverName, QString("Rossi Mario"));
    }

    // A transponder disabled at another station (its row written past this
    // station's lists) stops reaching the feed once the list is read again,
    // which the timing path asks for without waiting on the answer.
    void blacklistReadAgainOffTheTimingPath()
    {
        CoreStation s;
        QVERIFY(s.Open());
        s.core->OnPassing(PassingAt(1, 12, 1000), {});
        QVERIFY(s.Sql("INSERT INTO blacklist (transp) VALUES (12)"));
        s.core->OnPassing(PassingAt(1, 12, 61000), {});
        const qsizetype fed = s.published.size();
        QCOMPARE(s.published.last().lapNumber, 1); // the list as read at start
        *s.tick += FreeLaps::BlacklistRefreshMs + 1;
        s.core->OnPassing(PassingAt(1, 12, 121000), {});
        QVERIFY(s.db->queries.WaitAnswered());
        s.core->OnPassing(PassingAt(1, 12, 181000), {});
        QVERIFY(s.db->drivers.Listed(12));
        QCOMPARE(s.published.size(), fed + 1); // lap 2 went out before the answer, lap 3 did not
        QCOMPARE(s.LapRows().size(), 4);       // stored all the same
    }

    // A season on one decoder: 5,000 transponders in one session, each
    // crossing twice, all get both rows and their first lap, and the
    // decoder resumes after the last passing.
    void fiveThousandTransponders()
    {
        CoreStation s;
        QVERIFY(s.Open());
        constexpr int Transponders = 5000;
        int number = 0;
        auto numbered = [&number](int transp, int64_t atMs) {
            Passing e = PassingAt(1, transp, atMs);
            e.passingNo = ++number;
            e.decoderId = 0xAC0DE;
            return e;
        };
        for (int i = 0; i < Transponders; ++i)
            s.core->OnPassing(numbered(1000 + i, 1000 + i), {});
        for (int i = 0; i < Transponders; ++i)
            s.core->OnPassing(numbered(1000 + i, 61000 + i), {});
        QVERIFY(s.db->journal.WaitWritten());
        const QList<LapTotal> totals = s.db->laps.Q_contaGiri();
        QCOMPARE(int(totals.size()), Transponders);
        for (const LapTotal &t : totals)
            QCOMPARE(t.totale, 1);
        QCOMPARE(s.db->laps.LapTableCount(), 2 * Transponders);
        QCOMPARE(s.db->laps.Q_selGiriOggi(1000 + Transponders - 1, s.Now().date()).value(0).tempo,
                 std::optional<int32_t>(60000));
        QCOMPARE(int(s.published.size()), 2 * Transponders);
        const QList<codec::ResumePoint> resume = s.db->resume.Q_resumePoints();
        QCOMPARE(int(resume.size()), 1);
        QCOMPARE(resume[0].lastPassing, uint32_t(2 * Transponders));
    }

    void lapCountsReloadedFromTheTable()
    {
        CoreStation s;
        QVERIFY(s.Open());
        s.core->OnPassing(PassingAt(1, 12, 1000), {});
        s.core->OnPassing(PassingAt(1, 12, 61000), {});
        s.core->OnPassing(PassingAt(1, 12, 121000), {});
        // A new start of the station: the counters come back from the table
        // and the next lap goes on from them.
        s.core->RefreshLapCounts(-1);
        s.core->OnPassing(PassingAt(1, 12, 2000), {});
        s.core->OnPassing(PassingAt(1, 12, 62000), {});
        QCOMPARE(RowTexts(s.LapRows()).mid(3), (QStringList{"12 0 0 0 - - -", "12 0 3 60000 - - -"}));
    }

    // A lap takes the record of its category, and is a best lap, only when
    // it counts: a double read (the loop saw the kart twice), a lap under
    // the minimum or one over the maximum is stored and fed all the same.
    // The live record, the record rebuilt from the table and the best laps
    // of the day agree.
    void recordsFromCountedLaps_data()
    {
        QTest::addColumn<int>("tMinimo");
        QTest::addColumn<int>("tMassimo");
        QTest::addColumn<QList<int>>("finishes"); // ms of the session clock
        QTest::addColumn<int>("record");
        QTest::newRow("a double read") << 0 << 0 << QList<int>{1000, 61000, 61400} << 60000;
        QTest::newRow("a pass of one second") << 0 << 0 << QList<int>{1000, 61000, 62000} << 60000;
        QTest::newRow("under the minimum") << 45 << 0 << QList<int>{1000, 61000, 101000} << 60000;
        QTest::newRow("at the minimum") << 45 << 0 << QList<int>{1000, 61000, 106000} << 45000;
        QTest::newRow("only a double read") << 0 << 0 << QList<int>{1000, 1400} << -1;
        QTest::newRow("over the maximum") << 0 << 90 << QList<int>{1000, 92000} << -1;
        QTest::newRow("over the maximum, then a lap") << 0 << 90 << QList<int>{1000, 92000, 172000} << 80000;
        QTest::newRow("at the maximum") << 0 << 90 << QList<int>{1000, 91000} << 90000;
        QTest::newRow("no maximum") << 0 << 0 << QList<int>{1000, 601000} << 600000;
        QTest::newRow("between the limits") << 45 << 90 << QList<int>{1000, 41000, 141000, 211000} << 70000;
    }
    void recordsFromCountedLaps()
    {
        QFETCH(int, tMinimo);
        QFETCH(int, tMassimo);
        QFETCH(QList<int>, finishes);
        QFETCH(int, record);
        CoreStation s;
        QVERIFY(s.Open([&](SettingsStore &settings) {
            settings.WriteInt("tMinimo", tMinimo);
            settings.WriteInt("tMassimo", tMassimo);
        }));
        QVERIFY(s.AddDriver(12, "Rossi", "Mario", "KZ2", true));
        for (int at : finishes)
            s.core->OnPassing(PassingAt(1, 12, at), {});
        QCOMPARE(int(s.published.size()), int(finishes.size()));
        const QList<TDatiRecord> records = s.core->DayRecordsNow();
        QCOMPARE(records.isEmpty() ? -1 : records[0].bestTime, record);

        // Every lap is kept, the checked ones too.
        QCOMPARE(int(s.LapRows().size()), int(finishes.size()));
        const QDate today = s.Now().date();
        const QList<LapRow> rebuilt = s.db->laps.Q_loadRecord(today, tMinimo, tMassimo, false);
        QCOMPARE(rebuilt.isEmpty() ? -1 : *rebuilt[0].tempo, record);
        const QList<LapRow> best = s.db->laps.Q_migliori(tMinimo, tMassimo, today);
        QCOMPARE(best.isEmpty() ? -1 : *best[0].tempo, record);
    }

    void dayRecords_data()
    {
        QTest::addColumn<QStringList>("laps"); // "name|category|ms"
        // For each lap, the index of the record it set or replaced, or -1 when the list stays as
        // it was.
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<QStringList>("records");
        // Both changes are at index 0: the better lap replaces the category's record in place and
        // adds no second one.
        QTest::newRow("first lap of a category, then a better one")
            << QStringList{"Rossi Mario|KZ2|62000", "Bianchi Ugo|KZ2|61000"} << QList<int>{0, 0}
            << QStringList{"Bianchi Ugo|KZ2|61000"};
        QTest::newRow("an equal lap does not take the record")
            << QStringList{"Rossi Mario|KZ2|62000", "Bianchi Ugo|KZ2|62000"} << QList<int>{0, -1}
            << QStringList{"Rossi Mario|KZ2|62000"};
        // The fourth lap beats 70000 in 60 Mini and changes index 1, so the order stays that in
        // which the categories first appeared. The empty category gets index 2.
        QTest::newRow("categories side by side, no category is one too")
            << QStringList{"Rossi Mario|KZ2|62000", "Verdi Ada|60 Mini|70000", "Neri Eva||65000",
                           "Gialli Leo|60 Mini|69000"}
            << QList<int>{0, 1, 2, 1} << QStringList{"Rossi Mario|KZ2|62000", "Gialli Leo|60 Mini|69000", "Neri Eva||65000"};
        QTest::newRow("no lap time, no name") << QStringList{"Rossi Mario|KZ2|0", "|KZ2|61000"} << QList<int>{-1, -1}
                                              << QStringList{};
    }
    void dayRecords()
    {
        QFETCH(QStringList, laps);
        QFETCH(QList<int>, changed);
        QFETCH(QStringList, records);
        DayRecords list;
        QList<int> got;
        for (const QString &lap : laps) {
            // split keeps empty parts, so a lap without a category or a name still gives three
            // fields.
            const QStringList f = lap.split('|');
            got << UpdateDayRecord(list, f[0], f[1], f[2].toInt());
        }
        QCOMPARE(got, changed);
        QStringList held;
        for (const TDatiRecord &r : *list.Lock())
            held << QStringLiteral("%1|%2|%3").arg(r.driverName, r.category).arg(r.bestTime);
        QCOMPARE(held, records);
    }

    void formatLapTime_data()
    {
        QTest::addColumn<bool>("alwaysMinutes");
        QTest::addColumn<bool>("hundredths");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << false << false << qint64(7004) << "07.004";
        QTest::newRow("minutes") << false << false << qint64(65237) << "1:05.237";
        QTest::newRow("forced minutes") << true << false << qint64(7004) << "0:07.004";
        // 59129 ms would round to 59.13; the last digit is dropped instead.
        QTest::newRow("hundredths cut, not rounded") << false << true << qint64(59129) << "59.12";
        QTest::newRow("hours") << false << false << qint64(3723000) << "1:02:03.000";
        // The hours go on counting to 25 and do not wrap to 1 after a day.
        QTest::newRow("past a day") << false << false << qint64(86400000 + 3723000) << "25:02:03.000";
        QTest::newRow("nothing") << false << false << qint64(0) << "00.000";
    }
    void formatLapTime()
    {
        QFETCH(bool, alwaysMinutes);
        QFETCH(bool, hundredths);
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        // A locale whose time separator is a dot must not leak in.
        QLocale::setDefault(QLocale(QLocale::Finnish));
        QCOMPARE(FormatLapTime(alwaysMinutes, hundredths, ms), text);
        QLocale::setDefault(QLocale::c());
    }

    // The operator's typing of a lap time; what FormatLapTime writes reads back.
    void parseLapTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ms"); // -1: not a lap time
        QTest::newRow("seconds") << "55.1" << 55100;
        QTest::newRow("comma") << "55,25" << 55250;
        QTest::newRow("minutes") << "1:05.237" << 65237;
        QTest::newRow("hours") << "1:02:03.456" << 3723456;
        QTest::newRow("whole seconds, blanks") << " 70 " << 70000;
        QTest::newRow("60 seconds in a minute") << "1:60.000" << -1;
        QTest::newRow("four decimals") << "55.1234" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("negative") << "-5" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("a day") << "24:00:00" << -1;
    }
    void parseLapTime()
    {
        QFETCH(QString, text);
        QFETCH(int, ms);
        QCOMPARE(ParseLapTime(text).value_or(-1), ms);
        if (ms >= 0)
            QCOMPARE(ParseLapTime(FormatLapTime(false, false, ms)), std::optional<int32_t>(ms));
    }
};

// The store tests load Qt's SQLite driver, which needs an application object, so the APPLESS main
// of the codec tests would not do here.
QTEST_GUILESS_MAIN(TstLaps)
#include "tst_laps.moc"
