// The spool on its own, and the lap journal on a station's SQLite file
// standing in for the server: passings kept in order across a reopen, and a
// replay done again after a crash stores each row once.
#include "store/StationFixture.h"

#include <QFile>
#include <QSignalSpy>

namespace {

LapRow Lap(int transp, int nGiro, int tipo = 0, QTime at = QTime(10, 0))
{
    LapRow row;
    row.transp = transp;
    row.nGiro = nGiro;
    row.tipo = int16_t(tipo);
    row.tempo = 60000 + nGiro;
    row.interm1 = 20000;
    row.data = QDateTime(QDate(2026, 12, 14), at);
    row.cognome = QStringLiteral("Rossi");
    return row;
}

PassingWrites Writes(std::optional<LapRow> row, std::optional<codec::ResumePoint> resume = std::nullopt)
{
    return {std::move(row), resume};
}

// "transp/nGiro" of the rows, in the order given.
QStringList Labels(const QList<LapRow> &rows)
{
    QStringList out;
    for (const LapRow &r : rows)
        out << QStringLiteral("%1/%2").arg(r.transp).arg(r.nGiro);
    return out;
}

// The lap table in the order it took its rows.
QStringList TableRows(TDataB &db)
{
    QList<LapRow> rows = db.laps.LapTableRows();
    std::sort(rows.begin(), rows.end(), [](const LapRow &a, const LapRow &b) { return a.idx < b.idx; });
    return Labels(rows);
}

// What a kept write says, for comparing.
QString Describe(const SpooledPassing &kept)
{
    const RaceRow &c = kept.crossing;
    const PassingWrites &w = kept.writes;
    switch (kept.kind) {
    case SpooledPassing::RaceReset:
        return QStringLiteral("reset");
    case SpooledPassing::RaceCutLap:
        return QStringLiteral("cut %1 %2").arg(c.transp).arg(c.tempo.value_or(-1));
    case SpooledPassing::RaceCrossing:
        return QStringLiteral("race %1/%2 %3 %4 %5 %6")
            .arg(c.transp)
            .arg(c.nGiro)
            .arg(c.tempo.value_or(-1))
            .arg(c.tTotale.value_or(-1))
            .arg(c.best.value_or(-1))
            .arg(c.cognome);
    case SpooledPassing::RaceStanding:
        return QStringLiteral("standing %1 k%2 %3 %4 [%5]%6")
            .arg(c.transp)
            .arg(c.kart)
            .arg(c.nGiro)
            .arg(c.tTotale.value_or(-1))
            .arg(c.penalita)
            .arg(c.squalificato ? " dsq" : "");
    case SpooledPassing::RaceLap:
        return QStringLiteral("lap %1 k%2 %3 %4").arg(c.transp).arg(c.kart).arg(c.nGiro).arg(c.tempo.value_or(-1));
    case SpooledPassing::StandingsReset:
        return QStringLiteral("standings reset");
    case SpooledPassing::RaceSeen:
        return QStringLiteral("seen %1 at %2 race %3 hits %4 %5")
            .arg(kept.seen.transp)
            .arg(kept.seen.timeMs)
            .arg(kept.seen.raceMs)
            .arg(kept.seen.hits)
            .arg(kept.seen.data.toString(Qt::ISODateWithMs));
    case SpooledPassing::PenaltyGiven:
    case SpooledPassing::PenaltyRemoved:
        return QStringLiteral("%1 %2 racer %3 kind %4 value %5 '%6'")
            .arg(kept.kind == SpooledPassing::PenaltyGiven ? "penalty" : "removed", kept.penalty.key)
            .arg(kept.penalty.racer)
            .arg(int(kept.penalty.kind))
            .arg(kept.penalty.value)
            .arg(kept.penalty.reason);
    case SpooledPassing::Passing:
        break;
    }
    return (w.row ? QStringLiteral("%1/%2/%3 %4 %5").arg(w.row->transp).arg(w.row->nGiro).arg(w.row->tipo)
                        .arg(w.row->interm1.value_or(-1)).arg(w.row->cognome)
                  : QStringLiteral("-")) +
           (w.resume ? QStringLiteral("@%1").arg(w.resume->lastPassing) : QString());
}

} // namespace

