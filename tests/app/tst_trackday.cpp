// A day of the track run from its schedule, through the real window
// offscreen and a simulated P3 decoder on loopback: the operator types the
// day in on the schedule page (a practice, a qualifying, a race on the
// qualifying's grid with its two fastest swapped), starts the practice, and
// the qualifying and the race start by themselves after their pause. Each
// session is checked where it lands: its kept results and their printed
// sheet, the drivers' sheets printed at its end, the race's grid, the big
// board in headless Chromium at both TV sizes naming the session under way,
// and what the announcer says, in order.
//
// With KESTRINO_GUIDE_PICTURES set to a folder, the day leaves there the
// schedule page, the board at both sizes in each session, and the sheets.

#include "AppStation.h"
#include "WindowClicks.h"
#include "app/SchedulePage.h"
#include "app/Stampa.h"
#include "support/P3SimulatorProcess.h"
#include "support/PdfText.h"
#include "voice/Announcer.h"
#include "web/HeadlessChromium.h"
#include "web/WebServer.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QCheckBox>

#include <memory>

namespace {

constexpr int Karts = 4;
constexpr int FirstKart = 1001; // the simulator numbers its karts from here
constexpr int PageProgramma = LapPages::PageGara + 1;

QString PicturesFolder() { return qEnvironmentVariable("KESTRINO_GUIDE_PICTURES"); }

void KeepFile(const QString &file, const QString &name)
{
    if (PicturesFolder().isEmpty())
        return;
    QDir().mkpath(PicturesFolder());
    const QString to = QDir(PicturesFolder()).filePath(name);
    QFile::remove(to);
    QFile::copy(file, to);
}

// One session typed in on the page and added after the chosen one.
void AddSession(SchedulePage *page, const QString &name, SessionKind kind, int laps, bool startsItself,
                const QString &gridFrom = {}, int reversed = 0)
{
    page->EDI_nome->setText(name);
    page->CBX_tipo->setCurrentIndex(page->CBX_tipo->findData(int(kind)));
    page->EDI_minuti->setValue(0);
    page->EDI_giri->setValue(laps);
    page->EDI_partecipanti->clear();
    page->CHB_avvioAuto->setChecked(startsItself);
    page->EDI_pausa->setValue(2);
    if (!gridFrom.isEmpty())
        page->CBX_griglia->setCurrentIndex(page->CBX_griglia->findText(gridFrom));
    page->EDI_inverti->setValue(reversed);
    QTest::mouseClick(page->BUT_aggiungi, Qt::LeftButton);
}

QList<int32_t> Numbers(const QList<SessionResult> &results)
{
    QList<int32_t> out;
    for (const SessionResult &r : results)
        out << r.Number();
    return out;
}

// The big board on a TV of one size.
struct Board {
    Board(const QString &profile, int w, int h) : browser(profile), width(w), height(h) {}
    HeadlessChromium browser;
    int width, height;
    QString Size() const { return QStringLiteral("%1x%2").arg(width).arg(height); }
    void Keep(const QString &what)
    {
        if (PicturesFolder().isEmpty())
            return;
        QFile f(QDir(PicturesFolder()).filePath(QStringLiteral("board-%1-%2.png").arg(Size(), what)));
        if (f.open(QIODevice::WriteOnly))
            f.write(browser.Screenshot());
    }
};

} // namespace

class TstTrackDay : public QObject {
    Q_OBJECT
    QTemporaryDir scratch;

