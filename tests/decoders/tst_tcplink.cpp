// The network readers' TCP link against a server on loopback: bytes both
// ways, a dropped link taken up again, and a peer that closes every
// connection at once.

#include "decoders/TcpLink.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// Follows one link through connecting, an exchange of bytes, a drop and its return, and counts how
// often another comes back to a peer that closes on it. The server and its sockets live on the
// test's thread, so they progress only while a QTest wait runs events. Each test listens on port
// 0, which lets the system pick a free port, and hands that port to the link.
class TstTcpLink : public QObject {
    Q_OBJECT
private slots:
    void carriesBytesAndComesBackAfterADrop()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TcpLink link(QStringLiteral("127.0.0.1"), server.serverPort(), 40, 1000);
        QSignalSpy connected(&link, &TcpLink::Connected);
        QSignalSpy lost(&link, &TcpLink::Lost);
        QSignalSpy received(&link, &TcpLink::Received);
        // Nothing is connected before Open, and Write tells so by returning false.
        QVERIFY(!link.Write("early"));
        link.Open();
        QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000));
        QTcpSocket *peer = server.nextPendingConnection();
        QVERIFY(QTest::qWaitFor([&] { return connected.size() == 1; }, 5000));
        QVERIFY(link.IsConnected());

        QVERIFY(link.Write("to the decoder"));
        // TCP may deliver the text in pieces, so the wait is for all 14 bytes before readAll takes
        // them.
        QVERIFY(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 14; }, 5000));
        QCOMPARE(peer->readAll(), QByteArray("to the decoder"));
        peer->write("from the decoder");
        QVERIFY(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
        QCOMPARE(received.first().first().toByteArray(), QByteArray("from the decoder"));

        peer->abort();
        QVERIFY(QTest::qWaitFor([&] { return !lost.isEmpty(); }, 5000));
        // Open is not called again: the link reconnects by itself after the drop.
        QVERIFY(QTest::qWaitFor([&] { return connected.size() == 2; }, 5000));
        QCOMPARE(lost.size(), 1);
        // The first connection has already left the queue, so a pending one must be the second.
        QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000));
    }

    void peerClosingAtOnceIsAskedAtMostEveryPause()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int accepted = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *peer = server.nextPendingConnection()) {
                ++accepted;
                peer->close();
                peer->deleteLater();
            }
        });
        TcpLink link(QStringLiteral("127.0.0.1"), server.serverPort(), 100, 1000);
        link.Open();
        QTest::qWait(1000);
        // One attempt a pause at the most: about ten, far from a busy loop.
        QVERIFY2(accepted >= 2 && accepted <= 15, qPrintable(QString::number(accepted)));
    }
};

QTEST_MAIN(TstTcpLink)
#include "tst_tcplink.moc"