class TestSpool : public QObject {
    Q_OBJECT

private slots:
    void keptInOrderAcrossReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("spool.db");
        {
            LapSpool spool;
            QString error;
            QVERIFY2(spool.Open(path, &error), qPrintable(error));
            spool.Append(Writes(Lap(12, 1), codec::ResumePoint{5, 1, 100}));
            spool.Append(Writes(std::nullopt, codec::ResumePoint{5, 2, 101})); // a passing without rows
            spool.Append(Writes(Lap(34, 7, 0, QTime(10, 0, 1))));
            spool.AppendRaceReset();
            RaceRow crossing;
            crossing.transp = 12;
            crossing.nGiro = 9;
            crossing.tempo = 61000;
            crossing.tTotale = 300000;
            crossing.best = 59000;
            crossing.cognome = QStringLiteral("Rossi");
            spool.AppendCrossing(crossing);
            spool.AppendCutLap(12, 0, 3000);
            spool.Append(Writes(Lap(12, 2, 0, QTime(10, 1)), codec::ResumePoint{5, 1, 102}));
            spool.Append(Writes(Lap(12, 0, 1, QTime(10, 2)), codec::ResumePoint{0xF0000001u, 4, 0xFFFFFFF0u}));
        }
        LapSpool spool;
        QString error;
        QVERIFY2(spool.Open(path, &error), qPrintable(error));
        QCOMPARE(spool.Count(), 8);

        // Per decoder and point the newest, whatever the numbers.
        QStringList resume;
        for (const codec::ResumePoint &p : spool.ResumePoints())
            resume << QStringLiteral("%1@%2=%3").arg(p.decoderId).arg(p.point).arg(p.lastPassing);
        resume.sort();
        QCOMPARE(resume, QStringList({"4026531841@4=4294967280", "5@1=102", "5@2=101"}));
        QStringList totals;
        for (const LapTotal &t : spool.LapTotals())
            totals << QStringLiteral("%1:%2").arg(t.transp).arg(t.totale);
        QCOMPARE(totals, QStringList({"12:2", "34:7"}));