    // The board names the session under way and ranks its karts, the
    // first as the station has him.
    static void ExpectBoardFollows(Board &board, const QString &title, const QString &kind, const ScheduleRunner &runner)
    {
        QVERIFY2(board.browser.AwaitTrue(QStringLiteral("document.getElementById('title').textContent === '%1'"
                                                        " && document.body.dataset.session === '%2'"
                                                        " && document.body.dataset.view === 'live'")
                                             .arg(title, kind)),
                 qPrintable(board.Size() + " " + title + ": " +
                            board.browser.Evaluate("document.getElementById('title').textContent + ' ' + "
                                                   "document.body.dataset.session + ' ' + document.body.dataset.view")
                                .toString()));
        // Every kart on it once each has a lap, the leader the station's
        // (who may change as the laps come).
        QVERIFY2(board.browser.AwaitTrue(QStringLiteral("document.querySelectorAll('#standings tbody tr').length === %1").arg(Karts)),
                 qPrintable(board.Size() + " " + title + ": not every kart"));
        const char *first = "document.querySelector('#standings tbody tr')"
                            " ? document.querySelector('#standings tbody tr').dataset.transponder : ''";
        QVERIFY2(QTest::qWaitFor([&] {
                     return board.browser.Evaluate(first).toString() ==
                            QString::number(runner.Current().standings.value(0).Number());
                 }, 20000),
                 qPrintable(board.Size() + " " + title + ": leader " + board.browser.Evaluate(first).toString()));
        // Nothing cut off nor scrolling on the TV.
        QVERIFY2(board.browser.Evaluate("document.documentElement.scrollHeight <= innerHeight"
                                        " && document.documentElement.scrollWidth <= innerWidth")
                     .toBool(),
                 qPrintable(board.Size() + " " + title + " scrolls"));
    }

