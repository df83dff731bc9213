// The live page's WebSocket with real sockets on loopback and passings
// through the station: laps reach a viewer numbered without holes, a viewer
// that comes back gets exactly what it missed, the number of viewers is
// bounded and a viewer that stops reading is dropped; the current session
// of the day's schedule reaches it too.

#include "WebStation.h"
#include "support/LoopbackReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

namespace {

// A phone's live page, reduced to its socket.
class Viewer : public QObject {
public:
    explicit Viewer(quint16 port)
    {
        connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
            if (m["type"] != "alive")
                messages.append(m);
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(port)));
    }
    bool Connected()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    void Hello(qint64 since, const QString &epoch)
    {
        socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"since", since}, {"epoch", epoch}}).toJson(QJsonDocument::Compact)));
    }
    bool AwaitCount(int n)
    {
        return QTest::qWaitFor([this, n] { return messages.size() >= n; }, 5000);
    }
    // The numbers of every message after the snapshot.
    QList<qint64> Sequence() const
    {
        QList<qint64> out;
        for (const QJsonObject &m : messages)
            if (m["type"] != "snapshot")
                out << m["seq"].toInteger();
        return out;
    }
    QList<QJsonObject> Laps() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &m : messages)
            if (m["type"] == "lap")
                out << m["lap"].toObject();
        return out;
    }

    QWebSocket socket;
    QList<QJsonObject> messages;
};

QList<qint64> Range(qint64 from, qint64 to)
{
    QList<qint64> out;
    for (qint64 i = from; i <= to; ++i)
        out << i;
    return out;
}

} // namespace

class TstWebLive : public QObject {
    Q_OBJECT

private slots:
    // The first greeting gets a snapshot; then every lap row, numbered one
    // after the other, with the lap as the pages show it.
    void lapsReachAViewer()
    {
        WebStation s;
        QVERIFY(s.port);
        s.db->drivers.SaveDriverName(5, "<b>Rossi</b>", "Mario");
        s.db->drivers.ReloadNames();
        Viewer v(s.port);
        QVERIFY(v.Connected());
        v.Hello(0, {});
        QVERIFY(v.AwaitCount(1));
        QCOMPARE(v.messages[0]["type"], "snapshot");
        QCOMPARE(v.messages[0]["seq"], 0);
        for (int i = 0; i < 4; ++i)
            s.Pass(5);
        // The first passing opens the run (a row without a time, which no
        // page shows); a named driver's laps also move the day's records.
        QVERIFY(QTest::qWaitFor([&] { return v.Laps().size() == 3; }, 5000));
        QCOMPARE(v.Sequence(), Range(1, v.messages.size() - 1));
        QCOMPARE(v.Laps()[0]["lap"], 1);
        const QJsonObject lap = v.Laps()[1];
        QCOMPARE(lap["transponder"], 5);
        QCOMPARE(lap["lap"], 2);
        QCOMPARE(lap["time"], "30.000");
        QCOMPARE(lap["timeMs"], 30000);
        QCOMPARE(lap["name"], "<b>Rossi</b> Mario");
        QCOMPARE(lap["best"], true); // as good as the first: still the best
        QCOMPARE(v.messages[0]["epoch"], v.messages[1]["epoch"]);
    }

    // A lap corrected at the station (a double lap split) gives the viewer
    // the day's laps again, the corrected ones among them.
    void correctedLapsReachAViewer()
    {
        WebStation s;
        QVERIFY(s.port);
        s.db->drivers.SaveDriverName(5, "Rossi", "Mario");
        for (int i = 0; i < 4; ++i)
            s.Pass(5);
        QVERIFY(s.db->journal.WaitWritten());
        Viewer v(s.port);
        QVERIFY(v.Connected());
        v.Hello(0, {});
        QVERIFY(v.AwaitCount(1));
        LapRow second;
        for (const LapRow &r : s.db->laps.Q_selGiri(5, std::nullopt))
            if (r.nGiro == 2)
                second = r;
        s.runtime->corrections().SplitLap(second, std::nullopt);
        QVERIFY(s.db->journal.WaitWritten());
        QVERIFY(QTest::qWaitFor([&] { return !v.messages.isEmpty() && v.messages.last()["type"] == "laps"; }, 5000));
        QStringList laps;
        for (const QJsonValue &lap : v.messages.last()["laps"].toArray())
            laps << QStringLiteral("%1=%2").arg(lap["lap"].toInt()).arg(lap["timeMs"].toInt());
        laps.sort();
        QCOMPARE(laps, (QStringList{"1=30000", "2=15000", "3=15000", "4=30000"}));
        const qint64 snapshot = v.messages[0]["seq"].toInteger(); // numbered on from it, without holes
        QCOMPARE(v.Sequence(), Range(snapshot + 1, snapshot + v.messages.size() - 1));
    }

