// What the big-screen board is fed, through the real web server on
// loopback: the session it follows (practice, a race under way, a race's
// results, the next practice), the practice standings with their bests, cut
// laps and gaps, the day's best laps, and a lap reaching the board's socket
// and its standings together.

#include "WebStation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>

namespace {

const QDate Today(2026, 12, 14);

QJsonObject Json(const WebAnswer &a)
{
    return QJsonDocument::fromJson(a.body).object();
}

// "12@10:00:00=61000 7#3@10:00:30=pitin …": transponder (and the kart that
// carried it), time of day, lap time in ms or a pit mark; names are
// "Driver<transponder>", 99 is disabled.
void StoreLaps(WebStation &s, const QString &laps)
{
    for (const QString &item : laps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QRegularExpression(QStringLiteral("[@=]")));
        QVERIFY2(parts.size() == 3, qPrintable(item));
        LapRow r;
        const QStringList who = parts[0].split(QLatin1Char('#'));
        r.transp = who[0].toInt();
        r.kart = who.value(1).toInt();
        r.data = QDateTime(Today, QTime::fromString(parts[1], QStringLiteral("hh:mm:ss")));
        r.cognome = QStringLiteral("Driver%1").arg(r.transp);
        if (parts[2] == QLatin1String("pitin")) {
            r.tipo = 1;
        } else {
            r.tempo = parts[2].toInt();
            r.nGiro = 1;
        }
        s.db->laps.AppendLap(r);
    }
}

// Each row as "transponder[#kart] laps best last gap", cut laps as "cut".
QString Standings(const QJsonObject &board)
{
    QStringList rows;
    for (const QJsonValue &v : board["standings"].toArray()) {
        const QJsonObject r = v.toObject();
        const QString kart = r.contains("kart") ? QStringLiteral("#%1").arg(r["kart"].toInt()) : QString();
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(QString::number(r["transponder"].toInt()) + kart)
                    .arg(r["laps"].toInt())
                    .arg(r["best"].toString("-"), r["lastCut"].toBool() ? QStringLiteral("cut") : r["last"].toString("-"),
                         r["gap"].toString().isEmpty() ? QStringLiteral("-") : r["gap"].toString());
    }
    return rows.join(QLatin1String(" | "));
}

} // namespace

class TstWebBoard : public QObject {
    Q_OBJECT

private slots:
    // Practice: the fastest best lap leads and the others trail it by their
    // best; a lap under the minimum (20 s) is shown as the last but is never
    // a best, a pit passing is no lap, and a disabled transponder is not
    // there at all.
    void practiceStandings_data()
    {
        QTest::addColumn<QString>("laps");
        QTest::addColumn<QString>("standings");
        QTest::addColumn<QString>("lastLap"); // transponder and time of the newest lap

        QTest::newRow("by best, gap to the fastest")
            << "12@11:58:00=62000 7@11:58:10=60500 12@11:59:00=61000 7@11:59:10=63000"
            << "7 2 1:00.500 1:03.000 - | 12 2 1:01.000 1:01.000 +00.500" << "7 1:03.000";
        QTest::newRow("a cut lap is last, never best")
            << "12@11:58:00=61000 12@11:58:30=15000" << "12 2 1:01.000 cut -" << "12 15.000";
        QTest::newRow("only cut laps: behind every best")
            << "5@11:58:00=15000 12@11:58:30=65000" << "12 1 1:05.000 1:05.000 - | 5 1 - cut -" << "12 1:05.000";
        QTest::newRow("a pit passing is no lap")
            << "12@11:58:00=61000 12@11:59:00=pitin" << "12 1 1:01.000 1:01.000 -" << "12 1:01.000";
        QTest::newRow("a disabled kart is not shown")
            << "99@11:58:00=50000 12@11:58:30=61000" << "12 1 1:01.000 1:01.000 -" << "12 1:01.000";
        QTest::newRow("laps before a quiet pause belong to the session before")
            << "12@11:50:00=59000 7@11:56:00=61000 7@11:58:00=60000" << "7 2 1:00.000 1:00.000 -" << "7 1:00.000";
        QTest::newRow("a kart that changed transponder is one runner")
            << "12#5@11:58:00=61000 13#5@11:59:00=60500 7@11:59:10=60800"
            << "13#5 2 1:00.500 1:00.500 - | 7 1 1:00.800 1:00.800 +00.300" << "7 1:00.800";
        QTest::newRow("a short stop keeps the session")
            << "12@11:55:00=59000 7@11:57:30=61000" << "12 1 59.000 59.000 - | 7 1 1:01.000 1:01.000 +02.000"
            << "7 1:01.000";
    }
    void practiceStandings()
    {
        QFETCH(QString, laps);
        QFETCH(QString, standings);
        QFETCH(QString, lastLap);
        WebStation s;
        QVERIFY(s.port);
        s.db->drivers.AddToBlacklist(99);
        StoreLaps(s, laps);
        const QJsonObject board = Json(s.Request("/api/board"));
        QCOMPARE(board["session"]["kind"], "practice");
        QCOMPARE(board["session"]["running"], true);
        QCOMPARE(Standings(board), standings);
        const QJsonObject newest = board["lastLap"].toObject();
        QCOMPARE(QStringLiteral("%1 %2").arg(newest["transponder"].toInt()).arg(newest["time"].toString()), lastLap);
    }