        // Oldest first, each as it was kept, a few at a time; race writes
        // are no laps of the lap counts above.
        QStringList order;
        for (std::vector<SpooledPassing> kept = spool.Oldest(3); !kept.empty(); kept = spool.Oldest(3)) {
            std::vector<int64_t> seqs;
            for (const SpooledPassing &k : kept) {
                order << Describe(k);
                seqs.push_back(k.seq);
            }
            spool.Remove(seqs);
        }
        QCOMPARE(order, QStringList({"12/1/0 20000 Rossi@100", "-@101", "34/7/0 20000 Rossi", "reset",
                                     "race 12/9 61000 300000 59000 Rossi", "cut 12 3000", "12/2/0 20000 Rossi@102",
                                     "12/0/1 20000 Rossi@4294967280"}));
        QCOMPARE(spool.Count(), 0);
    }

    // A row written by its key: once whatever the number of writes, on the
    // row it already has, on a new one when its row is gone.
    void keyedRows_data()
    {
        QTest::addColumn<QString>("first");  // what the table holds before: "keyed", "unkeyed", "deleted"
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("rows");       // rows of transponder 12 afterwards
        QTest::newRow("new key") << QString() << 1 << 1;
        QTest::newRow("same key again") << QString("keyed") << 3 << 1;
        QTest::newRow("row opened without key") << QString("unkeyed") << 2 << 1;
        QTest::newRow("row deleted meanwhile") << QString("deleted") << 2 << 1;
    }
    void keyedRows()
    {
        QFETCH(QString, first);
        QFETCH(int, writes);
        QFETCH(int, rows);
        StationFixture fixture;
        std::unique_ptr<TDataB> db = fixture.OpenClean();
        QVERIFY(db);
        LapRow row = Lap(12, 1);
        row.key = QStringLiteral("6f1c0a52-0000-4000-8000-000000000001");
        if (!first.isEmpty()) {
            LapRow before = row;
            if (first != QLatin1String("keyed"))
                before.key.clear();
            row.idx = db->laps.AppendLap(before);
            if (first == QLatin1String("deleted"))
                db->laps.DeleteLap(row.idx);
        }
        db->laps.AppendLap(Lap(34, 1)); // another row, never touched
        int32_t idx = 0;
        for (int i = 0; i < writes; ++i) {
            row.tempo = 61000 + i;
            idx = db->laps.StoreKeyedLap(row);
        }
        QCOMPARE(db->laps.Q_selGiri(12, std::nullopt).size(), rows);
        const LapRow stored = *db->laps.Q_findIdx(idx);
        QCOMPARE(stored.key, row.key);
        QCOMPARE(stored.tempo, std::optional<int32_t>(61000 + writes - 1));
        QCOMPARE(db->laps.Q_selGiri(34, std::nullopt).size(), 1);
    }

    // A race crossing written again (a replay done twice) leaves the
    // racer's row and lap as once.
    void crossingWrittenAgain()
    {
        StationFixture fixture;
        std::unique_ptr<TDataB> db = fixture.OpenClean();
        QVERIFY(db);
        RaceRow row;
        row.transp = 12;
        row.nGiro = 1;
        row.tempo = 61000;
        row.tTotale = 122000;
        for (int i = 0; i < 2; ++i)
            db->races.SaveCrossing(row, row.nGiro);
        row.nGiro = 2;
        row.tTotale = 183000;
        db->races.SaveCrossing(row, row.nGiro);
        const QList<RaceRow> rows = db->races.RaceRows(RaceOrder::ByLaps);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().nGiro, 2);
        QCOMPARE(rows.first().tTotale, std::optional<int32_t>(183000));
        QCOMPARE(db->races.RaceLaps(12).size(), 2);
    }

    // Every kind of race write, kept while the server is away, comes back
    // as it went in, in order: the crossing that counts for the race, a
    // penalty and its removal, the standings computed again.
    void raceWritesKept()
    {
        QTemporaryDir dir;
        LapSpool spool;
        QString error;
        QVERIFY2(spool.Open(dir.filePath("spool.db"), &error), qPrintable(error));
        std::vector<SpooledPassing> writes(7);
        writes[0].kind = SpooledPassing::RaceSeen;
        writes[0].seen = {44, 7261234, 121000, QDateTime(QDate(2026, 12, 14), QTime(10, 2, 1, 500)), 35, 140,
                          false, 0, 0};
        writes[1].kind = SpooledPassing::RaceCrossing;
        writes[1].crossing.transp = 44;
        writes[1].crossing.kart = 7;
        writes[1].crossing.nGiro = 1; // two driven, one taken away
        writes[1].crossing.tTotale = 121000;
        writes[1].crossing.penalita = QStringLiteral("-1 giro");
        writes[1].lapNo = 2;
        writes[2].kind = SpooledPassing::PenaltyGiven;
        writes[2].penalty = {QStringLiteral("4b1d"), -7, RacePenalty::LapsTaken, 1, QStringLiteral("taglio, chicane"),
                             QDateTime(QDate(2026, 12, 14), QTime(10, 3)), false};
        writes[3].kind = SpooledPassing::PenaltyRemoved;
        writes[3].penalty.key = QStringLiteral("4b1d");
        writes[4].kind = SpooledPassing::StandingsReset;
        writes[5].kind = SpooledPassing::RaceStanding;
        writes[5].crossing.transp = 33;
        writes[5].crossing.nGiro = 3;
        writes[5].crossing.tTotale = 185000;
        writes[5].crossing.squalificato = true;
        writes[5].crossing.penalita = QStringLiteral("squalificato");
        writes[6].kind = SpooledPassing::RaceLap;
        writes[6].crossing.transp = 44;
        writes[6].crossing.kart = 7;
        writes[6].crossing.nGiro = 2;
        writes[6].crossing.tempo = 60000;
        spool.Keep(writes);
        QStringList in, out;
        for (const SpooledPassing &w : writes)
            in << Describe(w);
        const std::vector<SpooledPassing> kept = spool.Oldest(100);
        for (const SpooledPassing &w : kept)
            out << Describe(w);
        QCOMPARE(out, in);
        QCOMPARE(kept[1].lapNo, 2);
        QCOMPARE(kept[0].seen, writes[0].seen);
        QCOMPARE(kept[2].penalty, writes[2].penalty);
        // None of them is a lap of the spool's own counters.
        QVERIFY(spool.LapTotals().isEmpty());
    }

    // A penalty, its removal and a kept crossing written again (a replay
    // done twice) are there once.
    void penaltyWrittenAgain()
    {
        StationFixture fixture;
        std::unique_ptr<TDataB> db = fixture.OpenClean();
        QVERIFY(db);
        const RacePenalty p{QStringLiteral("k1"), 11, RacePenalty::AddedTime, 5000, QStringLiteral("partenza"),
                            fixture.now, false};
        const RaceCrossing c{11, 65000, 60000, fixture.now, 40, 120, false, 0, 0};
        for (int i = 0; i < 2; ++i) {
            db->races.SavePenalty(p);
            db->races.SaveRaceCrossing(c);
        }
        QCOMPARE(db->races.Penalties(), QList<RacePenalty>{p});
        QCOMPARE(db->races.RaceCrossings(), QList<RaceCrossing>{c});
        for (int i = 0; i < 2; ++i)
            db->races.RemovePenalty(p.key);
        // Given again after its removal (the replay of the older write):
        // it stays removed.
        db->races.SavePenalty(p);
        QCOMPARE(db->races.Penalties().size(), 1);
        QVERIFY(db->races.Penalties().first().removed);
    }

    // The station ends after the table took kept passings and before the
    // spool lost them (the spool file as it was before the replay comes
    // back): the next replay finds their rows and adds none.
    void replayDoneAgainStoresOnce()
    {
        StationFixture fixture;
        QString spoolPath;
        QStringList expected;
        {
            std::unique_ptr<TDataB> db = fixture.OpenClean();
            QVERIFY(db);
            spoolPath = db->dbFolder + "spool-test.db";
        }
        {
            // Passings kept from before, each row with the key the journal
            // gave it.
            LapSpool earlier;
            QString error;
            QVERIFY2(earlier.Open(spoolPath, &error), qPrintable(error));
            for (int n = 1; n <= 5; ++n) {
                LapRow kept = Lap(10 + n % 2, n);
                kept.key = QStringLiteral("6f1c0a52-0000-4000-8000-00000000000%1").arg(n);
                earlier.Append(Writes(kept, codec::ResumePoint{3, 1, uint32_t(n)}));
                expected << QStringLiteral("%1/%2").arg(10 + n % 2).arg(n);
            }
        }
        QVERIFY(QFile::copy(spoolPath, spoolPath + ".before"));

        const auto replayAll = [&] {
            std::unique_ptr<TDataB> db = fixture.OpenClean();
            QVERIFY(db);
            QSignalSpy told(&db->journal, &LapJournal::rowWritten);
            QString error;
            QVERIFY2(db->journal.OpenSpool(spoolPath, &error), qPrintable(error));
            QTRY_COMPARE(db->journal.Waiting(), 0);
            QTRY_COMPARE(told.size(), expected.size());
            QList<LapRow> rows;
            for (const QList<QVariant> &signal : told)
                rows << signal.at(0).value<LapRow>();
            QCOMPARE(Labels(rows), expected);
            QCOMPARE(TableRows(*db), expected);
            QCOMPARE(db->resume.Q_resumePoints().size(), 1);
            QCOMPARE(db->resume.Q_resumePoints().first().lastPassing, 5u);
            // Once the spool is empty the table takes passings at once.
            PassingWrites next = Writes(Lap(9, 2));
            db->journal.Store(next);
            QVERIFY(!next.row->key.isEmpty());
            QVERIFY(db->journal.WaitWritten());
            QCOMPARE(told.size(), expected.size() + 1);
            const LapRow stored = told.last().at(0).value<LapRow>();
            QVERIFY(stored.idx > 0);
            QCOMPARE(stored.key, next.row->key);
            QVERIFY(db->laps.DeleteLap(stored.idx) == 1);
        };
        replayAll();
        QVERIFY(QFile::remove(spoolPath));
        QVERIFY(QFile::rename(spoolPath + ".before", spoolPath));
        replayAll();
    }
};

QTEST_GUILESS_MAIN(TestSpool)
#include "tst_spool.moc"