    // The current session of the day's schedule, where the board and the
    // phones read it: in the snapshot, in a "session" message at each
    // change (not at every tick of its clock), and at /api/session.
    void sessionFollowsTheSchedule()
    {
        WebStation s(500, LiveTiming::DefaultViewerBacklog, 20);
        QVERIFY(s.port);
        const auto sessionOf = [&s] {
            const QJsonObject answer = QJsonDocument::fromJson(s.Request("/api/session").body).object();
            return answer.value("session");
        };
        QVERIFY(sessionOf().isNull()); // an empty day
        ScheduledSession practice;
        practice.name = "Libere";
        practice.minutes = 10;
        ScheduledSession race;
        race.name = "Finale";
        race.kind = SessionKind::Race;
        QVERIFY(s.runtime->schedule().SetSessions({practice, race}));
        QVERIFY(s.db->queries.WaitAnswered());
        Viewer v(s.port);
        QVERIFY(v.Connected());
        v.Hello(0, {});
        QVERIFY(v.AwaitCount(1));
        const QJsonObject before = v.messages[0]["session"].toObject();
        QCOMPARE(before["name"], "Libere");
        QCOMPARE(before["state"], "pending");
        QCOMPARE(before["next"], "Finale");
        QVERIFY(before["remainingMs"].isNull());

        QVERIFY(s.runtime->schedule().StartNext());
        s.Pass(5);
        s.Pass(5); // 30 s: his first lap of the session
        const auto sessionMessages = [&v] {
            QList<QJsonObject> out;
            for (const QJsonObject &m : v.messages)
                if (m["type"] == "session")
                    out << m["session"].toObject();
            return out;
        };
        QVERIFY(QTest::qWaitFor([&] {
            const QList<QJsonObject> m = sessionMessages();
            return !m.isEmpty() && !m.last()["standings"].toArray().isEmpty() &&
                   m.last()["standings"].toArray()[0].toObject()["laps"] == 1;
        }, 5000));
        const QJsonObject running = sessionMessages().last();
        QCOMPARE(running["kind"], "practice");
        QCOMPARE(running["state"], "running");
        QVERIFY(running["remainingMs"].toInteger() > 590000 && running["remainingMs"].toInteger() <= 600000);
        const QJsonObject first = running["standings"].toArray()[0].toObject();
        QCOMPARE(first["transp"], 5);
        QCOMPARE(first["best"], "30.000");
        const QJsonObject asked = sessionOf().toObject();
        QCOMPARE(asked["state"], "running");
        QCOMPARE(asked["standings"].toArray().size(), 1);

        // The clock runs on its own: no message while nothing changes.
        const qsizetype told = sessionMessages().size();
        s.runtime->schedule().Tick();
        QTest::qWait(100);
        QCOMPARE(sessionMessages().size(), told);

        QVERIFY(s.runtime->schedule().StopSession(0));
        QVERIFY(QTest::qWaitFor([&] { return sessionMessages().last()["name"] == "Finale"; }, 5000));
        QCOMPARE(sessionMessages().last()["state"], "pending");
    }

