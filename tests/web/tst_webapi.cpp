// The JSON API and the CSV downloads over a fixture database, through real
// HTTP on loopback: good and bad parameters, the marks of best and cut laps,
// race gaps, CSV escaping, and the headers that keep a page from running
// anything but its own script.

#include "WebStation.h"
#include "web/WebRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Has to be the day of the fixture's clock, since requests without a date expect the rows dated
// Today.
const QDate Today(2026, 12, 14);
const QDate Yesterday(2026, 12, 13);

// ms is optional because a pit row has no lap time. With tipo 0 the row is a lap; the one made
// with tipo 1 is expected back as pitIn.
LapRow Lap(int transp, int lapNo, std::optional<int32_t> ms, const QDateTime &at, const QString &cognome,
           const QString &nome, const QString &categ, int16_t tipo = 0)
{
    LapRow r;
    r.transp = transp;
    r.nGiro = lapNo;
    r.tempo = ms;
    r.data = at;
    r.cognome = cognome;
    r.nome = nome;
    r.categ = categ;
    r.tipo = tipo;
    return r;
}

// A body that is no JSON object gives an empty object, so the comparison after it fails with a
// readable message.
QJsonObject Json(const WebAnswer &a)
{
    return QJsonDocument::fromJson(a.body).object();
}

} // namespace

class TstWebApi : public QObject {
    Q_OBJECT
    std::unique_ptr<WebStation> s;

private slots:
    void initTestCase()
    {
        s = std::make_unique<WebStation>();
        // When initTestCase fails, Qt Test runs none of the test functions, so a station that did
        // not start shows as one failure.
        QVERIFY(s->db);
        QVERIFY(s->port);
        LapStore &laps = s->db->laps;
        // Each row gets a minute of its own, so newest first has just one possible order.
        const auto at = [](int minute) { return QDateTime(Today, QTime(10, minute)); };
        // Rossi: a lap, his best with splits, a cut lap, a pit stop.
        laps.AppendLap(Lap(12, 1, 62345, at(1), "Rossi", "Mario", "KZ2"));
        LapRow best = Lap(12, 2, 61000, at(2), "Rossi", "Mario", "KZ2");
        // The splits add up to the lap: 20100 + 20400 + 20500 = 61000 ms.
        best.interm1 = 20100;
        best.interm2 = 20400;
        best.interm3 = 20500;
        laps.AppendLap(best);
        // At 15 s this would beat the 61 s lap, but it lies below tMinimo, 20 by default in
        // WebStation, so it has to stay out of the bests.
        laps.AppendLap(Lap(12, 3, 15000, at(3), "Rossi", "Mario", "KZ2"));
        // This row has no name, yet name=rossi is expected to give four rows, this one among them:
        // a name has to lead to the driver's transponder, not just to the rows that carry it.
        laps.AppendLap(Lap(12, 0, std::nullopt, at(4), "", "", "", 1));
        // Names that must stay text: markup, CSV separators, a formula (the
        // store keeps 20 characters of each).
        laps.AppendLap(Lap(7, 1, 65000, at(5), "<script>x</script>", "Éva", "=1+2"));
        laps.AppendLap(Lap(8, 1, 66000, at(6), "O\"Neil, Jr", "Seán", "Mini"));
        // The same driver on another day, to show that laps of one day do not slip into the counts
        // of the other.
        laps.AppendLap(Lap(12, 1, 70000, QDateTime(Yesterday, QTime(9, 0)), "Rossi", "Mario", "KZ2"));

        RaceStore &races = s->db->races;
        // Transponder 8 has the shortest total but one lap less, so it belongs behind the other
        // two: laps count before time. Between 12 and 7, with 10 laps each, the total decides.
        races.SaveRaceRow(Racer(12, 10, 600000, 60000, 59000, "Rossi", Today));
        races.SaveRaceRow(Racer(7, 10, 601500, 60100, 59500, "Bianchi", Today));
        races.SaveRaceRow(Racer(8, 9, 590000, 61000, 60000, "Verdi", Today));
    }

    void answers_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("rows"); // laps, best laps or racers; -1: not counted
        QTest::addColumn<QString>("error");

