// The six sheets rendered from a fixture database into PDF files and read
// back with pdftotext: the driver, his laps in the chosen order, the best lap
// flagged, "cut" and "no", pit pairs, race standings, a session's results,
// the description line;
// printed laps marked only after a real print; bad templates and printers
// refused with a message and nothing printed.

#include "print/PitPairs.h"
#include "print/ReportJobs.h"
#include "store/StationFixture.h"
#include "support/PdfText.h"

#include "ScriptedPreview.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The day that the literal "Tempi del: 14/12/2026" in the checks refers to, so the two have to
// change together.
const QDate Day(2026, 12, 14);

QDateTime At(int h, int m, int s = 0, const QDate &day = Day) { return QDateTime(day, QTime(h, m, s)); }

// A timed lap; tempo is in milliseconds, so 65432 is printed as 1:05.432. The default name makes
// it a lap of Mario Rossi, and passing two empty strings gives a driver without a name.
LapRow Lap(int32_t transp, int nGiro, int32_t tempo, const QDateTime &data, const QString &cognome = "Rossi",
           const QString &nome = "Mario")
{
    LapRow r;
    r.transp = transp;
    r.nGiro = nGiro;
    r.tempo = tempo;
    r.data = data;
    r.cognome = cognome;
    r.nome = nome;
    r.categ = "KZ2";
    return r;
}

// A pit passing: tipo 1 is a pit in and 2 a pit out. Name, lap number and lap time keep the
// defaults of LapRow.
LapRow Pit(int32_t transp, int16_t tipo, const QDateTime &data)
{
    LapRow r;
    r.transp = transp;
    r.tipo = tipo;
    r.data = data;
    return r;
}

// The laps' order on the sheet: the lap times as they appear, top to bottom.
QStringList TimesInOrder(const QString &text, const QStringList &times)
{
    // Each time is kept with the position of its first appearance. One that is not in the text is
    // left out, so a missing lap makes the result shorter than the expected list and the
    // comparison fails.
    QList<std::pair<qsizetype, QString>> found;
    for (const QString &t : times)
        if (const qsizetype at = text.indexOf(t); at >= 0)
            found.append({at, t});
    // Pairs compare by their first member, so this sorts by position in the text and not by lap
    // time.
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto &f : found)
        out << f.second;
    return out;
}

// True as well when the transponder has no laps at all, so it proves something only for
// transponders the test has given laps.
bool AllMarked(TDataB &db, int32_t transp)
{
    for (const LapRow &r : db.laps.Q_selGiri(transp, std::nullopt))
        if (!r.flStampa)
            return false;
    return true;
}

// The same sheet from the local file and from a PostgreSQL server.
void EngineRows()
{
    QTest::addColumn<StationFixture::Engine>("engine");
    QTest::newRow("sqlite") << StationFixture::Sqlite;
    QTest::newRow("postgres") << StationFixture::Postgres;
}

} // namespace

// Stands outside the anonymous namespace because the macro specialises a Qt template, which has to
// be done at global scope.
Q_DECLARE_METATYPE(StationFixture::Engine)

class TstReports : public QObject {
    Q_OBJECT

    struct Desk {
        // The order of these members matters: they are destroyed in reverse, so jobs goes before
        // the preview and the database it was built with, and the database goes before the fixture
        // that opened it.
        StationFixture fixture;
        std::unique_ptr<TDataB> db;
        ScriptedPreview preview;
        QTemporaryDir out;
        std::unique_ptr<ReportJobs> jobs;
        // Index of Rossi's first lap. Manual sheets are asked for by the index of a lap, automatic
        // ones by the transponder number, 7.
        int32_t firstIdx = 0;

