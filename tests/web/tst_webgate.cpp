// The web server's limits, with real sockets on loopback against a real
// station: requests too large are refused as their bytes arrive, a client
// that sends its headers a byte at a time or nothing at all is cut off, a
// flood of sockets from one host cannot take every connection, and a live
// viewer that never says where it stands gives its place back. Meanwhile
// phones on other addresses still get their pages.

#include "WebStation.h"

#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <memory>
#include <vector>

namespace {

// Loopback is all of 127.0.0.0/8: each of these plays another machine.
QHostAddress Machine(int n) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(n + 1)); }

// A browser reduced to its socket.
struct RawClient {
    RawClient(quint16 port, const QHostAddress &from)
    {
        socket.bind(from);
        socket.connectToHost(QHostAddress::LocalHost, port);
        connected = socket.waitForConnected(3000);
    }
    // What came back until the station closed the connection or ms passed.
    QByteArray AnswerWithin(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < ms)
            socket.waitForReadyRead(50);
        return received += socket.readAll();
    }
    bool ClosedWithin(int ms)
    {
        AnswerWithin(ms);
        return socket.state() != QAbstractSocket::ConnectedState;
    }
    QTcpSocket socket;
    QByteArray received;
    bool connected = false;
};

// A whole request and its status line, from another machine than any flood.
QByteArray PageStatus(quint16 port, const QHostAddress &from)
{
    RawClient c(port, from);
    c.socket.write("GET / HTTP/1.1\r\nHost: station\r\nConnection: close\r\n\r\n");
    return c.AnswerWithin(5000).split('\r').value(0);
}

WebLimits Quick()
{
    WebLimits l;
    l.connections = 40;
    l.perAddress = 20;
    l.requestWithinMs = 600;
    l.greetWithinMs = 600;
    return l;
}

} // namespace

