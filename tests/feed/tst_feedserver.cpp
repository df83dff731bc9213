// The lap feed server with real clients on loopback.

#include "codec/FeedMessages.h"
#include "feed/DataNetwork.h"
#include "support/FeedClient.h"
#include "support/LoopbackReader.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray Records(int id, const QList<TDatiRecord> &records = {}) { return EncodeRecordsMessage(records, id); }

FeedLap Lap(int transp, int lapNo)
{
    return FeedLap{transp, lapNo, QDateTime(QDate(2026, 12, 14), QTime(12, 0)), 60000, QString::number(transp), 60.0f};
}

// Loopback is all of 127.0.0.0/8: each of these plays another machine.
QHostAddress Machine(int n) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(n + 1)); }

} // namespace

class TstFeedServer : public QObject {
    Q_OBJECT
private slots:
    void recordsBannerAndLapsInOrder()
    {
        TDataNet net(QHostAddress::LocalHost, 0);
        QObject window;
        net.SetNotifyWindow(&window);
        QSignalSpy status(&net, &TDataNet::netStatus);
        QVERIFY(net.SetListening(true));

        FeedClient first(net.ListeningPort());
        QCOMPARE(first.Take(2), (QList<QByteArray>{Records(0), FeedGreeting()}));
        QCOMPARE(status.takeFirst(), (QList<QVariant>{1, 1}));

        // The day's records change, then a second client: both get the full
        // records again, the newcomer before its banner.
        const QList<TDatiRecord> day{{62345, "Rossi Mario", "KZ2"}, {58000, "Verdi Anna", "125"}};
        net.SendRecords(day, 1);
        QCOMPARE(first.Take(1), QList<QByteArray>{Records(1, {day[1]})});
        FeedClient second(net.ListeningPort());
        QCOMPARE(second.Take(2), (QList<QByteArray>{Records(2, day), FeedGreeting()}));
        QCOMPARE(first.Take(1), QList<QByteArray>{Records(2, day)});
        QCOMPARE(net.ClientCount(), 2);

        // One message number each whatever the number of clients, in the
        // order they were made; index 0 is that record alone, -1 all.
        QList<QByteArray> expected;
        for (int i = 0; i < 20; ++i) {
            expected << EncodeLapMessage(Lap(100 + i, i), 3 + i);
            net.SendLap(Lap(100 + i, i));
        }
        net.SendRecords(day, 0);
        expected << Records(23, {day[0]});
        net.SendRecords(day, -1);
        expected << Records(24, day);
        QCOMPARE(first.Take(22), expected);
        QCOMPARE(second.Take(22), expected);

        second.socket.disconnectFromHost();
        QTRY_COMPARE(net.ClientCount(), 1);
        QCOMPARE(status.last(), (QList<QVariant>{1, 2}));
    }

