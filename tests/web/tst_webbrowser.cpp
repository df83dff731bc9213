// The whole road in a real browser: the station runs headless, fed by the P3
// decoder simulator, with its web pages on loopback; Debian's Chromium opens
// the live page at phone size through a link the test can cut. Laps appear,
// a name with markup shows as text, and after the cut the page has every lap
// the station stored, none twice; the current session of the day's schedule
// heads the pages.
//
// KESTRINO_WEB_SCREENSHOTS=<folder> keeps a screenshot of each page there.

#include "HeadlessChromium.h"
#include "WebStation.h"
#include "support/CuttableLink.h"
#include "support/StationProcess.h"
#include "support/P3SimulatorProcess.h"
#include "store/DataBase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Markup for names (the store keeps 20 characters of each part): run as
// HTML, either would set window.h.
const QString ScriptName = QStringLiteral("<script>h=1</script>");
const QString ImageCognome = QStringLiteral("<img src=x");
const QString ImageNome = QStringLiteral("onerror=h=2>");

QString StationProgram() { return QStringLiteral(KESTRINO_BUILD_DIR "/vortak-kestrino"); }

// The idx of every lap row the page shows, newest first.
const char *PageRows = "JSON.stringify([...document.querySelectorAll('#laps tbody tr')].map(r => Number(r.dataset.idx)))";

} // namespace

class TstWebBrowser : public QObject {
    Q_OBJECT
    QTemporaryDir scratch;
    QString configDir, dataDir;
    QProcess station;
    quint16 webPort = 0;