    // Which session the board follows, and whether it runs (standings) or
    // rests (the rotation, with that session's standings as its results).
    void session_data()
    {
        QTest::addColumn<QString>("laps");
        QTest::addColumn<bool>("race");      // a race is kept
        QTest::addColumn<bool>("raceToday"); // ... of today, else of yesterday
        QTest::addColumn<bool>("raceOn");    // a race is running
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("karts"); // transponders in standings order

        QTest::newRow("no laps yet") << "" << false << false << false << "practice" << false << "";
        QTest::newRow("karts on track") << "12@11:59:00=61000" << false << false << false << "practice" << true << "12";
        QTest::newRow("track quiet: the last practice's results")
            << "12@11:55:00=61000" << false << false << false << "practice" << false << "12";
        QTest::newRow("race under way") << "12@11:59:00=61000" << false << false << true << "race" << true << "";
        QTest::newRow("race over, karts in the pits") << "" << true << true << false << "race" << false << "1 2";
        QTest::newRow("race over, the lap back to the pits")
            << "12@11:41:00=70000" << true << true << false << "race" << false << "1 2";
        QTest::newRow("practice again after the race")
            << "12@11:41:00=70000 7@11:58:00=62000" << true << true << false << "practice" << true << "7";
        QTest::newRow("yesterday's race is not today's session")
            << "12@11:41:00=70000" << true << false << false << "practice" << false << "12";
    }
    void session()
    {
        QFETCH(QString, laps);
        QFETCH(bool, race);
        QFETCH(bool, raceToday);
        QFETCH(bool, raceOn);
        QFETCH(QString, kind);
        QFETCH(bool, running);
        QFETCH(QString, karts);
        WebStation s;
        QVERIFY(s.port);
        StoreLaps(s, laps);
        if (race) {
            // The race's last crossings, at 11:40.
            const QDate day = raceToday ? Today : Today.addDays(-1);
            RaceRow first = Racer(1, 10, 600000, 60000, 59000, "Rossi", day);
            first.data = QDateTime(day, QTime(11, 40));
            RaceRow second = Racer(2, 9, 590000, 61000, 60000, "Verdi", day);
            second.data = QDateTime(day, QTime(11, 39, 30));
            s.db->races.SaveRaceRow(first);
            s.db->races.SaveRaceRow(second);
        }
        if (raceOn)
            s.runtime->timing().race.Start();
        const QJsonObject board = Json(s.Request("/api/board"));
        QCOMPARE(board["session"]["kind"].toString(), kind);
        QCOMPARE(board["session"]["running"].toBool(), running);
        QStringList order;
        for (const QJsonValue &r : board["standings"].toArray())
            order << QString::number(r["transponder"].toInt());
        QCOMPARE(order.join(' '), karts);
        QCOMPARE(board.contains("race"), kind == "race");
    }

    // A session of the day's schedule: the board follows it by its name,
    // with the schedule's standings and each kart's last lap; stopped, it
    // stays as the results.
    void scheduledSession()
    {
        WebStation s;
        QVERIFY(s.port);
        ScheduleRunner &runner = s.runtime->schedule();
        ScheduledSession libere;
        libere.name = QStringLiteral("Libere 1");
        libere.kind = SessionKind::Practice;
        QVERIFY(runner.SetSessions({libere}));
        QVERIFY(s.db->queries.WaitAnswered());
        QVERIFY(runner.StartSession(0));
        for (const auto &[transp, ms] : {std::pair{12, 1000}, {7, 2000}, {12, 62000}, {7, 61500}, {12, 122500}})
            s.runtime->OnPassing(PassingAt(FinishLine, transp, ms));
        QVERIFY(s.db->journal.WaitWritten());
        const QJsonObject board = Json(s.Request("/api/board"));
        QCOMPARE(board["session"]["title"], "Libere 1");
        QCOMPARE(board["session"]["kind"], "practice");
        QCOMPARE(board["session"]["running"], true);
        QCOMPARE(Standings(board), "7 1 59.500 59.500 - | 12 2 1:00.500 1:00.500 +01.000");

        QVERIFY(runner.StopSession(0));
        const QJsonObject results = Json(s.Request("/api/board"));
        QCOMPARE(results["session"]["title"], "Libere 1");
        QCOMPARE(results["session"]["running"], false);
        QCOMPARE(Standings(results), "7 1 59.500 - - | 12 2 1:00.500 - +01.000");
    }