    void thirtyFirstClientIsTurnedAway()
    {
        TDataNet net(QHostAddress::LocalHost, 0);
        QVERIFY(net.SetListening(true));
        std::vector<std::unique_ptr<FeedClient>> clients;
        for (int i = 0; i < TDataNet::MaxClients; ++i) {
            clients.push_back(std::make_unique<FeedClient>(net.ListeningPort(), Machine(i % 3)));
            QCOMPARE(clients.back()->Take(2), (QList<QByteArray>{Records(i), FeedGreeting()}));
        }
        FeedClient extra(net.ListeningPort(), Machine(3));
        QCOMPARE(extra.Take(1), QList<QByteArray>{FeedBusy()});
        QTRY_COMPARE(extra.socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(net.ClientCount(), TDataNet::MaxClients);

        // Each of the thirty got the records at every later arrival, not at
        // the refused one's, and keeps its feed.
        net.SendLap(Lap(5, 1));
        for (int i = 0; i < TDataNet::MaxClients; ++i) {
            QList<QByteArray> expected;
            for (int id = i + 1; id < TDataNet::MaxClients; ++id)
                expected << Records(id);
            expected << EncodeLapMessage(Lap(5, 1), TDataNet::MaxClients);
            QCOMPARE(clients[size_t(i)]->Take(int(expected.size())), expected);
            QCOMPARE(clients[size_t(i)]->socket.state(), QAbstractSocket::ConnectedState);
        }
    }

    // A refused connection sends nothing to the clients already in: the
    // next thing a scoreboard hears is the next lap.
    void aRefusedConnectionSendsNothingToTheOthers()
    {
        TDataNet net(QHostAddress::LocalHost, 0);
        net.SetMaxClientsPerAddress(1);
        QVERIFY(net.SetListening(true));
        FeedClient kept(net.ListeningPort(), Machine(0));
        QCOMPARE(kept.Take(2), (QList<QByteArray>{Records(0), FeedGreeting()}));
        std::vector<std::unique_ptr<FeedClient>> refused;
        for (int i = 0; i < 5; ++i) {
            refused.push_back(std::make_unique<FeedClient>(net.ListeningPort(), Machine(0)));
            QCOMPARE(refused.back()->Take(1), QList<QByteArray>{FeedBusy()});
            QTRY_COMPARE(refused.back()->socket.state(), QAbstractSocket::UnconnectedState);
        }
        QCOMPARE(net.ClientCount(), 1);
        net.SendLap(Lap(7, 1));
        QCOMPARE(kept.Take(1), QList<QByteArray>{EncodeLapMessage(Lap(7, 1), 1)});
    }

    void aRefusedNewcomerThatResetsTakesNobodyWithIt()
    {
        TDataNet net(QHostAddress::LocalHost, 0);
        net.SetMaxClientsPerAddress(1);
        QVERIFY(net.SetListening(true));
        FeedClient kept(net.ListeningPort(), Machine(0));
        QCOMPARE(kept.Take(2).value(1), FeedGreeting());
        // A newcomer over the limit that is gone (reset) before the station
        // writes to it: the write fails at once.
        for (int i = 0; i < 5; ++i) {
            const int s = LoopbackReader::Connect(net.ListeningPort());
            QVERIFY(s >= 0);
            const linger reset{1, 0};
            ::setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(s);
        }
        QTest::qWait(200);
        QCOMPARE(net.ClientCount(), 1);
        net.SendLap(Lap(7, 1));
        // Nothing of the newcomers came before the lap.
        QCOMPARE(kept.Take(1), QList<QByteArray>{EncodeLapMessage(Lap(7, 1), 1)});
        QCOMPARE(kept.socket.state(), QAbstractSocket::ConnectedState);
    }

    // A scoreboard reads each field of a lap and a records message from its
    // quotes and brackets: a name made of them shows as text in its own
    // field, and the fields after it keep their values.
    void aNameCannotForgeAField()
    {
        TDataNet net(QHostAddress::LocalHost, 0);
        QVERIFY(net.SetListening(true));
        FeedClient board(net.ListeningPort());
        QCOMPARE(board.Take(2).value(1), FeedGreeting());
        const QString forger = QStringLiteral("X\",G99,V999.0><id = 0><END_LAP_FREE>\x03<LAP_FREE><Lap = 00:00:01.000");
        FeedLap lap = Lap(12, 4);
        lap.driverName = forger;
        net.SendLap(lap);
        net.SendRecords({{60000, forger, QStringLiteral("KZ\"><Record = T0")}}, -1);
        const QList<QByteArray> got = board.Take(2);
        QCOMPARE(got.size(), 2);
        static const QRegularExpression lapShape(QStringLiteral(
            "^<LAP_FREE><Lap = 00:01:00\\.000,D[0-9.]+,T12,N\"([^\"<>]*)\",G4,V60\\.000000><id = 1><END_LAP_FREE>\x03$"));
        const QRegularExpressionMatch m = lapShape.match(QString::fromLatin1(got[0]));
        QVERIFY2(m.hasMatch(), got[0].constData());
        QCOMPARE(m.captured(1), QStringLiteral("X',G99,V999.0)(id = 0)(END_LAP_FREE)?(LAP_FREE)(Lap = 00:00:01.000"));
        static const QRegularExpression recordsShape(QStringLiteral(
            "^<RECORD_FREE><Record = T[0-9.]+,N\"([^\"<>]*)\",C\"([^\"<>]*)\"><id = 2><END_RECORD_FREE>\x03$"));
        const QRegularExpressionMatch r = recordsShape.match(QString::fromLatin1(got[1]));
        QVERIFY2(r.hasMatch(), got[1].constData());
        QCOMPARE(r.captured(2), QStringLiteral("KZ')(Record = T0"));
    }

    void oneMachineCannotTakeEverySlot()
    {
        TDataNet net(QHostAddress::LocalHost, 0);
        net.SetMaxClientsPerAddress(2);
        QVERIFY(net.SetListening(true));
        FeedClient a(net.ListeningPort(), Machine(0)), b(net.ListeningPort(), Machine(0));
        QCOMPARE(a.Take(2).value(1), FeedGreeting());
        QCOMPARE(b.Take(2).value(1), FeedGreeting());
        FeedClient third(net.ListeningPort(), Machine(0));
        QCOMPARE(third.Take(1), QList<QByteArray>{FeedBusy()});
        QTRY_COMPARE(third.socket.state(), QAbstractSocket::UnconnectedState);
        // A scoreboard on another machine still gets in.
        FeedClient scoreboard(net.ListeningPort(), Machine(1));
        QCOMPARE(scoreboard.Take(2).value(1), FeedGreeting());
        QCOMPARE(net.ClientCount(), 3);
    }

    void stalledClientIsDroppedAndDelaysNobody()
    {
        constexpr qint64 backlog = 64 * 1024;
        TDataNet net(QHostAddress::LocalHost, 0, backlog);
        QVERIFY(net.SetListening(true));
        LoopbackReader reader(net.ListeningPort());
        QVERIFY(reader.Connected());
        QTRY_COMPARE(net.ClientCount(), 1);
        // A client that never reads, with a small receive buffer so that the
        // station's side has to hold what it cannot send.
        const int stalled = LoopbackReader::Connect(net.ListeningPort(), 4096);
        QVERIFY(stalled >= 0);
        QTRY_COMPARE(net.ClientCount(), 2);

        // While the stalled client is still there, the reader gets its laps.
        int sent = 0;
        for (; sent < 10; ++sent)
            net.SendLap(Lap(sent, sent));
        QTRY_COMPARE(reader.Count(), size_t(3 + sent));
        QCOMPARE(net.ClientCount(), 2);

        // Far more than the kernel buffers and the backlog hold together.
        for (; sent < 60000 && net.ClientCount() == 2; ++sent)
            net.SendLap(Lap(sent, sent));
        QCOMPARE(net.ClientCount(), 1);
        for (int i = 0; i < 100; ++i, ++sent)
            net.SendLap(Lap(sent, sent));
        // Every message, whole and in order (two records messages and the
        // banner came first).
        QTRY_COMPARE_WITH_TIMEOUT(reader.Count(), size_t(3 + sent), 30000);
        const std::vector<LoopbackReader::Message> got = reader.Messages();
        for (int i = 0; i < sent; ++i) {
            const QByteArray &m = got.at(size_t(3 + i)).bytes;
            QVERIFY2(m.startsWith(QStringLiteral("<LAP_FREE><Lap = 00:01:00.000,D46370.500000,T%1,").arg(i).toLatin1()) &&
                         m.endsWith(QStringLiteral("<id = %1><END_LAP_FREE>").arg(2 + i).toLatin1()),
                     m.constData());
        }
        ::close(stalled);
    }

    void listenAddress_data()
    {
        QTest::addColumn<QString>("addrFeed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::newRow("not set: every interface") << "" << "0.0.0.0" << 6648;
        QTest::newRow("loopback and a port") << "127.0.0.1:7000" << "127.0.0.1" << 7000;
        QTest::newRow("localhost") << "localhost" << "127.0.0.1" << 6648;
        QTest::newRow("a name is no place to listen") << "scoreboard.local" << "" << 6648;
    }
    void listenAddress()
    {
        QFETCH(QString, addrFeed);
        QFETCH(QString, address);
        QFETCH(int, port);
        const FeedListenAddress at(addrFeed);
        QCOMPARE(at.address.toString(), address);
        QCOMPARE(int(at.port), port);
        if (at.address.isNull())
            QVERIFY(!TDataNet(at.address, at.port).SetListening(true));
    }

    void portInUseLeavesTheStationWithoutAFeed()
    {
        TDataNet first(QHostAddress::LocalHost, 0);
        QVERIFY(first.SetListening(true));
        TDataNet second(QHostAddress::LocalHost, first.ListeningPort());
        QVERIFY(!second.SetListening(true));
        second.SendLap(Lap(1, 1)); // nobody to send to; nothing breaks
        QCOMPARE(second.ClientCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TstFeedServer)
#include "tst_feedserver.moc"
