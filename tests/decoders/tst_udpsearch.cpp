// The network search of the P3 and MyWer readers against a decoder played
// by a UDP socket on loopback, on a clock the test moves.

#include "decoders/UdpSearch.h"

#include <QNetworkDatagram>
#include <QTest>

// Checks that UdpSearch sends its requests, gathers the replies and hands them over once, when its
// time is up. A plain QUdpSocket reads the requests and answers to the address and port they came
// from. The time is an argument of Begin and Serve, so the test passes the deadline without
// waiting for it.
class TstUdpSearch : public QObject {
    Q_OBJECT

    static QNetworkDatagram Next(QUdpSocket &socket)
    {
        // On a timeout the empty datagram makes the caller's comparison fail.
        if (!socket.hasPendingDatagrams() && !QTest::qWaitFor([&] { return socket.hasPendingDatagrams(); }, 5000))
            return {};
        return socket.receiveDatagram();
    }

private slots:
    void gathersTheAnswersUntilItsTimeIsUp()
    {
        QUdpSocket decoder;
        QVERIFY(decoder.bind(QHostAddress::LocalHost, 0));
        UdpSearch search;
        const uint32_t start = 1000;
        QCOMPARE(search.Begin({QHostAddress::LocalHost, decoder.localPort(), 0}, {"first", "second"}, start),
                 QString());
        QVERIFY(search.Running());

        const QNetworkDatagram first = Next(decoder);
        QCOMPARE(first.data(), QByteArray("first"));
        QCOMPARE(Next(decoder).data(), QByteArray("second"));
        decoder.writeDatagram("decoder A", first.senderAddress(), quint16(first.senderPort()));
        decoder.writeDatagram("decoder B", first.senderAddress(), quint16(first.senderPort()));
        QTest::qWait(200);

        // At exactly SearchMs after the start the search still runs; one tick later it ends and
        // gives its answers.
        QVERIFY(!search.Serve(start + UdpSearch::SearchMs));
        QVERIFY(search.Running());
        const std::optional<QList<QByteArray>> answers = search.Serve(start + UdpSearch::SearchMs + 1);
        QVERIFY(answers);
        QCOMPARE(*answers, QList<QByteArray>({"decoder A", "decoder B"}));
        QVERIFY(!search.Running());
        QVERIFY(!search.Serve(start + 2 * UdpSearch::SearchMs));

        // A second search starts empty.
        QCOMPARE(search.Begin({QHostAddress::LocalHost, decoder.localPort(), 0}, {"again"}, start), QString());
        QCOMPARE(Next(decoder).data(), QByteArray("again"));
        // A finished search that heard nothing gives an empty list, which is different from the
        // missing value of an unfinished one.
        QCOMPARE(search.Serve(start + UdpSearch::SearchMs + 1), std::optional<QList<QByteArray>>(QList<QByteArray>()));
    }
};

QTEST_MAIN(TstUdpSearch)
#include "tst_udpsearch.moc"
