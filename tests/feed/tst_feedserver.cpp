// The lap feed server with real clients on loopback.

#include "feed/DataNetwork.h"
#include "feed/FeedMessages.h"
#include "store/StationFixture.h"
#include "support/FeedClient.h"
#include "support/LoopbackReader.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>



namespace {

QByteArray Records(int id, const QList<TDatiRecord> &records = {}) { return EncodeRecordsMessage(records, id); }

void PutLap(TDataB &db, int slot, int transp, int lapNo)
{
    db.feedLaps[size_t(slot)] = FeedLap{transp, lapNo, QDateTime(QDate(2026, 12, 14), QTime(12, 0)), 60000,
                                        QString::number(transp), 60.0f};
}

} // namespace

class TstFeedServer : public QObject {
    Q_OBJECT
private:
    StationFixture fixture;
    std::unique_ptr<TDataB> db;

private slots:
    void init()
    {
        db = fixture.OpenClean();
        QVERIFY(db);
    }
    void cleanup() { db.reset(); }

    void recordsBannerAndLapsInOrder()
    {
        TDataNet net(*db, QHostAddress::LocalHost, 0);
        QObject window;
        net.SetNotifyWindow(&window);
        QSignalSpy status(&net, &TDataNet::netStatus);
        QVERIFY(net.SetListening(true));

        FeedClient first(net.ListeningPort());
        QCOMPARE(first.Take(2), (QList<QByteArray>{Records(0), FeedGreeting()}));
        QCOMPARE(status.takeFirst(), (QList<QVariant>{1, 1}));

        // A record of the day, then a second client: both get the full
        // records again, the newcomer before its banner.
        db->dayRecords.Lock()->append({62345, "Rossi Mario", "KZ2"});
        FeedClient second(net.ListeningPort());
        const QByteArray both = Records(1, {{62345, "Rossi Mario", "KZ2"}});
        QCOMPARE(second.Take(2), (QList<QByteArray>{both, FeedGreeting()}));
        QCOMPARE(first.Take(1), QList<QByteArray>{both});
        QCOMPARE(net.ClientCount(), 2);

        // Laps round the ring, one message number each whatever the number
        // of clients, in the order they were made.
        QList<QByteArray> expected;
        for (int i = 0; i < 20; ++i) {
            const int slot = i % FeedRingSize;
            PutLap(*db, slot, 100 + i, i);
            expected << EncodeLapMessage(db->feedLaps[size_t(slot)], 2 + i);
            net.SendLap(slot);
        }
        net.SendRecords(0);
        expected << Records(22, {{62345, "Rossi Mario", "KZ2"}});
        QCOMPARE(first.Take(21), expected);
        QCOMPARE(second.Take(21), expected);

        second.socket.disconnectFromHost();
        QTRY_COMPARE(net.ClientCount(), 1);
        QCOMPARE(status.last(), (QList<QVariant>{1, 2}));
    }

    void thirtyFirstClientIsTurnedAway()
    {
        TDataNet net(*db, QHostAddress::LocalHost, 0);
        QVERIFY(net.SetListening(true));
        std::vector<std::unique_ptr<FeedClient>> clients;
        for (int i = 0; i < TDataNet::MaxClients; ++i) {
            clients.push_back(std::make_unique<FeedClient>(net.ListeningPort()));
            QCOMPARE(clients.back()->Take(2).value(1), FeedGreeting());
        }
        FeedClient extra(net.ListeningPort());
        QCOMPARE(extra.Take(2), (QList<QByteArray>{Records(TDataNet::MaxClients), FeedBusy()}));
        QTRY_COMPARE(extra.socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(net.ClientCount(), TDataNet::MaxClients);

        // The thirty keep their feed.
        PutLap(*db, 0, 5, 1);
        net.SendLap(0);
        for (auto &c : clients) {
            const QList<QByteArray> got = c->Take(31 - int(&c - &clients[0]));
            QVERIFY(got.last().startsWith("<LAP_FREE><Lap = 00:01:00.000"));
            QCOMPARE(c->socket.state(), QAbstractSocket::ConnectedState);
        }
    }

    void stalledClientIsDroppedAndDelaysNobody()
    {
        constexpr qint64 backlog = 64 * 1024;
        TDataNet net(*db, QHostAddress::LocalHost, 0, backlog);
        QVERIFY(net.SetListening(true));
        LoopbackReader reader(net.ListeningPort());
        QVERIFY(reader.Connected());
        QTRY_COMPARE(net.ClientCount(), 1);
        // A client that never reads, with a small receive buffer so that the
        // station's side has to hold what it cannot send.
        const int stalled = LoopbackReader::Connect(net.ListeningPort(), 4096);
        QVERIFY(stalled >= 0);
        QTRY_COMPARE(net.ClientCount(), 2);

        // Far more than the kernel buffers and the backlog hold together.
        int sent = 0;
        for (; sent < 60000 && net.ClientCount() == 2; ++sent) {
            PutLap(*db, sent % FeedRingSize, sent, sent);
            net.SendLap(sent % FeedRingSize);
        }
        QCOMPARE(net.ClientCount(), 1);
        for (int i = 0; i < 100; ++i, ++sent) {
            PutLap(*db, sent % FeedRingSize, sent, sent);
            net.SendLap(sent % FeedRingSize);
        }
        // The reader was never held up: every message, whole and in order
        // (two records messages and the banner came first).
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
            QVERIFY(!TDataNet(*db, at.address, at.port).SetListening(true));
    }

    void portInUseLeavesTheStationWithoutAFeed()
    {
        TDataNet first(*db, QHostAddress::LocalHost, 0);
        QVERIFY(first.SetListening(true));
        TDataNet second(*db, QHostAddress::LocalHost, first.ListeningPort());
        QVERIFY(!second.SetListening(true));
        PutLap(*db, 0, 1, 1);
        second.SendLap(0); // nobody to send to; nothing breaks
        QCOMPARE(second.ClientCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TstFeedServer)
#include "tst_feedserver.moc"