    // Starts the station on a web port picked at random, again on another
    // one when that was taken: its log says which.
    bool StartStation(const QString &decoder)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const quint16 port = quint16(QRandomGenerator::global()->bounded(20000, 60000));
            {
                QSettings ini(configDir + "/Dralvine/VortakFree.ini", QSettings::IniFormat);
                ini.setValue("addrFeed", "no-feed.invalid"); // no feed: its fixed port may be taken
                ini.setValue("tipoTransp", 4);
                ini.setValue("porta1", decoder);
                ini.setValue("addrWeb", QStringLiteral("127.0.0.1:%1").arg(port));
            }
            const QString log = dataDir + "/Dralvine/VortakKestrino/log/kestrino.log";
            QFile::remove(log);
            station.setProcessEnvironment(StationProcessEnvironment()); // never the tester's keychain
            station.start(StationProgram(), {"--headless", "--config-dir", configDir, "--data-dir", dataDir,
                                             "--log-level", "info"});
            if (!station.waitForStarted())
                return false;
            QString text;
            const bool told = QTest::qWaitFor([&] {
                QFile f(log);
                if (f.open(QIODevice::ReadOnly))
                    text = QString::fromUtf8(f.readAll());
                return text.contains("web pages on") || text.contains("no web pages") || station.state() != QProcess::Running;
            }, 30000);
            if (told && text.contains(QStringLiteral("web pages on 127.0.0.1:%1").arg(port))) {
                webPort = port;
                return true;
            }
            qWarning() << "station without pages, trying again:" << text.right(500) << station.readAllStandardError();
            station.terminate();
            station.waitForFinished(30000);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        if (HeadlessChromium::Program().isEmpty())
            QSKIP("chromium is not installed (scripts/install-deps.sh)");
        QVERIFY(scratch.isValid());
        configDir = scratch.filePath("config");
        dataDir = scratch.filePath("data");
        // The first kart's driver has markup for a name.
        StoreFolders folders = StoreFolders::Standard();
        folders.config = configDir;
        folders.data = dataDir;
        OpenOptions options;
        options.useKeychain = false;
        OpenOutcome opened = TDataB::Open(folders, options);
        QVERIFY(opened.db);
        opened.db->drivers.SaveDriverName(1001, ScriptName, "Mario");
        opened.db->drivers.SaveDriverName(1002, ImageCognome, ImageNome);
    }

    void livePage()
    {
        P3SimulatorProcess decoder({"--karts", "3", "--lap-ms", "900"});
        QVERIFY(decoder.tcpPort);
        QVERIFY(StartStation(decoder.Address()));
        CuttableLink link(webPort);
        HeadlessChromium browser(scratch.filePath("profile"));
        QVERIFY(browser.Ready());
        browser.PhoneScreen();
        QVERIFY(browser.Open(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(link.Port()))));

        // Laps appear as they happen.
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#laps tbody tr').length >= 6"));
        QCOMPARE(browser.Evaluate("document.getElementById('status').textContent").toString(), "Live");

        // Names with markup are text: shown as typed, never run.
        for (const QString &name : {ScriptName + " Mario", ImageCognome + ' ' + ImageNome})
            QVERIFY2(browser.AwaitTrue(QStringLiteral("[...document.querySelectorAll('#laps td.name')]"
                                                      ".some(td => td.firstChild.textContent === '%1')").arg(name)),
                     qPrintable(name));
        QVERIFY(browser.Evaluate("window.h === undefined && document.querySelectorAll('main script, main img').length === 0").toBool());
        browser.KeepScreenshot("live");

        // The socket is cut and stays away for a few laps; the page comes back
        // by itself and asks for what it missed.
        const qint64 seqBefore = browser.Evaluate("Number(document.body.dataset.seq)").toInteger();
        link.Cut(3000);
        QVERIFY(browser.AwaitTrue("document.getElementById('status').textContent !== 'Live'", 5000));
        QVERIFY(browser.AwaitTrue("document.getElementById('status').textContent === 'Live'", 30000));
        decoder.Command("stop");
        QTest::qWait(2000); // the last passings reach the store and the page

        QNetworkAccessManager http;
        QNetworkReply *reply = http.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/laps").arg(webPort))));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        QJsonArray stored = QJsonDocument::fromJson(reply->readAll()).object()["laps"].toArray();
        reply->deleteLater();
        QVERIFY(stored.size() > 12);
        QJsonArray newest;
        for (int i = 0; i < std::min<qsizetype>(stored.size(), 50); ++i)
            newest.append(stored[i].toObject()["idx"]);
        QVERIFY(browser.Evaluate("Number(document.body.dataset.seq)").toInteger() > seqBefore);
        QCOMPARE(QJsonDocument::fromJson(browser.Evaluate(PageRows).toString().toUtf8()).array(), newest);
    }

    void otherPages()
    {
        if (!webPort)
            QSKIP("the live page test did not start the station");
        HeadlessChromium browser(scratch.filePath("profile2"));
        QVERIFY(browser.Ready());
        browser.PhoneScreen();
        QVERIFY(browser.Open(QUrl(QStringLiteral("http://127.0.0.1:%1/driver?transp=1001").arg(webPort))));
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#laps tbody tr').length > 3"));
        QVERIFY(browser.AwaitTrue("document.querySelector('svg.chart polyline') !== null"));
        QCOMPARE(browser.Evaluate("document.getElementById('title').textContent").toString(),
                 ScriptName + " Mario · T1001");
        QVERIFY(browser.Evaluate("window.h === undefined").toBool());
        // A second driver's laps laid over the first's.
        browser.Evaluate("document.querySelector('#compare input').value = '1002';"
                         "document.querySelector('#compare button').click()");
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('svg.chart polyline').length === 2"));
        browser.KeepScreenshot("driver");
        QVERIFY(browser.Open(QUrl(QStringLiteral("http://127.0.0.1:%1/race").arg(webPort))));
        QVERIFY(browser.AwaitTrue("document.getElementById('race-state').textContent === 'No race'"));
        browser.KeepScreenshot("race");
    }

    // A finished race's standings at phone size, with gaps in time and in
    // laps, and the kart the phone follows pinned above and highlighted.
    void racePage()
    {
        WebStation s;
        QVERIFY(s.port);
        const QDate day = s.fixture.now.date();
        s.db->races.SaveRaceRow(Racer(12, 10, 600000, 60000, 59000, "Rossi", day));
        s.db->races.SaveRaceRow(Racer(7, 10, 601500, 60100, 59500, ScriptName, day));
        s.db->races.SaveRaceRow(Racer(8, 9, 590000, 61000, 60000, "Verdi", day));
        HeadlessChromium browser(scratch.filePath("profile-race"));
        QVERIFY(browser.Ready());
        browser.PhoneScreen();
        QVERIFY(browser.Open(s.Url("/race")));
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#standings tbody tr').length === 3"));
        QCOMPARE(browser.Evaluate("document.getElementById('race-state').textContent").toString(), "FINE!");
        QCOMPARE(browser.Evaluate("[...document.querySelectorAll('#standings tbody tr')]"
                                  ".map(r => r.cells[4].firstChild.textContent).join('|')").toString(),
                 "|+01.500|+1 L");
        browser.Evaluate("document.querySelector('#follow input').value = '8';"
                         "document.querySelector('#follow button').click()");
        QVERIFY(browser.AwaitTrue("document.querySelector('#pinned tr.mine') !== null"));
        QCOMPARE(browser.Evaluate("document.querySelector('#standings tbody tr.mine').cells[0].textContent").toString(), "3");
        QVERIFY(browser.Evaluate("window.h === undefined").toBool());
        browser.KeepScreenshot("race-standings");
    }

    // A double lap split at the station: the phone's live page shows the
    // two laps in its place, without being reloaded.
    void correctedLapsOnThePhone()
    {
        WebStation s;
        QVERIFY(s.port);
        s.db->drivers.SaveDriverName(12, "Rossi", "Ada");
        for (const int at : {10000, 70000, 190000})
            s.runtime->OnPassing(PassingAt(1, 12, at));
        QVERIFY(s.db->journal.WaitWritten());
        HeadlessChromium browser(scratch.filePath("profile-corrected"));
        QVERIFY(browser.Ready());
        browser.PhoneScreen();
        QVERIFY(browser.Open(s.Url("/")));
        const char *times =
            "[...document.querySelectorAll('#laps tbody td.time')].map(td => td.textContent.trim()).sort().join('|')";
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#laps tbody tr').length === 2"));
        LapRow doubleLap;
        for (const LapRow &r : s.db->laps.Q_selGiri(12, std::nullopt))
            if (r.nGiro == 2)
                doubleLap = r;
        s.runtime->corrections().SplitLap(doubleLap, 55000);
        QVERIFY(s.db->journal.WaitWritten());
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#laps tbody tr').length === 3"));
        QCOMPARE(browser.Evaluate(times).toString(), "1:00.000|1:05.000|55.000");
        browser.KeepScreenshot("live-corrected");
    }

    // Where the track names karts the phone shows the kart's number before
    // the driver: on the live page for laps the station timed as the kart's,
    // on the race page for a kart that changed transponder. A transponder
    // no kart carries shows as always.
    void kartNumbersOnThePhone()
    {
        WebStation s;
        QVERIFY(s.port);
        s.db->settings.numeriKart = true;
        s.db->karts.Assign(7, 12, s.fixture.now.addSecs(-60));
        for (const auto &[transp, at] : {std::pair{12, 1000}, {55, 2000}, {12, 61000}, {55, 63000}})
            s.runtime->OnPassing(PassingAt(1, transp, at));
        QVERIFY(s.db->journal.WaitWritten());
        const QDate day = s.fixture.now.date();
        RaceRow kart = Racer(34, 10, 600000, 60000, 59000, "Rossi", day);
        kart.kart = 7;
        s.db->races.SaveRaceRow(kart);
        s.db->races.SaveRaceRow(Racer(8, 9, 590000, 61000, 60000, "Verdi", day));

        HeadlessChromium browser(scratch.filePath("profile-karts"));
        QVERIFY(browser.Ready());
        browser.PhoneScreen();
        const char *kartsShown = "[...document.querySelectorAll('%1 td.name')]"
                                 ".map(td => td.querySelector('.kart') ? td.querySelector('.kart').textContent : '-')"
                                 ".join('|')";
        QVERIFY(browser.Open(s.Url("/")));
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#laps tbody tr').length === 2"));
        QCOMPARE(browser.Evaluate(QString::fromLatin1(kartsShown).arg("#laps")).toString(), "-|7");
        browser.KeepScreenshot("live-karts");
        QVERIFY(browser.Open(s.Url("/race")));
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#standings tbody tr').length === 2"));
        QCOMPARE(browser.Evaluate(QString::fromLatin1(kartsShown).arg("#standings")).toString(), "7|-");
        browser.KeepScreenshot("race-karts");
    }

    // The current session of the day's schedule above the laps and the
    // race standings, its clock running on the phone, its changes live.
    void sessionOnThePhones()
    {
        WebStation s;
        QVERIFY(s.port);
        ScheduledSession practice;
        practice.name = "Libere 1";
        practice.minutes = 10;
        ScheduledSession race;
        race.name = "Finale";
        race.kind = SessionKind::Race;
        race.minutes = 0;
        race.laps = 12;
        QVERIFY(s.runtime->schedule().SetSessions({practice, race}));
        QVERIFY(s.db->queries.WaitAnswered());
        HeadlessChromium browser(scratch.filePath("profile-session"));
        QVERIFY(browser.Ready());
        browser.PhoneScreen();
        QVERIFY(browser.Open(s.Url("/")));
        const char *banner = "document.getElementById('session').textContent";
        QVERIFY(browser.AwaitTrue("document.getElementById('session').textContent === 'Libere 1 · Practice · next · 10 min · then Finale'"));
        QVERIFY(s.runtime->schedule().StartNext());
        QVERIFY2(browser.AwaitTrue("/^Libere 1 · Practice · running · 0?9:5\\d left · then Finale$/"
                                   ".test(document.getElementById('session').textContent)"),
                 qPrintable(browser.Evaluate(banner).toString()));
        // The phone's own clock moves it on.
        const QString before = browser.Evaluate(banner).toString();
        QVERIFY(browser.AwaitTrue(QStringLiteral("document.getElementById('session').textContent !== '%1'").arg(before)));
        browser.KeepScreenshot("session-live");
        QVERIFY(browser.Open(s.Url("/race")));
        QVERIFY(browser.AwaitTrue("document.getElementById('session').textContent.startsWith('Libere 1 · Practice · running')"));
        QVERIFY(s.runtime->schedule().StopSession(0));
        QVERIFY(browser.AwaitTrue("document.getElementById('session').textContent === 'Finale · Race · next · 12 laps'"));
        browser.KeepScreenshot("session-race");
    }

    // A race timed through the station with its penalties: the added time
    // moves the racer behind, the disqualified one is last as DSQ, each
    // penalty shows with its reason.
    void racePenalties()
    {
        WebStation s;
        QVERIFY(s.port);
        s.db->drivers.SaveDriverName(12, "Rossi", "Mario");
        s.db->drivers.SaveDriverName(7, "Bianchi", "Luca");
        s.db->drivers.SaveDriverName(8, "Verdi", "Ugo");
        RaceMode &race = s.runtime->timing().race;
        race.Start();
        s.runtime->OnPassing(PassingAt(FinishLine, -1, 0));
        for (const auto &[transp, at] : std::initializer_list<std::pair<int, int64_t>>{
                 {12, 1000}, {7, 1500}, {8, 2000}, {12, 61000}, {7, 61200}, {8, 60500}})
            s.runtime->OnPassing(PassingAt(FinishLine, transp, at));
        race.AddPenalty(12, RacePenalty::AddedTime, 2000, "kerb at turn 3");
        race.AddPenalty(8, RacePenalty::Disqualified, 0, "unsafe rejoin");
        s.db->journal.WaitWritten();
        HeadlessChromium browser(scratch.filePath("profile-penalties"));
        QVERIFY(browser.Ready());
        browser.PhoneScreen();
        QVERIFY(browser.Open(s.Url("/race")));
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#standings tbody tr').length === 3"));
        QCOMPARE(browser.Evaluate("[...document.querySelectorAll('#standings tbody tr')]"
                                  ".map(r => r.cells[0].textContent + ' ' + r.cells[1].firstChild.textContent).join('|')")
                     .toString(),
                 "1 Bianchi Luca|2 Rossi Mario|DSQ Verdi Ugo");
        QCOMPARE(browser.Evaluate("[...document.querySelectorAll('#standings tbody .pen')].map(p => p.textContent).join('|')")
                     .toString(),
                 "+2 s: kerb at turn 3|disqualified: unsafe rejoin");
        QVERIFY(browser.Evaluate("document.querySelector('#standings tbody tr:last-child').classList.contains('dsq')").toBool());
        browser.KeepScreenshot("race-penalties");
    }

    void cleanupTestCase()
    {
        if (station.state() == QProcess::Running) {
            station.terminate();
            QVERIFY(station.waitForFinished(30000));
            QCOMPARE(station.exitCode(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TstWebBrowser)
#include "tst_webbrowser.moc"