    // Every board follows the practice or qualifying under way; each
    // kept as it is then.
    static bool BoardsFollow(const std::vector<std::unique_ptr<Board>> &boards, const QString &title,
                             const QString &kind, const ScheduleRunner &runner, const QString &picture)
    {
        for (const auto &b : boards) {
            ExpectBoardFollows(*b, title, kind, runner);
            if (QTest::currentTestFailed())
                return false;
            b->Keep(picture);
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        if (HeadlessChromium::Program().isEmpty())
            QSKIP("chromium is not installed (scripts/install-deps.sh)");
        QVERIFY(scratch.isValid());
        QApplication::setApplicationDisplayName(QStringLiteral("Vortak Kestrino"));
    }

    void aDayOfSessions()
    {
        P3SimulatorProcess sim({"--karts", QString::number(Karts), "--lap-ms", "2500", "--wait-start"});
        QVERIFY(sim.tcpPort);
        Station s({{1, sim.Address()}}, [](SettingsStore &st) {
            st.WriteInt("tipoTransp", 4);
            st.WriteInt("lunghezza", 400);
            st.WriteBool("voce", true);
            st.WriteInt("lingua", 2); // English
            st.WriteBool("stampaFine", true);
        });
        QVERIFY(s.db);
        // The track registered its drivers: the day's records need a name.
        const QHash<int32_t, QString> drivers{
            {FirstKart, "Rossi Mario"}, {FirstKart + 1, "Bianchi Luca"}, {FirstKart + 2, "Verdi Ugo"}, {FirstKart + 3, "Neri Sara"}};
        for (auto it = drivers.cbegin(); it != drivers.cend(); ++it)
            s.db->drivers.SaveDriverName(it.key(), it.value().section(' ', 0, 0), it.value().section(' ', 1));
        // The store stamps its rows with the fixture's time: it runs with
        // the calendar, as the sessions' starts do.
        s.fixture.now = QDateTime::currentDateTime();
        QTimer calendar;
        connect(&calendar, &QTimer::timeout, [&s] { s.fixture.now = QDateTime::currentDateTime(); });
        calendar.start(10);

        TFormMain main(*s.runtime, s.prompts);
        QTemporaryDir printed;
        main.printForm()->jobs().SetPdfFolder(printed.path());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        WebService web(*s.runtime, 8);
        const quint16 port = web.Listen(QHostAddress::LocalHost, 0);
        QVERIFY(port);
        Announcer announcer(*s.runtime);
        QStringList said;
        connect(&announcer, &Announcer::announced, [&said](const Announcement &a) { said << a.text; });

        // The boards in the waiting area, a big TV and a small one.
        std::vector<std::unique_ptr<Board>> boards;
        for (const auto &[w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}}) {
            boards.push_back(std::make_unique<Board>(scratch.filePath(QStringLiteral("profile-%1").arg(w)), w, h));
            Board &b = *boards.back();
            QVERIFY(b.browser.Ready());
            b.browser.TvScreen(w, h);
            QVERIFY(b.browser.Open(QUrl(QStringLiteral("http://127.0.0.1:%1/board").arg(port))));
        }

        // The morning: the day typed in on the schedule page.
        ClickTab(main, PageProgramma);
        SchedulePage *page = main.schedulePage();
        AddSession(page, "Prove libere", SessionKind::Practice, 3, false);
        QVERIFY(s.db->queries.WaitAnswered()); // the list is the day's once stored
        AddSession(page, "Qualifica", SessionKind::Qualifying, 3, true);
        QVERIFY(s.db->queries.WaitAnswered());
        AddSession(page, "Finale", SessionKind::Race, 3, true, "Qualifica", 2);
        QVERIFY(s.db->queries.WaitAnswered());
        QVERIFY2(s.prompts.warnings.isEmpty(), qPrintable(s.prompts.warnings.join('|')));
        ScheduleRunner &runner = main.station().schedule();
        QCOMPARE(runner.schedule().sessions.size(), 3);
        const int32_t practiceIdx = runner.schedule().sessions[0].idx;
        const int32_t qualifyingIdx = runner.schedule().sessions[1].idx;
        const int32_t raceIdx = runner.schedule().sessions[2].idx;
        QCOMPARE(runner.schedule().sessions[2].gridFrom, qualifyingIdx);
        Picture(&main, "schedule-day");

        // The practice, started by the operator; the karts go out.
        QList<int32_t> ended;
        connect(&runner, &ScheduleRunner::sessionEnded, [&ended](int32_t idx) { ended << idx; });
        QTest::mouseClick(page->BUT_avviaProssima, Qt::LeftButton);
        QVERIFY2(page->LAB_sessione->text().startsWith("Prove libere"), qPrintable(page->LAB_sessione->text()));
        sim.Command("start");
        QTRY_VERIFY_WITH_TIMEOUT(runner.Current().standings.size() == Karts, 20000);
        if (!BoardsFollow(boards, "Prove libere", "practice", runner, "practice"))
            return;
        Picture(&main, "schedule-practice");

        // Its flag after three laps of the leader, its end once each kart
        // crossed again; the qualifying waits its pause and starts.
        QTRY_VERIFY_WITH_TIMEOUT(ended.contains(practiceIdx), 30000);
        const QList<SessionResult> practice = runner.Results(practiceIdx);
        QCOMPARE(practice.size(), Karts);
        QVERIFY(practice[0].best);
        // Every driver's sheet off the roll at its end, the option on.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(printed.path()).entryList({"Rgiricont-*.pdf"}).size(), Karts, 15000);
        {
            QString sheets;
            for (const QString &f : QDir(printed.path()).entryList({"Rgiricont-*.pdf"}, QDir::Files, QDir::Name))
                sheets += PdfText(printed.filePath(f));
            for (const int32_t n : Numbers(practice))
                QVERIFY2(sheets.contains(QStringLiteral("Transponder %1").arg(n)) && sheets.contains(drivers[n]),
                         qPrintable(sheets));
            KeepFile(printed.filePath(QDir(printed.path()).entryList({"Rgiricont-*.pdf"}, QDir::Files, QDir::Name).value(0)),
                     "sheet-driver-session-end.pdf");
        }
        QTRY_VERIFY_WITH_TIMEOUT(runner.Current().state == SessionState::Running && runner.Current().name == "Qualifica",
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT(runner.Current().standings.size() == Karts, 20000);
        if (!BoardsFollow(boards, "Qualifica", "qualifying", runner, "qualifying"))
            return;

        // Its results make the race's grid, the two fastest swapped.
        QTRY_VERIFY_WITH_TIMEOUT(ended.contains(qualifyingIdx), 30000);
        const QList<SessionResult> qualifying = runner.Results(qualifyingIdx);
        QCOMPARE(qualifying.size(), Karts);
        QList<int32_t> grid = Numbers(qualifying);
        grid.swapItemsAt(0, 1);
        QCOMPARE(runner.schedule().sessions[2].grid, grid);
        // The window lists the grid with its drivers.
        page->Select(2);
        QStringList gridShown, gridNamed;
        for (int r = 0; r < page->GRD_risultati->rowCount(); ++r)
            gridShown << page->GRD_risultati->item(r, 1)->text() + ' ' + page->GRD_risultati->item(r, 2)->text();
        for (const int32_t n : grid)
            gridNamed << QString::number(n) + ' ' + drivers[n];
        QCOMPARE(gridShown, gridNamed);
        Picture(&main, "schedule-grid");

        // The race starts by itself after the pause; the board shows it.
        QTRY_VERIFY_WITH_TIMEOUT(main.station().timing().race.raceRunning, 15000);
        const int saidBeforeRace = int(said.size());
        QTRY_VERIFY_WITH_TIMEOUT(runner.Current().leaderLaps >= 1, 20000);
        for (const auto &b : boards) {
            QVERIFY2(b->browser.AwaitTrue("document.getElementById('title').textContent === 'Finale'"
                                          " && document.body.dataset.session === 'race'"),
                     qPrintable(b->browser.Evaluate("document.getElementById('title').textContent").toString()));
            b->Keep("race");
        }
        Picture(&main, "schedule-race");
        QTRY_VERIFY_WITH_TIMEOUT(ended.contains(raceIdx), 40000);
        const QList<SessionResult> race = runner.Results(raceIdx);
        QCOMPARE(race.size(), Karts);
        QCOMPARE(race[0].pos, 1);
        QCOMPARE(race[0].laps, 3);
        QVERIFY(!main.station().timing().race.raceRunning);

        // What the announcer said: best laps of the day while the karts
        // ran, then the race's last lap, its winner and its podium in order.
        // The podium follows the race's end, in the announcer's next turn.
        QTRY_VERIFY2(!said.filter(QRegularExpression("^Podium: ")).isEmpty(), qPrintable(said.join('\n')));
        QVERIFY2(said.mid(0, saidBeforeRace).filter("Best lap of the day: ").size() >= 1, qPrintable(said.join('\n')));
        const QStringList raceSaid = said.mid(saidBeforeRace).filter(QRegularExpression("^(Last lap|Podium|.* wins!$)"));
        QVERIFY2(raceSaid.size() == 3, qPrintable(said.mid(saidBeforeRace).join('\n')));
        QVERIFY2(raceSaid[0].startsWith("Last lap! "), qPrintable(raceSaid.join('\n')));
        QCOMPARE(raceSaid[1], drivers[race[0].Number()] + " wins!");
        QVERIFY2(raceSaid[2].startsWith("Podium: "), qPrintable(raceSaid[2]));
        qsizetype at = 0;
        for (int place = 0; place < 3; ++place) {
            at = raceSaid[2].indexOf(drivers[race[place].Number()], at);
            QVERIFY2(at > 0, qPrintable(raceSaid[2]));
        }

        // The evening: each session's results printed from the page, in
        // the order kept.
        ClickTab(main, PageProgramma);
        QVERIFY(s.db->queries.WaitAnswered()); // the results stored, for the sheets
        for (const auto &[index, results, name] :
             {std::tuple{0, practice, QString("practice")}, {1, qualifying, QString("qualifying")}, {2, race, QString("race")}}) {
            page->Select(index);
            const QString before = main.printForm()->jobs().LastPdfFile();
            QTest::mouseClick(page->BUT_stampa, Qt::LeftButton);
            QTRY_VERIFY(main.printForm()->jobs().LastPdfFile() != before);
            const QString file = main.printForm()->jobs().LastPdfFile();
            QVERIFY2(QFileInfo(file).fileName().startsWith("Rsessione-"), qPrintable(file));
            const QString text = PdfText(file);
            for (int pos = 0; pos < results.size(); ++pos)
                QVERIFY2(LinesWith(text, QStringLiteral(" %1 ").arg(results[pos].Number()))
                             .value(0)
                             .startsWith(QStringLiteral("%1 ").arg(pos + 1)),
                         qPrintable(name + ":\n" + text));
            KeepFile(file, "sheet-session-" + name + ".pdf");
        }
        Picture(&main, "schedule-evening");
        sim.Command("stop");
        QVERIFY2(s.prompts.errors.isEmpty() && s.prompts.warnings.isEmpty(),
                 qPrintable((s.prompts.errors + s.prompts.warnings).join('|')));
    }
};

QTEST_MAIN(TstTrackDay)
#include "tst_trackday.moc"