        QTest::newRow("day, every driver") << "/api/laps" << 200 << 6 << "";
        QTest::newRow("day given") << "/api/laps?date=2026-12-13" << 200 << 1 << "";
        QTest::newRow("day without laps") << "/api/laps?date=2020-02-29" << 200 << 0 << "";
        QTest::newRow("one transponder") << "/api/laps?transp=12" << 200 << 4 << "";
        QTest::newRow("transponder, other day") << "/api/laps?transp=12&date=2026-12-13" << 200 << 1 << "";
        QTest::newRow("by name, any case") << "/api/laps?name=rossi" << 200 << 4 << "";
        QTest::newRow("name with markup") << "/api/laps?name=%3Cscript%3Ex%3C%2Fscript%3E" << 200 << 1 << "";
        QTest::newRow("unknown name") << "/api/laps?name=Nobody" << 400 << -1 << "no laps of a driver named \"Nobody\"";
        QTest::newRow("empty name") << "/api/laps?name=" << 400 << -1 << "bad name: 1 to 64 characters";
        QTest::newRow("month 13") << "/api/laps?date=2026-13-01" << 400 << -1 << "bad date \"2026-13-01\": expected yyyy-mm-dd";
        QTest::newRow("day first") << "/api/laps?date=14/12/2026" << 400 << -1 << "bad date \"14/12/2026\": expected yyyy-mm-dd";
        QTest::newRow("no such day") << "/api/laps?date=2026-02-30" << 400 << -1 << "bad date \"2026-02-30\": expected yyyy-mm-dd";
        QTest::newRow("letters") << "/api/laps?transp=abc" << 400 << -1 << "bad transponder \"abc\": expected 1 to 99999999";
        QTest::newRow("zero") << "/api/laps?transp=0" << 400 << -1 << "bad transponder \"0\": expected 1 to 99999999";
        QTest::newRow("negative") << "/api/laps?transp=-5" << 400 << -1 << "bad transponder \"-5\": expected 1 to 99999999";
        QTest::newRow("sign") << "/api/laps?transp=+5" << 400 << -1 << "bad transponder \"+5\": expected 1 to 99999999";
        QTest::newRow("too big") << "/api/laps?transp=123456789" << 400 << -1 << "bad transponder \"123456789\": expected 1 to 99999999";
        QTest::newRow("both") << "/api/laps?transp=12&name=Rossi" << 400 << -1 << "give transp or name, not both";
        QTest::newRow("unknown parameter") << "/api/laps?drop=table" << 400 << -1 << "unknown parameter \"drop\"";
        QTest::newRow("best of the day") << "/api/best" << 200 << 3 << "";
        QTest::newRow("best, bad day") << "/api/best?date=yesterday" << 400 << -1 << "bad date \"yesterday\": expected yyyy-mm-dd";
        QTest::newRow("best, transponder") << "/api/best?transp=12" << 400 << -1 << "unknown parameter \"transp\"";
        QTest::newRow("race") << "/api/race" << 200 << 3 << "";
        QTest::newRow("race, parameter") << "/api/race?date=2026-12-14" << 400 << -1 << "unknown parameter \"date\"";
        QTest::newRow("board, parameter") << "/api/board?date=2026-12-14" << 400 << -1 << "unknown parameter \"date\"";
        QTest::newRow("unknown question") << "/api/drivers" << 404 << -1 << "no such page";
        QTest::newRow("unknown page") << "/admin" << 404 << -1 << "no such page";
        QTest::newRow("outside the pages") << "/../etc/passwd" << 404 << -1 << "no such page";
    }
    void answers()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(int, rows);
        QFETCH(QString, error);
        const WebAnswer a = s->Request(target);
        QCOMPARE(a.status, status);
        QCOMPARE(a.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        const QJsonObject o = Json(a);
        QCOMPARE(o.value("error").toString(), error);
        if (rows >= 0) {
            const char *list = target.startsWith("/api/race") ? "standings" : target.startsWith("/api/best") ? "best" : "laps";
            QCOMPARE(o.value(list).toArray().size(), rows);
        }
    }

    // Times as text and as milliseconds; the best lap marked, the lap under
    // the minimum marked cut and never best; pit rows kept apart.
    void lapMarks()
    {
        const QJsonArray laps = Json(s->Request("/api/laps?transp=12")).value("laps").toArray();
        QCOMPARE(laps.size(), 4);
        QHash<int, QJsonObject> byLap;
        for (const QJsonValue &v : laps)
            if (v["kind"] == "lap")
                byLap.insert(v["lap"].toInt(), v.toObject());
        // Four rows less the pit stop. Two laps with the same number would share a key and make
        // this smaller.
        QCOMPARE(byLap.size(), 3);
        QCOMPARE(byLap[2]["best"], true);
        // 61000 ms is one minute and 1.000 s. Below a minute the minutes are left out, as in the
        // split: 20100 ms gives 20.100.
        QCOMPARE(byLap[2]["time"], "1:01.000");
        QCOMPARE(byLap[2]["timeMs"], 61000);
        QCOMPARE(byLap[2]["split1"], "20.100");
        QCOMPARE(byLap[2]["split3Ms"], 20500);
        QCOMPARE(byLap[1]["best"], false);
        QCOMPARE(byLap[3]["cut"], true);
        QCOMPARE(byLap[3]["best"], false);
        QCOMPARE(byLap[3]["timeMs"], 15000);
        QCOMPARE(laps.first()["kind"], "pitIn"); // newest first
        // isNull is false for a missing key, so the answer has to carry time as an explicit null,
        // neither leaving it out nor giving 0.
        QVERIFY(laps.first()["time"].isNull());
        QCOMPARE(byLap[1]["name"], "Rossi Mario");
    }

    void bestOfTheDay()
    {
        const QJsonObject o = Json(s->Request("/api/best"));
        const QJsonArray best = o["best"].toArray();
        // Fastest first: 61000 ms comes before the 65000 of transponder 7 and the 66000 of 8.
        QCOMPARE(best.first()["transponder"], 12);
        QCOMPARE(best.first()["timeMs"], 61000); // the cut lap is no best
        QStringList categories;
        for (const QJsonValue &c : o["categories"].toArray())
            categories << c["category"].toString();
        // Sorted here, so the test does not depend on the order in which the station lists the
        // categories.
        categories.sort();
        QCOMPARE(categories, QStringList({"=1+2", "KZ2", "Mini"}));
    }

    // Kart 7 changed transponder (12, then 34): its rows carry its number
    // and it has one best lap across both; transponder 55, in no kart,
    // has no kart field and its own best.
    void kartsInTheRows()
    {
        LapRow before = Lap(12, 1, 61500, QDateTime(Today, QTime(11, 1)), "", "", "");
        before.kart = 7;
        LapRow after = Lap(34, 2, 61700, QDateTime(Today, QTime(11, 2)), "", "", "");
        after.kart = 7;
        const LapRow alone = Lap(55, 1, 62000, QDateTime(Today, QTime(11, 3)), "", "", "");
        const QJsonArray rows = LapsJson({after, before, alone}, 0);
        QCOMPARE(rows[0]["kart"], 7);
        QCOMPARE(rows[1]["kart"], 7);
        QVERIFY(!rows[2].toObject().contains("kart"));
        QCOMPARE(rows[0]["best"], false);
        QCOMPARE(rows[1]["best"], true); // the kart's best, on its first transponder
        QCOMPARE(rows[2]["best"], true);

        RaceRow racer = Racer(34, 3, 185000, 61700, 61500, "", Today);
        racer.kart = 7;
        const QJsonObject standing = RaceStandingJson(RaceStandings({racer}).first(), 0);
        QCOMPARE(standing["kart"], 7);
        QCOMPARE(standing["transponder"], 34);
    }

    void raceGaps()
    {
        const QJsonObject race = Json(s->Request("/api/race"));
        // Results in the store while no race is under way read as a finished race; without results
        // the state is none, as raceUnderWay checks.
        QCOMPARE(race["state"], "finished");
        QCOMPARE(race["stateText"], "FINE!");
        const QJsonArray rows = race["standings"].toArray();
        QCOMPARE(rows[0]["name"], "Rossi");
        QCOMPARE(rows[0]["gap"], "");
        QCOMPARE(rows[1]["position"], 2);
        // 601500 - 600000 = 1500 ms. The gap is to the leader and the interval to the racer ahead;
        // in second place both are the same racer.
        QCOMPARE(rows[1]["gap"], "+01.500");
        QCOMPARE(rows[1]["interval"], "+01.500");
        // One lap down, 10 - 9 = 1, so the gap is told in laps and the shorter total time plays no
        // part.
        QCOMPARE(rows[2]["gap"], "+1 L");
        QCOMPARE(rows[2]["interval"], "+1 L");
        QCOMPARE(rows[0]["best"], "59.000");
        QCOMPARE(rows[0]["bestMs"], 59000);
    }

    // While a race runs: its clock and what is left, from the race settings
    // (5 minutes unless the operator changed them).
    void raceUnderWay()
    {
        // A station of its own, because the race started here would change what the shared one
        // answers, and because this one has to begin without results.
        WebStation w;
        QVERIFY(w.port);
        RaceMode &race = w.runtime->timing().race;
        QCOMPARE(Json(w.Request("/api/race"))["state"], "none");
        race.Start();
        race.StartClock(0, SystemMilliseconds() - 61000); // a minute and a second ago
        const QJsonObject running = Json(w.Request("/api/race"));
        QCOMPARE(running["state"], "running");
        // After 61 s the clock stands at 00:01:01, and of 300 s there are 239 left, 00:03:59.
        // Leaving out the last digit of the seconds gives a slow run some eight seconds before the
        // texts differ.
        QCOMPARE(running["stateText"].toString().left(7), "00:01:0");
        QCOMPARE(running["remaining"].toString().left(7), "00:03:5");
        QCOMPARE(running["minutes"], 5);
        race.Stop();
        QCOMPARE(Json(w.Request("/api/race"))["state"], "none"); // nobody crossed the line
    }

    void csv_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QByteArrayList>("lines");

        QTest::newRow("driver's laps") << "/api/laps.csv?transp=12&date=2026-12-13" << QByteArray("laps-2026-12-13-T12.csv")
            << QByteArrayList{"transponder,name,category,kind,lap,at,time,timeMs,split1,split1Ms,split2,split2Ms,split3,split3Ms",
                              "12,Rossi Mario,KZ2,lap,1,2026-12-13T09:00:00.000,1:10.000,70000,,,,,,"};
        QTest::newRow("text stays text") << "/api/laps.csv?date=2026-12-14&name=O%22Neil,%20Jr" << QByteArray("laps-2026-12-14-T8.csv")
            << QByteArrayList{"transponder,name,category,kind,lap,at,time,timeMs,split1,split1Ms,split2,split2Ms,split3,split3Ms",
                              "8,\"O\"\"Neil, Jr Seán\",Mini,lap,1,2026-12-14T10:06:00.000,1:06.000,66000,,,,,,"};
        QTest::newRow("race results") << "/api/race.csv" << QByteArray("race.csv")
            << QByteArrayList{"position,transponder,name,category,laps,total,totalMs,last,lastMs,best,bestMs,gap,interval,"
                              "penalties,disqualified",
                              "1,12,Rossi,,10,10:00.000,600000,1:00.000,60000,59.000,59000,,,,0",
                              "2,7,Bianchi,,10,10:01.500,601500,1:00.100,60100,59.500,59500,+01.500,+01.500,,0",
                              "3,8,Verdi,,9,9:50.000,590000,1:01.000,61000,1:00.000,60000,+1 L,+1 L,,0"};
    }
    void csv()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, fileName);
        QFETCH(QByteArrayList, lines);
        const WebAnswer a = s->Request(target);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.headers.value("content-type"), QByteArray("text/csv; charset=utf-8"));
        QCOMPARE(a.headers.value("content-disposition"), "attachment; filename=\"" + fileName + '"');
        QCOMPARE(a.body, lines.join("\r\n") + "\r\n");
    }

    // A spreadsheet opening the day's laps runs no formula from a name.
    void csvFormulaStaysText()
    {
        const WebAnswer a = s->Request("/api/laps.csv?transp=7");
        // The apostrophe in front of =1+2 makes it text to a spreadsheet. The markup stays as it
        // is, and the name gets no quotes, having neither comma nor quote in it.
        QVERIFY2(a.body.contains(",<script>x</script> Éva,'=1+2,"), a.body.constData());
    }

    // The addrWeb setting: no server unless it names an address to listen on.
    void listenAddress_data()
    {
        QTest::addColumn<QString>("addrWeb");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("empty: off") << "" << false << "" << 0;
        QTest::newRow("blank: off") << "  " << false << "" << 0;
        QTest::newRow("address, default port") << "127.0.0.1" << true << "127.0.0.1" << 8648;
        QTest::newRow("address and port") << "127.0.0.1:18080" << true << "127.0.0.1" << 18080;
        QTest::newRow("every interface") << "0.0.0.0:8080" << true << "0.0.0.0" << 8080;
        // An IPv6 address has colons of its own, so brackets set it apart from the port; they are
        // not part of the address.
        QTest::newRow("IPv6") << "[::1]:18081" << true << "::1" << 18081;
        QTest::newRow("localhost") << "localhost:18082" << true << "127.0.0.1" << 18082;
        QTest::newRow("a name is no address") << "track.example" << false << "" << 0;
        // Ports end at 65535. A bad port turns the server off; it does not fall back to 8648.
        QTest::newRow("bad port") << "127.0.0.1:99999" << false << "" << 0;
    }
    void listenAddress()
    {
        QFETCH(QString, addrWeb);
        QFETCH(bool, on);
        QFETCH(QString, address);
        QFETCH(int, port);
        const WebListenAddress at(addrWeb);
        QCOMPARE(at.on, on);
        // For a setting that is off, the address and port in the table are fillers and are not
        // compared.
        if (on) {
            QCOMPARE(at.address, QHostAddress(address));
            QCOMPARE(int(at.port), port);
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        QTest::newRow("post") << QByteArray("POST") << "/api/laps" << QByteArray("x=1") << 405;
        QTest::newRow("delete") << QByteArray("DELETE") << "/api/laps?transp=12" << QByteArray() << 405;
        QTest::newRow("put a page") << QByteArray("PUT") << "/" << QByteArray("<p>") << 405;
        // The target alone would be answered with 200; it is the body that brings the refusal.
        QTest::newRow("get with a body") << QByteArray("GET") << "/api/laps" << QByteArray(100, 'x') << 413;
        // A name over 64 characters would otherwise give 400, so 414 shows that the length of the
        // target is checked before its parameters.
        QTest::newRow("long target") << QByteArray("GET") << "/api/laps?name=" + QString(1100, 'a') << QByteArray() << 414;
    }
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const int before = s->db->laps.LapTableCount();
        QCOMPARE(s->Request(target, method, body).status, status);
        // The status alone would not show whether a refused request had changed the table, so the
        // rows are counted before and after.
        QCOMPARE(s->db->laps.LapTableCount(), before);
    }

    // Pages, scripts, answers and refusals alike tell the browser to run
    // only the station's own script and to take each file for what it says.
    void headers_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("live page") << "/" << QByteArray("text/html; charset=utf-8");
        QTest::newRow("driver page") << "/driver" << QByteArray("text/html; charset=utf-8");
        QTest::newRow("race page") << "/race" << QByteArray("text/html; charset=utf-8");
        QTest::newRow("script") << "/app.js" << QByteArray("text/javascript; charset=utf-8");
        QTest::newRow("style") << "/style.css" << QByteArray("text/css; charset=utf-8");
        QTest::newRow("answer") << "/api/laps" << QByteArray("application/json; charset=utf-8");
        QTest::newRow("refusal") << "/api/laps?transp=x" << QByteArray("application/json; charset=utf-8");
        QTest::newRow("missing") << "/nothing" << QByteArray("application/json; charset=utf-8");
    }
    void headers()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, type);
        const WebAnswer a = s->Request(target);
        QCOMPARE(a.headers.value("content-type"), type);
        const QByteArray policy = a.headers.value("content-security-policy");
        QVERIFY(policy.startsWith("default-src 'none'; script-src 'self';"));
        // The policy words unsafe-inline and unsafe-eval both contain this text; the first would
        // let script written into a page run, such as markup in a driver's name.
        QVERIFY(!policy.contains("unsafe"));
        // Keeps the browser from guessing a type other than the content-type given.
        QCOMPARE(a.headers.value("x-content-type-options"), QByteArray("nosniff"));
    }
};

// Runs on a QCoreApplication, which is enough for network and event loops, so the test needs no
// display.
QTEST_GUILESS_MAIN(TstWebApi)
#include "tst_webapi.moc"
