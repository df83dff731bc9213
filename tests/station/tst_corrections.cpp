// The operator's corrections of the laps (split, merge, move a crossing)
// and their undo, on a real SQLite file with the store writer and a lap
// feed on loopback; and a station killed in the middle of its corrections.

#include "codec/FeedMessages.h"
#include "feed/DataNetwork.h"
#include "station/StationRuntime.h"
#include "store/CorrectedLaps.h"
#include "store/StationFixture.h"
#include "support/FeedClient.h"
#include "support/Passings.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

const QDateTime Base(QDate(2026, 12, 14), QTime(10, 0));
const char ChildFolderVariable[] = "KESTRINO_CORRECTIONS_FOLDERS";

// 12 (Rossi) misses a crossing: his second lap reads 2:00.000. 34 (Bianchi)
// is read once too often: 0:30.000 and 0:32.000 where he did 1:02.000.
const QString Day = "12@10000 34@11000 12@70000 34@72000 34@102000 34@134000 12@190000 34@196000 12@250000 12@310000";

} // namespace

class TstCorrections : public QObject {
    Q_OBJECT

    std::unique_ptr<StationFixture> fixture;
    std::unique_ptr<TDataB> db;
    std::unique_ptr<TDataNet> net;
    std::unique_ptr<StationRuntime> station;

    void CloseStation()
    {
        station.reset();
        net.reset();
        db.reset();
    }

    void OpenStation()
    {
        db = fixture->OpenClean();
        QVERIFY(db);
        net = std::make_unique<TDataNet>(QHostAddress::LocalHost, 0);
        StationClock clock;
        clock.now = [this] { return fixture->now; };
        station = std::make_unique<StationRuntime>(*db, *net, clock);
    }

    // "transp@ms ..." on the finish line; the PC clock goes with the decoder's.
    void Pass(const QString &passings)
    {
        for (const QString &p : passings.split(' ', Qt::SkipEmptyParts)) {
            const QStringList parts = p.split('@');
            fixture->now = Base.addMSecs(parts[1].toLongLong());
            station->OnPassing(PassingAt(FinishLine, parts[0].toInt(), parts[1].toLongLong()));
        }
        QVERIFY(db->journal.WaitWritten());
    }

    // "n=ms ..." of the transponder's laps as the pages show them.
    QString Laps(int32_t transp)
    {
        QList<LapRow> laps = db->laps.Q_selGiri(transp, std::nullopt);
        std::sort(laps.begin(), laps.end(), [](const LapRow &a, const LapRow &b) { return a.nGiro < b.nGiro; });
        QStringList out;
        for (const LapRow &r : laps)
            out << QStringLiteral("%1=%2").arg(r.nGiro).arg(r.tempo.value_or(0));
        return out.join(' ');
    }

    LapRow LapNo(int32_t transp, int32_t nGiro)
    {
        for (const LapRow &r : db->laps.Q_selGiri(transp, std::nullopt))
            if (r.nGiro == nGiro)
                return r;
        qFatal("no lap %d of %d", nGiro, transp);
    }

    // Each passing's own row as the decoder gave it: key, transponder, time.
    QStringList PassingRows()
    {
        QStringList out;
        for (const LapRow &r : db->laps.LapTableRows())
            if (r.hits != -1)
                out << QStringLiteral("%1 %2 %3 %4").arg(r.idx).arg(r.transp).arg(r.data.toString(Qt::ISODateWithMs), r.key);
        out.sort();
        return out;
    }

    QString Record()
    {
        const QList<TDatiRecord> records = station->timing().DayRecordsNow();
        return records.isEmpty() ? QString() : QStringLiteral("%1 %2").arg(records[0].driverName).arg(records[0].bestTime);
    }

    // "split 12/2 55000", "split 12/2", "merge 34/2", "move 34/2 12"
    void Correct(const QString &what)
    {
        const QStringList w = what.split(' ');
        const QStringList lap = w[1].split('/');
        const LapRow row = LapNo(lap[0].toInt(), lap[1].toInt());
        LapCorrections &c = station->corrections();
        if (w[0] == "split")
            c.SplitLap(row, w.size() > 2 ? std::optional<int32_t>(w[2].toInt()) : std::nullopt);
        else if (w[0] == "merge")
            c.MergeLaps(row);
        else
            c.MoveCrossing(row, w[2].toInt());
        QVERIFY(db->journal.WaitWritten());
    }

