// The big-screen board in Debian's headless Chromium at the two TV sizes,
// against the station's real web server on loopback with passings through
// the station: every text on the screen is big enough and bright enough to
// read across a room, nothing is cut off or scrolls, laps show as they
// happen without a reload, the board turns through its pages once the
// track is quiet and comes back when karts run again, and it finds the
// station again after the web server restarts.
//
// KESTRINO_WEB_SCREENSHOTS=<folder> keeps a screenshot of each screen there.

#include "HeadlessChromium.h"
#include "WebStation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each visible text that is smaller than 2.5 % of the screen's height, has
// less than 7:1 contrast with what is behind it (white on black is 21:1),
// or reaches beyond the screen; and each time that its box cuts. Empty when
// the board reads well.
const char *Unreadable = R"JS(JSON.stringify((() => {
  const lum = (c) => {
    const [r, g, b] = c.match(/[\d.]+/g).slice(0, 3).map((v) => {
      v /= 255;
      return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const behind = (e) => {
    for (; e; e = e.parentElement) {
      const m = getComputedStyle(e).backgroundColor.match(/[\d.]+/g);
      if (m && (m.length < 4 || Number(m[3]) > 0)) return getComputedStyle(e).backgroundColor;
    }
    return 'rgb(255, 255, 255)';
  };
  const bad = [];
  const texts = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n; (n = texts.nextNode());) {
    const e = n.parentElement;
    const box = e.getBoundingClientRect();
    if (!n.textContent.trim() || e.closest('script') || !e.getClientRects().length || box.width === 0) continue;
    const s = getComputedStyle(e);
    const size = parseFloat(s.fontSize);
    const l1 = lum(s.color), l2 = lum(behind(e));
    const contrast = (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05);
    const what = `${e.tagName.toLowerCase()}.${e.className} "${n.textContent.trim().slice(0, 24)}"`;
    if (size < innerHeight * 0.025) bad.push(`${what}: ${size.toFixed(1)}px`);
    if (contrast < 7) bad.push(`${what}: contrast ${contrast.toFixed(1)}`);
    if (box.bottom > innerHeight + 0.5 || box.right > innerWidth + 0.5) bad.push(`${what}: off the screen`);
  }
  for (const e of document.querySelectorAll('td.num, .lap-time, li .time, #time, #race-clock'))
    if (e.getClientRects().length && e.scrollWidth > e.clientWidth + 1) bad.push(`cut: ${e.className} "${e.textContent}"`);
  return bad;
})()))JS";

// The standings as the screen shows them: "transponder laps last" per row.
const char *ShownStandings = "[...document.querySelectorAll('#standings tbody tr')]"
                             ".map(r => r.dataset.transponder + ' ' + r.querySelector('.laps').textContent + ' '"
                             " + r.querySelector('.last').textContent).join(' | ')";

const QString LongName = QStringLiteral("Giovannangeli-Santamaria");

} // namespace

class TstWebBoardBrowser : public QObject {
    Q_OBJECT
    QTemporaryDir scratch;

    // A kart's finish-line passing; each kart keeps its own decoder time.
    static void Pass(WebStation &s, QHash<int, int64_t> &clock, int transp, int32_t lapMs)
    {
        clock[transp] += lapMs;
        s.runtime->OnPassing(PassingAt(FinishLine, transp, clock[transp]));
    }

    static void ExpectReadable(HeadlessChromium &browser, const QString &screen)
    {
        const QJsonArray bad = QJsonDocument::fromJson(browser.Evaluate(Unreadable).toString().toUtf8()).array();
        QVERIFY2(bad.isEmpty(), qPrintable(screen + ": " + QString::fromUtf8(QJsonDocument(bad).toJson())));
    }

private slots:
    void initTestCase()
    {
        if (HeadlessChromium::Program().isEmpty())
            QSKIP("chromium is not installed (scripts/install-deps.sh)");
        QVERIFY(scratch.isValid());
    }