    // A qualifying of the day's schedule under way whose own standings have
    // nothing yet (laps the station did not time itself): the board names it
    // and ranks only the laps since it started, whatever came before.
    void scheduledSessionLapsSinceItStarted()
    {
        WebStation s;
        QVERIFY(s.port);
        StoreLaps(s, "12@11:50:00=58000 7@11:50:30=63000");
        ScheduledSession qualifying;
        qualifying.name = "Qualifica A";
        qualifying.kind = SessionKind::Qualifying;
        QVERIFY(s.runtime->schedule().SetSessions({qualifying}));
        QVERIFY(s.db->queries.WaitAnswered());
        QCOMPARE(Json(s.Request("/api/board"))["session"].toObject()["title"].toString(), QString("Free practice"));
        QVERIFY(s.runtime->schedule().StartNext()); // at 12:00
        StoreLaps(s, "12@12:01:00=61000 7@12:01:30=60500");
        const QJsonObject board = Json(s.Request("/api/board"));
        QCOMPARE(board["session"].toObject()["title"].toString(), QString("Qualifica A"));
        QCOMPARE(board["session"].toObject()["running"].toBool(), true);
        QCOMPARE(Standings(board), QString("7 1 1:00.500 1:00.500 - | 12 1 1:01.000 1:01.000 +00.500"));
    }

    // The day's best laps: one per kart (a tie of its own best is listed
    // once), fastest first, at most the board's ten, no disabled kart.
    void dayBest()
    {
        WebStation s;
        QVERIFY(s.port);
        s.db->drivers.AddToBlacklist(99);
        QString laps = QStringLiteral("12@10:00:00=61000 12@10:01:00=61000 99@10:02:00=40000 ");
        for (int k = 0; k < 12; ++k)
            laps += QStringLiteral("%1@10:%2:00=%3 ").arg(20 + k).arg(10 + k, 2, 10, QLatin1Char('0')).arg(62000 + k * 100);
        StoreLaps(s, laps);
        const QJsonArray best = Json(s.Request("/api/board"))["dayBest"].toArray();
        QCOMPARE(best.size(), WebApi::BoardDayBest);
        QStringList order;
        for (const QJsonValue &b : best)
            order << QStringLiteral("%1:%2").arg(b["position"].toInt()).arg(b["transponder"].toInt());
        QCOMPARE(order.join(' '), "1:12 2:20 3:21 4:22 5:23 6:24 7:25 8:26 9:27 10:28");
        QCOMPARE(best[0]["time"], "1:01.000");
    }

    // The board's road for a lap: the passing reaches its socket as a lap
    // message, and the board's next question has it in the standings and as
    // the last lap, its best mark as the phones have it.
    void lapReachesBoard()
    {
        WebStation s;
        QVERIFY(s.port);
        s.db->drivers.SaveDriverName(12, "Rossi", "Mario");
        QWebSocket socket;
        QList<QJsonObject> laps;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString &text) {
            const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
            if (m["type"] == "snapshot")
                return;
            if (m["type"] == "lap")
                laps.append(m["lap"].toObject());
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(s.port)));
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
        socket.sendTextMessage(R"({"since": 0, "epoch": ""})");
        s.Pass(12); // opens the run: no lap yet
        for (int lap = 1; lap <= 3; ++lap) {
            s.Pass(12);
            QVERIFY(QTest::qWaitFor([&] { return laps.size() == lap; }, 5000));
            const QJsonObject board = Json(s.Request("/api/board"));
            QCOMPARE(board["lastLap"]["idx"], laps.last()["idx"]);
            QCOMPARE(board["lastLap"]["name"], "Rossi Mario");
            QCOMPARE(board["lastLap"]["best"], laps.last()["best"]); // marked as the phones mark it
            const QJsonObject row = board["standings"][0].toObject();
            QCOMPARE(row["laps"].toInt(), lap);
            QCOMPARE(row["last"], "30.000");
        }
    }
};

QTEST_GUILESS_MAIN(TstWebBoard)
#include "tst_webboard.moc"