    // Reconnecting with the last number seen brings exactly the messages
    // missed; anything the station cannot vouch for brings a snapshot.
    void catchUp_data()
    {
        QTest::addColumn<int>("since"); // -1: the number last seen
        QTest::addColumn<bool>("sameEpoch");
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("last seen") << -1 << true << false;
        QTest::newRow("first time") << 0 << true << true;
        QTest::newRow("station restarted") << -1 << false << true;
        QTest::newRow("ahead of the station") << 999 << true << true;
    }
    void catchUp()
    {
        QFETCH(int, since);
        QFETCH(bool, sameEpoch);
        QFETCH(bool, snapshot);
        WebStation s;
        QVERIFY(s.port);
        qint64 seen = 0;
        QString epoch;
        {
            Viewer first(s.port);
            QVERIFY(first.Connected());
            first.Hello(0, {});
            QVERIFY(first.AwaitCount(1));
            s.Pass(1);
            s.Pass(1);
            s.Pass(1);
            QVERIFY(first.AwaitCount(3));
            seen = first.messages.last()["seq"].toInteger();
            epoch = first.messages.last()["epoch"].toString();
        }
        QVERIFY(QTest::qWaitFor([&] { return s.server->live().ViewerCount() == 0; }, 5000));
        for (int i = 0; i < 3; ++i)
            s.Pass(1); // while the phone sleeps
        QTRY_VERIFY(s.server->live().LastSequence() >= quint64(seen + 3));
        const qint64 newest = qint64(s.server->live().LastSequence());

        Viewer back(s.port);
        QVERIFY(back.Connected());
        back.Hello(since < 0 ? seen : since, sameEpoch ? epoch : QStringLiteral("elsewhere"));
        if (snapshot) {
            QVERIFY(back.AwaitCount(1));
            QCOMPARE(back.messages[0]["type"], "snapshot");
            QCOMPARE(back.messages[0]["seq"].toInteger(), newest);
            QCOMPARE(back.messages[0]["laps"].toArray().size(), 5);
        } else {
            QVERIFY(back.AwaitCount(int(newest - seen)));
            QCOMPARE(back.Sequence(), Range(seen + 1, newest));
        }
        s.Pass(1);
        QTRY_COMPARE(back.messages.last()["seq"].toInteger(), qint64(s.server->live().LastSequence()));
        QTest::qWait(100);
        // Nothing twice, nothing left out.
        QCOMPARE(back.Sequence(), Range(snapshot ? newest + 1 : seen + 1, qint64(s.server->live().LastSequence())));
    }

    void viewersBounded()
    {
        WebStation s(2);
        QVERIFY(s.port);
        Viewer a(s.port), b(s.port);
        QVERIFY(a.Connected());
        QVERIFY(b.Connected());
        QTRY_COMPARE(s.server->live().ViewerCount(), 2);
        Viewer c(s.port);
        QSignalSpy closed(&c.socket, &QWebSocket::disconnected);
        QVERIFY(closed.wait(5000));
        QCOMPARE(c.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QCOMPARE(c.socket.closeReason(), "Sorry, too many viewers");
        QCOMPARE(s.server->live().ViewerCount(), 2);
        a.socket.close();
        QTRY_COMPARE(s.server->live().ViewerCount(), 1);
        Viewer d(s.port); // a place came free
        QVERIFY(d.Connected());
        QTRY_COMPARE(s.server->live().ViewerCount(), 2);
    }

    // A client that says hello and then never reads: the station drops it
    // once the bound is reached, and the reading viewer goes on.
    void stuckViewerDropped()
    {
        WebStation s(500, 64 * 1024);
        QVERIFY(s.port);
        Viewer reading(s.port);
        QVERIFY(reading.Connected());
        reading.Hello(0, {});
        QVERIFY(reading.AwaitCount(1));

        // A small receive buffer, so that the kernel soon holds no more.
        const int stuck = LoopbackReader::Connect(s.port, 2048);
        QVERIFY(stuck >= 0);
        const QByteArray hello = "{\"since\":0}";
        const QByteArray request =
            "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        QCOMPARE(::send(stuck, request.constData(), size_t(request.size()), MSG_DONTWAIT), ssize_t(request.size()));
        QTRY_COMPARE(s.server->live().ViewerCount(), 2);
        // A masked text frame; a mask of zeros leaves the text as it is.
        const QByteArray frame = QByteArray("\x81") + char(0x80 | hello.size()) + QByteArray(4, '\0') + hello;
        QCOMPARE(::send(stuck, frame.constData(), size_t(frame.size()), MSG_DONTWAIT), ssize_t(frame.size()));
        QTRY_COMPARE(s.server->live().ViewerCount(), 2);

        // The kernel takes a few MB first; then the station's own bound counts.
        int passings = 0;
        while (s.server->live().ViewerCount() == 2 && passings < 20000) {
            s.Pass(1 + passings % 20);
            // The reading viewer is served between passings, as the timing
            // thread would be by the decoder's pace.
            if (++passings % 5 == 0)
                QTest::qWait(1);
        }
        QTRY_COMPARE(s.server->live().ViewerCount(), 1);
        // Laps still on their way to the web's thread go out too, and the
        // rows the store writer stores are news for the viewers as well.
        QVERIFY(s.db->journal.WaitWritten());
        QTRY_COMPARE(reading.messages.last()["seq"].toInteger(), qint64(s.server->live().LastSequence()));
        ::close(stuck);
    }
};

QTEST_GUILESS_MAIN(TstWebLive)
#include "tst_weblive.moc"