    void board_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("karts");
        QTest::newRow("1920x1080, 8 karts") << 1920 << 1080 << 8;
        QTest::newRow("1280x720, 8 karts") << 1280 << 720 << 8;
        QTest::newRow("1920x1080, 22 karts") << 1920 << 1080 << 22;
        QTest::newRow("1280x720, 22 karts") << 1280 << 720 << 22;
    }
    // A practice on the board: standings, the last lap, the day's best.
    // Then the track falls quiet and the board turns its pages; karts go
    // out again and it shows them at once.
    void board()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, karts);
        const QString size = QStringLiteral("%1x%2-%3").arg(width).arg(height).arg(karts);
        WebStation s;
        QVERIFY(s.port);
        s.db->drivers.SaveDriverName(12, "Rossi", "Mario");
        s.db->drivers.SaveDriverName(13, LongName, "Bartolomeo");
        s.db->drivers.SaveDriverName(14, "<b>Bold</b>", "<i>x");
        // The track names its karts: kart 3 carries Rossi's transponder,
        // kart 4's driver has no name.
        s.db->settings.numeriKart = true;
        s.db->karts.Assign(3, 12, s.fixture.now.addSecs(-3600));
        s.db->karts.Assign(4, 11, s.fixture.now.addSecs(-3600));
        QHash<int, int64_t> clock;
        for (int lap = 0; lap < 3; ++lap) // the first passing opens each kart's run
            for (int k = 0; k < karts; ++k)
                Pass(s, clock, 10 + k, 58000 + k * 731 + lap * 97);

        HeadlessChromium browser(scratch.filePath("profile-" + size));
        QVERIFY(browser.Ready());
        browser.TvScreen(width, height);
        QVERIFY(browser.Open(s.Url("/board?every=3")));
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#standings tbody tr').length > 0"));
        QCOMPARE(browser.Evaluate("document.body.dataset.view").toString(), "live");
        QCOMPARE(browser.Evaluate("document.getElementById('title').textContent").toString(), "Free practice");
        // Every kart on the screen, or the rest on the next page.
        const int shown = browser.Evaluate("document.querySelectorAll('#standings tbody tr').length").toInt();
        if (shown < karts)
            QCOMPARE(browser.Evaluate("document.getElementById('standings-page').textContent").toString(),
                     QStringLiteral("1–%1 of %2").arg(shown).arg(karts));
        else
            QCOMPARE(shown, karts);
        QCOMPARE(browser.Evaluate("document.querySelector('#standings tbody tr').dataset.transponder").toString(), "10");
        QCOMPARE(browser.Evaluate("document.querySelector('#day-best li .name').textContent").toString(), "10");
        QCOMPARE(browser.Evaluate("document.querySelectorAll('#day-best li')[1].querySelector('.name').textContent").toString(), "Kart 4");
        QVERIFY(browser.Evaluate("[...document.querySelectorAll('#standings td.name')].some(td => td.textContent === '<b>Bold</b> <i>x')").toBool());
        // Kart numbers where the track names karts; a driver without a name goes by his kart.
        QCOMPARE(browser.Evaluate("[...document.querySelectorAll('#standings tbody tr')].filter(r => r.querySelector('.kart-no'))"
                                  ".map(r => r.dataset.transponder + ':' + r.querySelector('.kart-no').textContent + ':' + r.querySelector('.name').textContent)"
                                  ".join(' ')").toString(), "11:4: 12:3:Rossi Mario");
        ExpectReadable(browser, size + " live");
        browser.KeepScreenshot("board-" + size);

        // A lap as it happens: no reload (the page keeps what it was given),
        // the last lap shows it and the standings count it.
        browser.Evaluate("window.sameLoad = true");
        Pass(s, clock, 12, 57000);
        // (with his kart's number once lap messages carry it)
        QVERIFY(browser.AwaitTrue("document.querySelector('#last-lap .who').textContent.endsWith('Rossi Mario')"
                                  " && document.querySelector('#last-lap .lap-time').textContent === '57.000'", 10000));
        QVERIFY(browser.AwaitTrue("document.querySelector('#last-lap .lap-note').textContent === 'Lap 3 · Best of the day'"));
        QVERIFY(browser.AwaitTrue("document.querySelector('#standings tbody tr').dataset.transponder === '12'"));
        QVERIFY(browser.Evaluate(ShownStandings).toString().startsWith("12 3 57.000"));
        QVERIFY(browser.Evaluate("window.sameLoad === true").toBool());
        ExpectReadable(browser, size + " last lap");
        browser.KeepScreenshot("board-" + size + "-lap");

        // Quiet: the board finds out by itself and turns its pages.
        s.fixture.now = s.fixture.now.addSecs(10 * 60);
        QVERIFY(browser.AwaitTrue("document.body.dataset.view === 'rotation'", 20000));
        for (const QString page : {"results", "best", "phone"}) {
            QVERIFY2(browser.AwaitTrue(QStringLiteral("document.body.dataset.rotate === '%1'").arg(page), 15000),
                     qPrintable(page));
            ExpectReadable(browser, size + ' ' + page);
            browser.KeepScreenshot("board-" + size + '-' + page);
        }
        QCOMPARE(browser.Evaluate("document.getElementById('phone-address').textContent").toString(),
                 QStringLiteral("127.0.0.1:%1").arg(s.port));
        // The next session's first lap brings the standings back.
        Pass(s, clock, 10, 61000);
        QVERIFY(browser.AwaitTrue("document.body.dataset.view === 'live'", 10000));
        QCOMPARE(browser.Evaluate(ShownStandings).toString(), "10 1 1:01.000");
        QVERIFY(browser.Evaluate("window.sameLoad === true").toBool());
    }

    // A race on the board: its standings in race order with the race clock
    // and what is left of it; once it is over, its results among the pages.
    void race()
    {
        WebStation s;
        QVERIFY(s.port);
        s.db->drivers.SaveDriverName(8, "Verdi", "Luca");
        RaceMode &race = s.runtime->timing().race;
        race.Start();
        race.StartClock(0, SystemMilliseconds() - 61000); // a minute and a second ago
        QHash<int, int64_t> clock;
        for (int lap = 0; lap < 2; ++lap)
            for (const int kart : {7, 8, 9})
                Pass(s, clock, kart, 30000 + kart * 100);

        HeadlessChromium browser(scratch.filePath("profile-race"));
        QVERIFY(browser.Ready());
        browser.TvScreen(1280, 720);
        QVERIFY(browser.Open(s.Url("/board?every=3")));
        QVERIFY(browser.AwaitTrue("document.querySelectorAll('#standings tbody tr').length === 3"));
        QCOMPARE(browser.Evaluate("document.getElementById('title').textContent").toString(), "Race");
        QCOMPARE(browser.Evaluate("[...document.querySelectorAll('#standings tbody tr')]"
                                  ".map(r => r.dataset.transponder).join(' ')").toString(), "7 8 9");
        const QString raceClock = browser.Evaluate("document.getElementById('race-clock').textContent").toString();
        QVERIFY2(QRegularExpression("^00:01:\\d\\d · 00:03:\\d\\d to go$").match(raceClock).hasMatch(), qPrintable(raceClock));
        ExpectReadable(browser, "race");
        browser.KeepScreenshot("board-race");

        s.runtime->StopRace(false);
        QVERIFY(browser.AwaitTrue("document.body.dataset.rotate === 'results'", 15000));
        QCOMPARE(browser.Evaluate("document.getElementById('results-title').textContent").toString(), "Results · Race");
        QCOMPARE(browser.Evaluate("[...document.querySelectorAll('#results tbody tr')]"
                                  ".map(r => r.dataset.transponder).join(' ')").toString(), "7 8 9");
        QCOMPARE(browser.Evaluate("document.getElementById('race-clock').textContent").toString(), "");
        ExpectReadable(browser, "race results");
        browser.KeepScreenshot("board-race-results");
    }

    // The web server goes away and comes back on the same port, as after
    // the station restarts: the board says it lost the station, finds it
    // again by itself, and goes on with the laps.
    void reconnects()
    {
        WebStation s;
        QVERIFY(s.port);
        QHash<int, int64_t> clock;
        Pass(s, clock, 7, 1000);
        Pass(s, clock, 7, 61000);
        HeadlessChromium browser(scratch.filePath("profile-restart"));
        QVERIFY(browser.Ready());
        browser.TvScreen(1920, 1080);
        QVERIFY(browser.Open(s.Url("/board")));
        QVERIFY(browser.AwaitTrue("document.getElementById('status').className === 'status live'"));
        browser.Evaluate("window.sameLoad = true");

        const quint16 port = s.port;
        s.server.reset();
        QVERIFY(browser.AwaitTrue("document.getElementById('status').className === 'status offline'", 10000));
        ExpectReadable(browser, "offline");
        browser.KeepScreenshot("board-offline");
        s.server = std::make_unique<WebService>(*s.runtime, 500);
        QCOMPARE(s.server->Listen(QHostAddress::LocalHost, port), port);
        QVERIFY(browser.AwaitTrue("document.getElementById('status').className === 'status live'", 20000));
        Pass(s, clock, 7, 60000);
        QVERIFY(browser.AwaitTrue("document.querySelector('#last-lap .lap-time').textContent === '1:00.000'", 10000));
        QVERIFY(browser.AwaitTrue(QStringLiteral("%1 === '7 2 1:00.000'").arg(ShownStandings), 10000));
        QVERIFY(browser.Evaluate("window.sameLoad === true").toBool());
    }
};

QTEST_GUILESS_MAIN(TstWebBoardBrowser)
#include "tst_webboardbrowser.moc"