    // A race started at 400000 on the decoder's clock, to the race page's limits.
    void StartRace()
    {
        RaceMode &race = station->timing().race;
        race.Start();
        race.controls = station->EffectiveRaceControls();
        race.StartClock(400000, 0);
    }

    // "transp:laps/time ..." of the race standings, the time of each row
    // as asked (its last lap, its total).
    QString Standings(std::optional<int32_t> RaceRow::*time)
    {
        db->journal.WaitWritten();
        QStringList out;
        for (const RaceRow &r : db->races.RaceRows(RaceOrder::ByLaps))
            out << QStringLiteral("%1:%2/%3").arg(r.transp).arg(r.nGiro).arg((r.*time).value_or(0));
        return out.join(' ');
    }

private slots:
    void init()
    {
        fixture = std::make_unique<StationFixture>();
        fixture->now = Base;
        OpenStation();
        db->drivers.SaveDriverName(12, "Rossi", "Ada");
        db->drivers.SaveDriverName(34, "Bianchi", "Bo");
        Pass(Day);
    }
    void cleanup()
    {
        CloseStation();
        fixture.reset();
    }

    void correctionAndItsUndo_data()
    {
        QTest::addColumn<QString>("correction");
        QTest::addColumn<QString>("laps12");
        QTest::addColumn<QString>("laps34");
        QTest::addColumn<QString>("record");
        QTest::newRow("double lap split in the middle")
            << "split 12/2" << "1=60000 2=60000 3=60000 4=60000 5=60000" << "1=61000 2=30000 3=32000 4=62000"
            << "Bianchi Bo 30000";
        QTest::newRow("double lap split at a time")
            << "split 12/2 55000" << "1=60000 2=55000 3=65000 4=60000 5=60000" << "1=61000 2=30000 3=32000 4=62000"
            << "Bianchi Bo 30000";
        QTest::newRow("false crossing taken out: two laps merged")
            << "merge 34/2" << "1=60000 2=120000 3=60000 4=60000" << "1=61000 2=62000 3=62000" << "Rossi Ada 60000";
        QTest::newRow("the last lap merged into the lap under way")
            << "merge 12/4" << "1=60000 2=120000 3=60000" << "1=61000 2=30000 3=32000 4=62000" << "Bianchi Bo 30000";
        // 34's false crossing was 12's missed one: it splits 12's double lap.
        QTest::newRow("crossing moved to the transponder that missed it")
            << "move 34/2 12" << "1=60000 2=32000 3=88000 4=60000 5=60000" << "1=61000 2=62000 3=62000"
            << "Rossi Ada 32000";
    }
    void correctionAndItsUndo()
    {
        QFETCH(QString, correction);
        QFETCH(QString, laps12);
        QFETCH(QString, laps34);
        QFETCH(QString, record);
        const QString before12 = Laps(12), before34 = Laps(34), recordBefore = Record();
        QCOMPARE(before12, QString("1=60000 2=120000 3=60000 4=60000"));
        QCOMPARE(before34, QString("1=61000 2=30000 3=32000 4=62000"));
        const QStringList passings = PassingRows();
        QVERIFY(net->SetListening(true));
        FeedClient scoreboard(net->ListeningPort());
        QCOMPARE(scoreboard.Take(2).value(1), FeedGreeting());
        QSignalSpy told(&station->corrections(), &LapCorrections::lapsCorrected);

        Correct(correction);
        QCOMPARE(told.size(), 1);
        QCOMPARE(Laps(12), laps12);
        QCOMPARE(Laps(34), laps34);
        QCOMPARE(Record(), record);
        QCOMPARE(PassingRows(), passings); // no passing rewritten, none deleted
        const QByteArray fed = scoreboard.Take(1).value(0);
        QVERIFY2(fed.startsWith("<RECORD_FREE>") && fed.contains(record.section(' ', 0, 1).toUtf8()), fed.constData());
        const QList<LapCorrection> list = station->corrections().List();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].station, station->corrections().StationName());
        QCOMPARE(list[0].made, fixture->now);
        QVERIFY(list[0].InForce());

        station->corrections().Undo(list[0].key);
        QVERIFY(db->journal.WaitWritten());
        QCOMPARE(told.size(), 2);
        QCOMPARE(Laps(12), before12);
        QCOMPARE(Laps(34), before34);
        QCOMPARE(Record(), recordBefore);
        QCOMPARE(PassingRows(), passings);
        QCOMPARE(db->laps.LapTableCount(), int(passings.size())); // the crossing put in is gone
        QVERIFY2(scoreboard.Take(1).value(0).startsWith("<RECORD_FREE>"), "the undo's records reach the feed");
        const LapCorrection undone = station->corrections().List().value(0);
        QVERIFY(!undone.InForce());
        QCOMPARE(undone.undoneBy, station->corrections().StationName());
    }

    // The next passing is timed from the last crossing as corrected, and
    // numbered after the corrected laps.
    void lapUnderWayFollows_data()
    {
        QTest::addColumn<QString>("correction");
        QTest::addColumn<QString>("laps12");
        QTest::newRow("last lap split") << "split 12/4" << "1=60000 2=120000 3=60000 4=30000 5=30000 6=60000";
        QTest::newRow("last crossing merged") << "merge 12/4" << "1=60000 2=120000 3=60000 4=120000";
        QTest::newRow("last crossing moved away") << "move 12/4 34" << "1=60000 2=120000 3=60000 4=120000";
        QTest::newRow("an earlier lap split") << "split 12/2" << "1=60000 2=60000 3=60000 4=60000 5=60000 6=60000";
    }
    void lapUnderWayFollows()
    {
        QFETCH(QString, correction);
        QFETCH(QString, laps12);
        Correct(correction);
        Pass("12@370000");
        QCOMPARE(Laps(12), laps12);
    }

    // A passing timed before the store had the correction is timed on the
    // laps as they stood; the store computes them again with it, and the
    // next lap is timed from it.
    void passingWhileTheCorrectionIsOnItsWay()
    {
        station->corrections().MergeLaps(LapNo(12, 4)); // its last crossing, at 310000, was false
        fixture->now = Base.addMSecs(370000);
        station->OnPassing(PassingAt(FinishLine, 12, 370000));
        QVERIFY(db->journal.WaitWritten());
        QCOMPARE(Laps(12), QString("1=60000 2=120000 3=60000 4=120000"));
        Pass("12@430000");
        QCOMPARE(Laps(12), QString("1=60000 2=120000 3=60000 4=120000 5=60000"));
    }

    void correctionsThatNoLongerFitAreRefused_data()
    {
        QTest::addColumn<QString>("correction");
        QTest::newRow("split time beyond the lap") << "split 12/2 120000";
        QTest::newRow("move to the same transponder") << "move 12/2 12";
    }
    void correctionsThatNoLongerFitAreRefused()
    {
        QFETCH(QString, correction);
        QSignalSpy refused(&station->corrections(), &LapCorrections::correctionRefused);
        Correct(correction);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(Laps(12), QString("1=60000 2=120000 3=60000 4=60000"));
        QVERIFY(station->corrections().List().isEmpty());
    }

    // Corrections made one on another, undone out of order: each undo
    // leaves the laps as if that correction had never been made.
    void undoOutOfOrder()
    {
        Correct("split 12/2");
        Correct("merge 34/2");
        Correct("move 34/3 12"); // 34's crossing at 196000 (lap 3 now)
        QCOMPARE(Laps(34), QString("1=61000 2=62000"));
        QCOMPARE(Laps(12), QString("1=60000 2=60000 3=60000 4=6000 5=54000 6=60000"));
        const QList<LapCorrection> list = station->corrections().List(); // newest first
        station->corrections().Undo(list[2].key); // the split
        QVERIFY(db->journal.WaitWritten());
        QCOMPARE(Laps(12), QString("1=60000 2=120000 3=6000 4=54000 5=60000"));
        station->corrections().Undo(list[1].key); // the merge
        QVERIFY(db->journal.WaitWritten());
        QCOMPARE(Laps(34), QString("1=61000 2=30000 3=32000")); // its crossing at 196000 is still 12's
        station->corrections().Undo(list[0].key);
        QVERIFY(db->journal.WaitWritten());
        QCOMPARE(Laps(12), QString("1=60000 2=120000 3=60000 4=60000"));
        QCOMPARE(Laps(34), QString("1=61000 2=30000 3=32000 4=62000"));
    }

    // Where the track names karts a kart's laps go on across a swap of its
    // transponder: the double lap across the swap splits as the kart's.
    void kartLapsAcrossASwap()
    {
        db->settings.numeriKart = true;
        db->karts.Assign(5, 61, Base);
        db->karts.Assign(5, 62, Base.addMSecs(500000));
        Pass("61@400000 61@460000 62@580000 62@640000");
        const auto kartLaps = [this] {
            QStringList out;
            QList<LapRow> rows = db->laps.LapTableRows();
            std::sort(rows.begin(), rows.end(), [](const LapRow &a, const LapRow &b) { return a.nGiro < b.nGiro; });
            for (const LapRow &r : rows)
                if (r.kart == 5 && r.tempo.value_or(0) > 0)
                    out << QStringLiteral("%1=%2/%3").arg(r.nGiro).arg(*r.tempo).arg(r.transp);
            return out.join(' ');
        };
        QCOMPARE(kartLaps(), QString("1=60000/61 2=120000/62 3=60000/62"));
        LapRow across;
        for (const LapRow &r : db->laps.LapTableRows())
            if (r.kart == 5 && r.nGiro == 2)
                across = r;
        station->corrections().SplitLap(across, 40000);
        QVERIFY(db->journal.WaitWritten());
        QCOMPARE(kartLaps(), QString("1=60000/61 2=40000/61 3=80000/62 4=60000/62"));
        QCOMPARE(station->corrections().List().value(0).transp, -5);
        Pass("62@700000");
        QCOMPARE(kartLaps(), QString("1=60000/61 2=40000/61 3=80000/62 4=60000/62 5=60000/62"));
    }

    // A race's standings are computed again from its crossings as the
    // corrections leave them, and back when the correction is undone.
    void raceStandingsFollow()
    {
        StartRace();
        Pass("12@410000 34@411000 12@470000 34@472000 34@533000 12@590000 34@594000");
        const auto standings = [this] { return Standings(&RaceRow::tempo); };
        const QString before = standings();
        QCOMPARE(before, QString("34:3/61000 12:2/120000"));
        const LapRow doubleLap = LapNo(12, 7); // 12's free laps went on into the race
        QCOMPARE(doubleLap.tempo, std::optional<int32_t>(120000));
        Correct("split 12/7");
        QCOMPARE(standings(), QString("12:3/60000 34:3/61000")); // the lap back, and ahead on time
        station->corrections().Undo(station->corrections().List().value(0).key);
        QVERIFY(db->journal.WaitWritten()); // the undo; then the standings it gives
        QCOMPARE(standings(), before);
    }

    // A race run to one minute and the flag: 12's missed crossing put in
    // lies before the flag, though the others crossed after it before his
    // next crossing; he finishes at that one, his lap back.
    void splitBeforeTheFlag()
    {
        RaceSettings settings = station->raceSettings();
        settings.controls.minutes = 1;
        settings.controls.laps = 0;
        settings.controls.finish = RaceFinish::Flag;
        station->SetRaceSettings(settings);
        StartRace();
        Pass("12@401000 34@402000 12@421000 34@422000 34@442000 34@462000 12@463000");
        const auto standings = [this] { return Standings(&RaceRow::tTotale); };
        QCOMPARE(standings(), QString("34:3/62000 12:2/63000"));
        Correct("split 12/7 21000"); // the lap from 421000 to 463000
        QCOMPARE(Laps(12).section(' ', -2), QString("7=21000 8=21000"));
        QCOMPARE(standings(), QString("34:3/62000 12:3/63000"));
    }

    // A correction written twice (the spool replays what the tables may
    // have taken already) is one correction and changes the laps once.
    void writtenTwiceIsOnce()
    {
        LapCorrection c;
        c.key = "7d1e3c52-0000-4000-8000-000000000001";
        c.kind = LapCorrection::SplitLap;
        const LapRow lap = LapNo(12, 2);
        c.lapIdx = lap.idx;
        c.transp = 12;
        c.made = fixture->now;
        db->journal.StoreCorrection(c);
        db->journal.StoreCorrection(c);
        QVERIFY(db->journal.WaitWritten());
        QCOMPARE(station->corrections().List().size(), 1);
        QCOMPARE(Laps(12), QString("1=60000 2=60000 3=60000 4=60000 5=60000"));
    }

    // Runs only inside the child process of the next test: it corrects and
    // undoes, in a loop, telling each correction it knows durable.
    void childCorrector()
    {
        const QStringList folders = qEnvironmentVariable(ChildFolderVariable).split('|');
        if (folders.size() != 4)
            QSKIP("runs only as the child of killedInTheMiddleOfCorrections");
        CloseStation();
        OpenOptions options;
        options.useKeychain = false;
        db = std::move(TDataB::Open({folders[0], folders[1], folders[2], folders[3]}, options).db);
        QVERIFY(db);
        net = std::make_unique<TDataNet>(QHostAddress::LocalHost, 0);
        station = std::make_unique<StationRuntime>(*db, *net);
        for (int n = 0;; ++n) {
            // 12's first lap split, or every split in force undone; several
            // go without waiting, so the writer has them in one transaction.
            bool undone = false;
            for (const LapCorrection &c : db->corrections.Corrections())
                if (c.InForce()) {
                    station->corrections().Undo(c.key);
                    undone = true;
                }
            if (!undone || QRandomGenerator::global()->bounded(2)) {
                for (const LapRow &r : db->laps.Q_selGiri(12, std::nullopt))
                    if (r.nGiro == 1)
                        station->corrections().SplitLap(r, 1000 + (n * 37) % 50000);
            }
            if (n % 5 == 0) {
                db->journal.WaitWritten();
                fprintf(stdout, "durable %d\n", int(db->corrections.Corrections().size()));
                fflush(stdout);
            }
        }
    }

    // Killed at a random moment among its corrections, the station keeps
    // every correction it had made durable, each once, and the lap table
    // holds exactly the laps its passings and corrections give.
    void killedInTheMiddleOfCorrections()
    {
        const StoreFolders f = fixture->Folders();
        CloseStation();
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(ChildFolderVariable, QStringList{f.config, f.data, f.temp, f.program}.join('|'));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {"childCorrector"});
            QVERIFY(child.waitForStarted());
            QByteArray said;
            const int killAfter = 2 + QRandomGenerator::global()->bounded(8);
            while (said.count("durable") < killAfter && child.state() == QProcess::Running) {
                child.waitForReadyRead(1000);
                said += child.readAllStandardOutput();
            }
            QVERIFY2(said.count("durable") >= killAfter, said.constData());
            QTest::qWait(QRandomGenerator::global()->bounded(30));
            child.kill(); // SIGKILL: in the middle of whatever it was writing
            QVERIFY(child.waitForFinished());
            int durable = 0;
            for (const QByteArray &line : said.split('\n'))
                if (line.startsWith("durable "))
                    durable = line.mid(8).toInt();

            OpenOptions options;
            options.useKeychain = false;
            std::unique_ptr<TDataB> reopened = TDataB::Open(f, options).db;
            QVERIFY(reopened);
            const QList<LapCorrection> all = reopened->corrections.Corrections();
            QVERIFY2(all.size() >= durable, qPrintable(QStringLiteral("%1 of %2").arg(all.size()).arg(durable)));
            QSet<QString> keys;
            int inForce = 0;
            for (const LapCorrection &c : all) {
                QVERIFY2(!keys.contains(c.key), "a correction stored twice");
                keys.insert(c.key);
                inForce += c.InForce() ? 1 : 0;
            }
            // The table holds the laps computed again: nothing half done.
            const CorrectedLaps laps = reopened->corrections.LapsOf(12);
            QVERIFY(laps.changed.isEmpty() && laps.changedPutIn.isEmpty() && laps.added.isEmpty() &&
                    laps.dropped.isEmpty());
            // Each split in force put in one crossing: 4 laps and one more per split.
            QCOMPARE(reopened->laps.Q_selGiri(12, std::nullopt).size(), 4 + inForce);
            QCOMPARE(reopened->laps.LapTableCount(), 10 + inForce);
        }
    }
};

QTEST_GUILESS_MAIN(TstCorrections)
#include "tst_corrections.moc"