class TstWebGate : public QObject {
    Q_OBJECT
private slots:
    // Each part of a request over its size is answered with its status at
    // once, without waiting for the rest, and the connection is closed.
    void oversizedRequestsRefusedAsTheyArrive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("a request line without end")
            << QByteArray("GET /" + QByteArray(64 * 1024, 'a')) << QByteArray("HTTP/1.1 414 URI Too Long");
        QTest::newRow("headers without end")
            << QByteArray("GET / HTTP/1.1\r\n" + QByteArray(64 * 1024, 'h'))
            << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
        QTest::newRow("many headers")
            << QByteArray("GET / HTTP/1.1\r\n").append(QByteArray("X-Filler: 0123456789012345678901234567890123456789\r\n").repeated(400))
            << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
        QTest::newRow("a body of 100 MB announced")
            << QByteArray("POST /api/laps HTTP/1.1\r\nHost: station\r\nContent-Length: 100000000\r\n\r\n")
            << QByteArray("HTTP/1.1 413 Payload Too Large");
        QTest::newRow("a chunked body")
            << QByteArray("POST /api/laps HTTP/1.1\r\nHost: station\r\nTransfer-Encoding: chunked\r\n\r\n")
            << QByteArray("HTTP/1.1 413 Payload Too Large");
    }
    void oversizedRequestsRefusedAsTheyArrive()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, status);
        WebStation s(10, LiveTiming::DefaultViewerBacklog, 20, Quick());
        QVERIFY(s.port);
        RawClient c(s.port, Machine(1));
        QVERIFY(c.connected);
        c.socket.write(bytes);
        QVERIFY(c.ClosedWithin(3000));
        QCOMPARE(c.received.split('\r').value(0), status);
        QCOMPARE(PageStatus(s.port, Machine(2)), QByteArray("HTTP/1.1 200 OK"));
    }

    // A client that drips its headers (a byte every 100 ms, never ending
    // them) is cut off once its time for a whole request is up; a phone
    // beside it gets its page meanwhile, and a phone that is done with a
    // request may send the next one.
    void slowHeadersCutOff()
    {
        WebStation s(10, LiveTiming::DefaultViewerBacklog, 20, Quick());
        QVERIFY(s.port);
        RawClient slow(s.port, Machine(1));
        QVERIFY(slow.connected);
        slow.socket.write("GET / HTTP/1.1\r\n");
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 40 && slow.socket.state() == QAbstractSocket::ConnectedState; ++i) {
            slow.socket.write("X");
            slow.socket.waitForBytesWritten(100);
            slow.AnswerWithin(100);
            if (i == 2)
                QCOMPARE(PageStatus(s.port, Machine(2)), QByteArray("HTTP/1.1 200 OK"));
        }
        QVERIFY(slow.ClosedWithin(1000));
        QVERIFY2(t.elapsed() < 3000, "the slow client kept its connection");

        RawClient steady(s.port, Machine(3));
        for (int i = 0; i < 3; ++i) {
            steady.socket.write("GET /style.css HTTP/1.1\r\nHost: station\r\n\r\n");
            QTest::qWait(400); // each request well within its time, the three together not
        }
        QCOMPARE(steady.AnswerWithin(300).count("HTTP/1.1 200 OK"), 3);
    }

    // Sockets that connect and send nothing: one host gets its share of the
    // connections, the rest are refused at once; every silent socket is
    // closed when its time is up; other hosts get pages all along.
    void socketFloodBounded()
    {
        const WebLimits limits = Quick();
        WebStation s(10, LiveTiming::DefaultViewerBacklog, 20, limits);
        QVERIFY(s.port);
        std::vector<std::unique_ptr<RawClient>> flood;
        for (int i = 0; i < 3 * limits.perAddress; ++i)
            flood.push_back(std::make_unique<RawClient>(s.port, Machine(1)));
        QTest::qWait(200);
        int refused = 0;
        for (auto &c : flood) {
            c->AnswerWithin(0);
            if (c->received.startsWith("HTTP/1.1 503"))
                ++refused;
        }
        QCOMPARE(refused, 2 * limits.perAddress);
        QCOMPARE(PageStatus(s.port, Machine(2)), QByteArray("HTTP/1.1 200 OK"));
        for (auto &c : flood)
            QVERIFY(c->ClosedWithin(limits.requestWithinMs + 2000));
        // Their places are free again.
        QCOMPARE(PageStatus(s.port, Machine(1)), QByteArray("HTTP/1.1 200 OK"));
    }

    // The connections in all: many hosts together cannot go past the limit.
    void connectionsInAllBounded()
    {
        WebLimits limits = Quick();
        limits.requestWithinMs = 5000;
        WebStation s(10, LiveTiming::DefaultViewerBacklog, 20, limits);
        QVERIFY(s.port);
        std::vector<std::unique_ptr<RawClient>> crowd;
        for (int i = 0; i < limits.connections; ++i)
            crowd.push_back(std::make_unique<RawClient>(s.port, Machine(10 + i % 5)));
        QTest::qWait(200);
        RawClient late(s.port, Machine(30));
        QCOMPARE(late.AnswerWithin(2000).split('\r').value(0), QByteArray("HTTP/1.1 503 Service Unavailable"));
        crowd.clear();
        QTRY_COMPARE(PageStatus(s.port, Machine(30)), QByteArray("HTTP/1.1 200 OK"));
    }

    // A WebSocket that never greets holds its viewer place only for a while.
    void silentViewerGivesItsPlaceBack()
    {
        WebStation s(1, LiveTiming::DefaultViewerBacklog, 20, Quick());
        QVERIFY(s.port);
        const QUrl live(QStringLiteral("ws://127.0.0.1:%1/live").arg(s.port));
        QWebSocket silent;
        silent.open(live);
        QTRY_COMPARE(s.server->live().ViewerCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 3000);
        QCOMPARE(s.server->live().ViewerCount(), 0);

        QWebSocket phone;
        QList<QString> got;
        connect(&phone, &QWebSocket::textMessageReceived, this, [&](const QString &m) { got << m; });
        connect(&phone, &QWebSocket::connected, this, [&] { phone.sendTextMessage("{\"since\":0}"); });
        phone.open(live);
        QTRY_VERIFY(!got.isEmpty());
        QVERIFY(got.first().contains("\"type\":\"snapshot\""));
        QTest::qWait(1000); // a viewer that greeted stays
        QCOMPARE(phone.state(), QAbstractSocket::ConnectedState);
    }
};

QTEST_GUILESS_MAIN(TstWebGate)
#include "tst_webgate.moc"