        // Mario Rossi (7): four laps, a cut one, splits on one, two pit
        // stops; Luca Bianchi (8) beside him; an older day of Rossi.
        explicit Desk(StationFixture::Engine engine = StationFixture::Sqlite)
            : fixture(engine, QStringLiteral("vortak5_print"))
        {
            QString log;
            // A failure here leaves both db and jobs null, since a constructor cannot end the
            // test. Every test therefore checks d.db before it touches d.jobs.
            if (engine == StationFixture::Postgres && (!fixture.Pg().Present() || !fixture.PrepareServer(&log)))
                return;
            db = fixture.OpenClean();
            if (!db)
                return;
            // In seconds: the lap of 12000 ms below falls under 20 and is printed as "cut", while
            // the others, from 61000 ms up, keep their times.
            db->settings.tMinimo = 20;
            LapRow split = Lap(7, 1, 65432, At(10, 0));
            split.interm1 = 21456;
            firstIdx = db->laps.AppendLap(split);
            db->laps.AppendLap(Lap(7, 2, 62100, At(10, 1)));
            db->laps.AppendLap(Lap(7, 3, 12000, At(10, 2)));
            db->laps.AppendLap(Lap(7, 4, 70001, At(10, 3)));
            // The pit passings begin with an in that has no out before it, which leaves two
            // complete pairs from the five rows.
            db->laps.AppendLap(Pit(7, 1, At(10, 4)));
            db->laps.AppendLap(Pit(7, 2, At(10, 5)));
            db->laps.AppendLap(Pit(7, 1, At(10, 7, 30)));
            db->laps.AppendLap(Pit(7, 2, At(10, 9)));
            db->laps.AppendLap(Pit(7, 1, At(10, 10)));
            db->laps.AppendLap(Lap(8, 1, 61000, At(10, 0, 30), "Bianchi", "Luca"));
            // Its time, 1:39.999, occurs nowhere else, so finding it in a sheet tells whether
            // earlier days were included.
            db->laps.AppendLap(Lap(7, 1, 99999, At(9, 0, 0, Day.addDays(-1))));
            jobs = std::make_unique<ReportJobs>(*db, preview, fixture.Path("documents"));
            // With a folder set, sheets become PDF files that can be read back; an empty folder
            // sends them to the printers instead.
            jobs->SetPdfFolder(out.filePath("pdf"));
        }
        // Reads the latest PDF only, so it has to be called before the next print when both texts
        // matter.
        QString Printed() const { return PdfText(jobs->LastPdfFile()); }
    };

private slots:
    // Rossi's third lap is in none of the lists: it is printed as "cut", so its time never appears
    // on the sheet.
    void lapSheetOrders_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("dal + vecchio") << int(LapSheetChoice::Order::Oldest)
                                       << QStringList{"1:05.432", "1:02.100", "1:10.001"};
        QTest::newRow("dal + recente") << int(LapSheetChoice::Order::Newest)
                                       << QStringList{"1:10.001", "1:02.100", "1:05.432"};
        QTest::newRow("giro migliore") << int(LapSheetChoice::Order::Best)
                                       << QStringList{"1:02.100", "1:05.432", "1:10.001"};
    }
    void lapSheetOrders()
    {
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        Desk d;
        QVERIFY(d.db);
        ReportJobs::LapSheetRequest r;
        // Taken as a transponder number because the request is automatic.
        r.key = 7;
        r.automatic = true;
        r.choice.order = LapSheetChoice::Order(order);
        const JobOutcome out = d.jobs->PrintLapSheet(r, nullptr);
        QCOMPARE(out.status, JobOutcome::Printed);
        QVERIFY(d.jobs->LastPdfFile().endsWith("Rgiricont-1.pdf")); // automatic: the thermal roll
        // The search starts at the table heading so that a time printed higher up cannot upset the
        // order. 1:39.999 is looked for too: were the older day printed, the result would have
        // four entries and not three.
        const QString text = d.Printed();
        // The newest day only, in the table under the heading "Tempo".
        QCOMPARE(TimesInOrder(text.mid(text.indexOf("Tempo")), expected + QStringList{"1:39.999"}), expected);
        QVERIFY2(text.contains("Rossi Mario"), qPrintable(text));
        QVERIFY(text.contains("Tempi del: 14/12/2026"));
        QVERIFY(!text.contains("Bianchi"));
    }

    void lapSheetColumns_data() { EngineRows(); }
    void lapSheetColumns()
    {
        QFETCH(StationFixture::Engine, engine);
        if (engine == StationFixture::Postgres)
            REQUIRE_PG(PgServer());
        // Without a server this Desk would have no database, hence the requirement stated before
        // it is built.
        Desk d(engine);
        QVERIFY(d.db);
        ReportJobs::LapSheetRequest r;
        r.key = 7;
        r.automatic = true;
        r.choice.onlyUnprinted = false;
        QCOMPARE(d.jobs->PrintLapSheet(r, nullptr).status, JobOutcome::Printed);
        const QString text = d.Printed();
        // Best lap flagged (the row marked *), the cut lap, the split.
        QVERIFY2(LinesWith(text, "1:02.100 *").size() == 1, qPrintable(text));
        // Joining the lines avoids indexing a list that may be empty: with no such line the check
        // fails on an empty string and does not crash.
        QVERIFY2(LinesWith(text, "1:05.432").join("").contains("21.456"), qPrintable(text));
        QCOMPARE(LinesWith(text, "cut").size(), 1);
        // Indexing is possible because the QCOMPARE above has already returned from the test
        // unless there is exactly one line.
        QVERIFY(LinesWith(text, "cut")[0].startsWith("3 10:02:00"));
        // Pit pairs: out 10:05 -> in 10:07:30 (2:30), out 10:09 -> in 10:10
        // (1:00, 3:30 in all); the first pit in belongs to no pair.
        QVERIFY2(text.contains(QRegularExpression("10:05:00\\s+10:07:30\\s+00:02:30\\s+00:02:30")), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression("10:09:00\\s+10:10:00\\s+00:01:00\\s+00:03:30")));
    }

    void disabledTransponderPrintsNo()
    {
        Desk d;
        QVERIFY(d.db);
        // A transponder on the blacklist keeps its rows on the sheet, but "no" stands where the
        // times would be, even for the lap that would otherwise read "cut".
        d.db->drivers.AddToBlacklist(7);
        ReportJobs::LapSheetRequest r;
        r.key = d.firstIdx; // manual: every day of the transponder
        r.continuousForm = false;
        QCOMPARE(d.jobs->PrintLapSheet(r, nullptr).status, JobOutcome::Printed);
        QVERIFY(d.jobs->LastPdfFile().endsWith("Rgiri-1.pdf"));
        const QString text = d.Printed();
        QVERIFY(!text.contains("1:02.100"));
        // The date line belongs to sheets of a single day; this one spans two. The five laps
        // counted below are four of Day and one of the day before, the pit passings not included.
        QVERIFY(!text.contains("Tempi del"));
        // Every lap's time columns, of both days: five laps.
        QVERIFY2(text.count(QRegularExpression("\\d\\d:\\d\\d:\\d\\d\\s+no\\b")) == 5, qPrintable(text));
    }

    // Marked only once on paper: a preview closed without printing marks
    // nothing, and "solo Non stampati" then leaves the printed laps out.
    void printedLapsMarkedOnlyAfterPrinting_data() { EngineRows(); }
    void printedLapsMarkedOnlyAfterPrinting()
    {
        QFETCH(StationFixture::Engine, engine);
        if (engine == StationFixture::Postgres)
            REQUIRE_PG(PgServer());
        Desk d(engine);
        QVERIFY(d.db);
        ReportJobs::LapSheetRequest r;
        r.key = d.firstIdx;
        // The scripted preview starts out set to close without printing, so this first round ends
        // as Previewed.
        r.output.preview = true;
        QCOMPARE(d.jobs->PrintLapSheet(r, nullptr).status, JobOutcome::Previewed);
        QCOMPARE(d.preview.shown, 1);
        QVERIFY(!AllMarked(*d.db, 7));
        QVERIFY(d.jobs->LastPdfFile().isEmpty());

        // The same request is used again. It still finds every lap because the closed preview
        // marked none.
        d.preview.printFromPreview = true;
        QCOMPARE(d.jobs->PrintLapSheet(r, nullptr).status, JobOutcome::Printed);
        QVERIFY(AllMarked(*d.db, 7));
        // Marking is confined to the transponder on the sheet; Bianchi's lap stays unprinted.
        QVERIFY(!AllMarked(*d.db, 8));
        QVERIFY(d.Printed().contains("1:39.999")); // the older day was on it too

        // Every lap of 7 is now marked and the request still has its default choice of unprinted
        // laps, so nothing is left for it.
        r.output.preview = false;
        const JobOutcome again = d.jobs->PrintLapSheet(r, nullptr);
        QCOMPARE(again.status, JobOutcome::NothingToPrint);
        QCOMPARE(again.message, QString("Non ci sono giri da stampare!"));
        // A scan of a driver with nothing new prints nothing and says nothing.
        r.key = 7;
        r.automatic = true;
        const JobOutcome scanned = d.jobs->PrintLapSheet(r, nullptr);
        QCOMPARE(scanned.status, JobOutcome::NothingToPrint);
        QVERIFY(scanned.message.isEmpty());
    }

    void namelessDriverAsked()
    {
        Desk d;
        QVERIFY(d.db);
        // Both names empty is what makes the job call askName.
        const int32_t idx = d.db->laps.AppendLap(Lap(9, 1, 63000, At(11, 0), "", ""));
        ReportJobs::LapSheetRequest r;
        r.key = idx;
        int asked = 0;
        // No value stands for the operator giving up, which cancels the job before any PDF is
        // made. The second call answers with a name, and the sheet is printed with it.
        r.askName = [&asked]() -> std::optional<QString> {
            ++asked;
            return asked == 1 ? std::nullopt : std::optional<QString>(" Verdi Anna ");
        };
        QCOMPARE(d.jobs->PrintLapSheet(r, nullptr).status, JobOutcome::Cancelled);
        QVERIFY(d.jobs->LastPdfFile().isEmpty());
        QCOMPARE(d.jobs->PrintLapSheet(r, nullptr).status, JobOutcome::Printed);
        QCOMPARE(asked, 2);
        QVERIFY(d.Printed().contains("Verdi Anna"));
        // A driver with a name is not asked for one.
        r.key = d.firstIdx;
        // These laps belong to another transponder, so the print before has not marked them and
        // there is still something to print.
        QCOMPARE(d.jobs->PrintLapSheet(r, nullptr).status, JobOutcome::Printed);
        QCOMPARE(asked, 2);
    }

    void pitPairs_data()
    {
        QTest::addColumn<QString>("sequence"); // i = pit in, o = pit out, one a minute
        QTest::addColumn<QStringList>("pairs"); // out-in partial total, in minutes; - for none
        // The in at minute 0 is dropped; out 1 to in 2 gives 1 minute, out 3 to in 4 another, and
        // the total runs on to 2.
        QTest::newRow("in out in out in") << "ioioi" << QStringList{"1-2 1 1", "3-4 1 2"};
        // The last out has no in after it: it still gets a pair, with no partial time and the
        // total unchanged at 1.
        QTest::newRow("trailing pit out") << "oio" << QStringList{"0-1 1 1", "2-- - 1"};
        QTest::newRow("none") << "" << QStringList{};
        QTest::newRow("only a pit in") << "i" << QStringList{};
        QTest::newRow("in with no out before it") << "oiio" << QStringList{"0-1 1 1", "3-2 - 1"};
    }
    void pitPairs()
    {
        QFETCH(QString, sequence);
        QFETCH(QStringList, pairs);
        const QDateTime zero = At(10, 0);
        QList<PitPassing> passings;
        // The index of the letter is its minute, so the numbers in the expected pairs are
        // positions in the sequence.
        for (int i = 0; i < sequence.size(); ++i)
            passings.append({int16_t(sequence[i] == 'i' ? 1 : 2), zero.addSecs(60 * i)});
        const auto minute = [&zero](const std::optional<QDateTime> &t) {
            return t ? QString::number(zero.secsTo(*t) / 60) : QString("-");
        };
        QStringList got;
        // The three strings fill %1 to %3 in one call, which leaves %4 for the total. Dividing by
        // 60000 turns milliseconds into whole minutes.
        for (const PitPair &p : PairPitPassings(passings))
            got << QString("%1-%2 %3 %4")
                       .arg(minute(p.pitOut), minute(p.pitIn),
                            p.partialMs ? QString::number(*p.partialMs / 60000) : QString("-"))
                       .arg(p.totalMs / 60000);
        QCOMPARE(got, pairs);
    }

    void raceResults()
    {
        Desk d;
        QVERIFY(d.db);
        const auto racer = [&d](int32_t transp, const QString &cognome, int laps, int32_t total, int32_t best) {
            RaceRow r;
            r.transp = transp;
            r.cognome = cognome;
            r.nome = "X";
            r.nGiro = laps;
            r.tTotale = total;
            r.best = best;
            r.tempo = best;
            d.db->races.SaveRaceRow(r);
            for (int n = 1; n <= laps; ++n)
                d.db->races.AppendRaceLap({transp, n, best + n});
        };
        racer(21, "Terzo", 2, 130000, 64000);
        racer(22, "Primo", 3, 190000, 62000);
        racer(23, "Secondo", 3, 191500, 62500);
        QCOMPARE(d.jobs->PrintRace({}, nullptr).status, JobOutcome::Printed);
        const QString text = d.Printed();
        const QStringList standings = LinesWith(text, " X ");
        QVERIFY2(standings.size() >= 3, qPrintable(text));
        QVERIFY(standings[0].startsWith("1 22 Primo X"));
        QVERIFY(standings[1].startsWith("2 23 Secondo X"));
        QVERIFY2(standings[1].contains("+01.500"), qPrintable(text));
        QVERIFY(standings[2].startsWith("3 21 Terzo X"));
        QVERIFY(standings[2].contains("+1 giro"));
        QVERIFY(text.contains("1:02.003")); // Primo's third lap
    }

    // A session of the day's schedule as it was kept: its name and kind,
    // the karts in order with laps, best lap and the gap to the first
    // (a race's by laps and time), from either engine.
    void sessionResults_data()
    {
        QTest::addColumn<StationFixture::Engine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("lines");
        for (const auto &[name, engine] : {std::pair{"sqlite", StationFixture::Sqlite}, {"postgres", StationFixture::Postgres}}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, qualifying").arg(name)))
                << engine << int(SessionKind::Qualifying)
                << QStringList{"1 34 Primo X KZ2 5 1:00.250", "2 12 Secondo X KZ2 4 1:01.000 +00.750", "3 56 Terzo X"};
            QTest::newRow(qPrintable(QStringLiteral("%1, race").arg(name)))
                << engine << int(SessionKind::Race)
                << QStringList{"1 34 Primo X KZ2 5 1:00.250 5:03.000", "2 12 Secondo X KZ2 4 1:01.000 4:10.000 +1 giro",
                               "3 56 Terzo X"};
        }
    }
    void sessionResults()
    {
        QFETCH(StationFixture::Engine, engine);
        QFETCH(int, kind);
        QFETCH(QStringList, lines);
        Desk d(engine);
        if (engine == StationFixture::Postgres)
            REQUIRE_PG(d.fixture.Pg());
        QVERIFY(d.db);
        ScheduledSession s;
        s.name = "Manche 2";
        s.kind = SessionKind(kind);
        s.state = SessionState::Done;
        s.started = At(11, 0);
        s.ended = At(11, 10);
        QList<ScheduledSession> day{s};
        d.db->schedule.SaveSchedule(day);
        // Only a race keeps a total time.
        const auto line = [kind](int pos, int32_t transp, const QString &cognome, int laps, std::optional<int32_t> best,
                                 std::optional<int32_t> total) {
            SessionResult r;
            r.pos = pos;
            r.transp = transp;
            r.nome = "X";
            r.cognome = cognome;
            r.categ = laps ? "KZ2" : "";
            r.laps = laps;
            r.best = best;
            r.bestAt = At(11, 5);
            r.total = kind == int(SessionKind::Race) ? total : std::nullopt;
            return r;
        };
        d.db->schedule.SaveResults(day[0].idx, {line(1, 34, "Primo", 5, 60250, 303000),
                                                line(2, 12, "Secondo", 4, 61000, 250000),
                                                line(3, 56, "Terzo", 0, std::nullopt, std::nullopt)});
        QCOMPARE(d.jobs->PrintSession(day[0].idx, {}, nullptr).status, JobOutcome::Printed);
        const QString text = d.Printed();
        QVERIFY2(text.contains("Manche 2"), qPrintable(text));
        // (pdftotext reads the "fi" of Qualifica as one ligature)
        QVERIFY2(text.contains(kind == int(SessionKind::Race) ? "Manche 2 Gara" : "Manche 2 Quali"), qPrintable(text));
        QVERIFY(text.contains("14/12/2026 11:00:00"));
        const QStringList printed = LinesWith(text, " X");
        QCOMPARE(printed.size(), lines.size());
        for (int k = 0; k < lines.size(); ++k)
            QVERIFY2(printed[k].startsWith(lines[k]), qPrintable(printed[k]));
        // A session the schedule does not have prints nothing.
        QCOMPARE(d.jobs->PrintSession(day[0].idx + 100, {}, nullptr).status, JobOutcome::NothingToPrint);
    }

    // Kart 7 changed transponder (12, then 34) during the session and the
    // race: every sheet has it as one kart, under its number, with all its
    // laps; transponder 21 no kart carried prints as always. Where the track
    // names no karts the sheets have no kart column.
    void kartsOnTheSheets_data()
    {
        QTest::addColumn<bool>("kartsNamed");
        QTest::newRow("karts named") << true;
        QTest::newRow("no karts") << false;
    }
    void kartsOnTheSheets()
    {
        QFETCH(bool, kartsNamed);
        Desk d;
        QVERIFY(d.db);
        d.db->settings.numeriKart = kartsNamed;
        // Laps are timed as the kart's only where the track names karts.
        const int32_t kartNo = kartsNamed ? 7 : 0;
        const auto kartLap = [&d, kartNo](int32_t transp, int nGiro, int32_t tempo, const QDateTime &at) {
            LapRow r = Lap(transp, nGiro, tempo, at, "Volante", "Ugo");
            r.kart = kartNo;
            return d.db->laps.AppendLap(r);
        };
        kartLap(12, 1, 63000, At(11, 0));
        const int32_t firstOf34 = kartLap(34, 2, 61700, At(11, 1));
        kartLap(34, 3, 64000, At(11, 2));
        d.db->laps.AppendLap(Lap(21, 1, 61800, At(11, 0, 30), "Solo", "Tino"));

        RaceRow kart;
        kart.transp = 34;
        kart.kart = kartNo;
        kart.cognome = "Volante";
        kart.nome = "Ugo";
        kart.nGiro = 3;
        kart.tTotale = 188700;
        kart.best = 61700;
        d.db->races.SaveRaceRow(kart);
        for (const RaceLapRow &l : {RaceLapRow{12, 1, 63000, kartNo}, RaceLapRow{34, 2, 61700, kartNo},
                                  RaceLapRow{34, 3, 64000, kartNo}})
            d.db->races.AppendRaceLap(l);
        RaceRow alone;
        alone.transp = 21;
        alone.cognome = "Solo";
        alone.nome = "Tino";
        alone.nGiro = 2;
        alone.tTotale = 130000;
        d.db->races.SaveRaceRow(alone);
        d.db->races.AppendRaceLap({21, 1, 65000});
        d.db->races.AppendRaceLap({21, 2, 65000});

        QCOMPARE(d.jobs->PrintRace({}, nullptr).status, JobOutcome::Printed);
        QString text = d.Printed();
        const QStringList standings = LinesWith(text, "Volante Ugo");
        QVERIFY2(!standings.isEmpty(), qPrintable(text));
        QCOMPARE(standings[0].startsWith("1 7 34 Volante Ugo"), kartsNamed);
        // The kart's laps on both transponders.
        QCOMPARE(text.contains("1: 1:03.000"), kartsNamed);
        QVERIFY2(text.contains("2: 1:01.700") && text.contains("3: 1:04.000"), qPrintable(text));
        QVERIFY(LinesWith(text, "Solo Tino").value(0).startsWith("2 21 Solo"));
        QCOMPARE(text.contains("Kart"), kartsNamed);

        // The best laps: one line for the kart, its best on either transponder.
        QCOMPARE(d.jobs->PrintBest(Day, {}, nullptr).status, JobOutcome::Printed);
        text = d.Printed();
        QCOMPARE(LinesWith(text, "Volante Ugo").size(), kartsNamed ? 1 : 2);
        QVERIFY2(LinesWith(text, "Volante Ugo").value(0).contains(kartsNamed ? "7 34 1:01.700" : "34 1:01.700"),
                 qPrintable(text));

        // The kart's lap sheet, from a lap of its new transponder: every lap
        // of the kart, and its laps only are marked printed.
        ReportJobs::LapSheetRequest r;
        r.key = firstOf34;
        r.choice.onlyUnprinted = false;
        QCOMPARE(d.jobs->PrintLapSheet(r, nullptr).status, JobOutcome::Printed);
        text = d.Printed();
        QCOMPARE(text.contains("1:03.000"), kartsNamed);
        QVERIFY(text.contains("1:01.700") && text.contains("1:04.000"));
        QCOMPARE(AllMarked(*d.db, 12), kartsNamed);
        QVERIFY(AllMarked(*d.db, 34));
        QVERIFY(!AllMarked(*d.db, 21));
    }

    void bestLapsAndToday()
    {
        Desk d;
        QVERIFY(d.db);
        d.db->drivers.AddToBlacklist(8);
        QCOMPARE(d.jobs->PrintBest(Day, {}, nullptr).status, JobOutcome::Printed);
        QString text = d.Printed();
        const QStringList rossi = LinesWith(text, "Rossi Mario");
        QCOMPARE(rossi.size(), 1);
        QVERIFY2(rossi[0].contains("1:02.100"), qPrintable(text));
        // value(0) gives an empty string when no line matches, so a missing driver fails the check
        // without an index out of range.
        QVERIFY(LinesWith(text, "Bianchi Luca").value(0).contains(" no "));
        QVERIFY(text.contains("Tempi del: 14/12/2026"));

        QCOMPARE(d.jobs->PrintToday({}, nullptr).status, JobOutcome::Printed);
        text = d.Printed();
        // Four laps since 10:00, the best not the cut one.
        QVERIFY2(LinesWith(text, "Rossi").value(0).contains("10:00:00 4 1:02.100"), qPrintable(text));
        QVERIFY(LinesWith(text, "Bianchi").value(0).contains("10:00:30 1"));
        // The older day's driver line does not come twice.
        QCOMPARE(LinesWith(text, "Rossi").size(), 1);

        // Moves the fixture's clock to noon of the next day, on which nobody has driven.
        d.fixture.now = At(12, 0).addDays(1);
        const JobOutcome none = d.jobs->PrintToday({}, nullptr);
        QCOMPARE(none.status, JobOutcome::NothingToPrint);
        QCOMPARE(none.message, QString("Non ci sono concorrenti da stampare!"));
    }

    // A driver named during the day: his laps from before the name print
    // under it, one line on the day's sheet and his name on the best laps.
    void driverNamedDuringTheDay()
    {
        Desk d;
        QVERIFY(d.db);
        d.db->laps.AppendLap(Lap(41, 1, 60500, At(11, 0), "", ""));
        d.db->drivers.SaveDriverName(41, "Verdi", "Anna");
        d.db->laps.AppendLap(Lap(41, 2, 63000, At(11, 1), "Verdi", "Anna"));

        QCOMPARE(d.jobs->PrintBest(Day, {}, nullptr).status, JobOutcome::Printed);
        QString text = d.Printed();
        QVERIFY2(LinesWith(text, "1:00.500").value(0).contains("Verdi Anna"), qPrintable(text));

        QCOMPARE(d.jobs->PrintToday({}, nullptr).status, JobOutcome::Printed);
        text = d.Printed();
        QCOMPARE(LinesWith(text, "Verdi").size(), 1);
        QVERIFY2(LinesWith(text, "Verdi").value(0).contains("11:00:00 2"), qPrintable(text));
    }

    // Text from the database is text, never markup.
    void namesEscaped()
    {
        Desk d;
        QVERIFY(d.db);
        const QString evil = "<b>Bo</b> & <script>x()</script>";
        const int32_t idx = d.db->laps.AppendLap(Lap(31, 1, 64000, At(11, 0), evil, ""));
        ReportJobs::LapSheetRequest r;
        r.key = idx;
        QCOMPARE(d.jobs->PrintLapSheet(r, nullptr).status, JobOutcome::Printed);
        // The first 20 characters end just after the opening script tag, so they take in the bold
        // tags and the ampersand. Read as markup, the tags would be missing from the text.
        QVERIFY2(d.Printed().contains(evil.left(20)), qPrintable(d.Printed()));
    }

    void badTemplatesAndPrinters_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("message");
        QTest::newRow("unclosed section") << "{{#gara}}{{transp}}" << "" << "Errore nel modello";
        QTest::newRow("unknown field") << "{{#gara}}{{trasnp}}{{/gara}}" << ""
                                       << "Campo sconosciuto nel modello (riga 1): trasnp";
        // The line break puts the bad name on the second line, which checks the line number in the
        // message.
        QTest::newRow("unknown data set") << "<p>\n{{#garaa}}{{/garaa}}" << ""
                                          << "Campo sconosciuto nel modello (riga 2): garaa";
        QTest::newRow("unescaped field") << "{{{titolo}}}" << "" << "senza protezione HTML";
        QTest::newRow("partial") << "{{> other}}" << "" << "Tag non ammesso";
        QTest::newRow("missing printer") << "{{titolo}}" << "No Such Printer"
                                         << "Stampante non trovata: No Such Printer";
    }
    void badTemplatesAndPrinters()
    {
        QFETCH(QString, templateText);
        QFETCH(QString, printer);
        QFETCH(QString, message);
        Desk d;
        QVERIFY(d.db);
        QTemporaryDir folder;
        QFile file(folder.filePath("Rgara.html"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(templateText.toUtf8());
        // Closing writes the buffered text to disk before the job reads the template.
        file.close();
        d.jobs->SetTemplateFolder(folder.path());
        d.db->settings.stampanteGara = printer;
        if (!printer.isEmpty())
            d.jobs->SetPdfFolder({}); // to the printers
        const JobOutcome out = d.jobs->PrintRace({}, nullptr);
        QCOMPARE(out.status, JobOutcome::Failed);
        QVERIFY2(out.message.startsWith("Errore nella stampa della gara!\n"), qPrintable(out.message));
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        QVERIFY(d.jobs->LastPdfFile().isEmpty());
        // No half-made sheet may be left behind. A folder that was never created lists as empty
        // too, so both cases pass.
        QVERIFY(QDir(d.out.filePath("pdf")).entryList(QDir::Files).isEmpty());
    }

    // Without the printer the preview still opens, to save the sheet as PDF.
    void previewWithoutPrinter()
    {
        Desk d;
        QVERIFY(d.db);
        d.jobs->SetPdfFolder({});
        d.db->settings.stampanteGara = "No Such Printer";
        // The same missing printer makes a direct print fail; with the preview asked for, the job
        // reaches it and ends as Previewed because the script closes it.
        QCOMPARE(d.jobs->PrintRace({true, {}}, nullptr).status, JobOutcome::Previewed);
        QCOMPARE(d.preview.shown, 1);
    }

    // A template in the folder replaces the built-in one; names are matched
    // whatever their letter case.
    void templateFromTheFolder()
    {
        Desk d;
        QVERIFY(d.db);
        QDir().mkpath(d.fixture.Path("documents/Dralvine/VortakFREE"));
        QFile file(d.fixture.Path("documents/Dralvine/VortakFREE/Rgiricont.html"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<p>OWN {{NOME.Transp}} {{#GIRI}}[{{TGiro}}]{{/GIRI}} {{Descrizione}}</p>");
        file.close();
        // With no folder set by hand, the templates are looked for under the documents folder
        // given to ReportJobs.
        QCOMPARE(d.jobs->TemplateFolder(), d.fixture.Path("documents") + "/Dralvine/VortakFREE/");
        ReportJobs::LapSheetRequest r;
        r.key = 7;
        r.automatic = true;
        QCOMPARE(d.jobs->PrintLapSheet(r, nullptr).status, JobOutcome::Printed);
        // The white space of the PDF text is collapsed first, so the layout does not matter. The
        // laps come oldest first, the default order, with "cut" in place of the third time.
        QCOMPARE(d.Printed().simplified(),
                 QString("OWN 7 [1:05.432][1:02.100][cut][1:10.001] Tempi del: 14/12/2026"));
    }

    void templateFolderRule()
    {
        Desk d;
        QVERIFY(d.db);
        d.db->settings.pathStampe = "/srv/stampe";
        // An empty folder means none chosen by hand, so pathStampe decides. It has no slash at its
        // end, and the path still gets one.
        d.jobs->SetTemplateFolder({});
        QCOMPARE(d.jobs->TemplatePath(ReportKind::Gara), QString("/srv/stampe/Rgara.html"));
        // A folder set by hand wins over pathStampe, and its final slash is not doubled.
        d.jobs->SetTemplateFolder("/tmp/mine/");
        QCOMPARE(d.jobs->TemplatePath(ReportKind::Oggi), QString("/tmp/mine/Roggi.html"));
        // Missing there: the built-in template.
        QVERIFY(d.jobs->TemplateText(ReportKind::Migliori).contains("{{#migliori}}"));
    }
};

// Not the guiless main: drawing text on a QPrinter needs a GUI application object.
QTEST_MAIN(TstReports)
#include "tst_reports.moc"
