// A station on a database server that goes away and comes back: the store
// opens its connection again by itself, says when the server is lost, and a
// server that stops answering cannot hold the station for long.
#include "store/StationFixture.h"

#include <netinet/tcp.h>

class TestServerLoss : public QObject {
    Q_OBJECT

    PrivatePgServer pg_;

    // A station on the private server, fresh database each time.
    std::unique_ptr<TDataB> OpenStation(StationFixture &station)
    {
        QString log;
        if (!station.PrepareServer(&log)) {
            qWarning() << log;
            return nullptr;
        }
        return station.OpenClean();
    }

    static LapRow Lap(int nGiro)
    {
        LapRow lap;
        lap.transp = 12;
        lap.nGiro = nGiro;
        lap.tempo = 60000 + nGiro;
        lap.data = QDateTime(QDate(2026, 12, 14), QTime(10, nGiro));
        return lap;
    }

private slots:
    void initTestCase()
    {
        QString log;
        QVERIFY2(pg_.Start("ZadaRAZE", &log), qPrintable(log));
    }

    void restartedServerIsReopened()
    {
        StationFixture station(StationFixture::Postgres, "vortak5", pg_.server);
        std::unique_ptr<TDataB> db = OpenStation(station);
        QVERIFY(db);
        QList<bool> changes;
        db->SetStoreAvailabilityListener([&changes](bool available) { changes << available; });
        db->AppendLap(Lap(1));

        // A restart ends every connection the server had.
        QVERIFY(pg_.Stop());
        QVERIFY(pg_.Resume());
        db->AppendLap(Lap(2));
        QCOMPARE(db->Q_selGiri(12, std::nullopt).size(), 2);
        QVERIFY(db->StoreAvailable());
        QCOMPARE(changes, QList<bool>());
    }

    void lostServerIsReported()
    {
        StationFixture station(StationFixture::Postgres, "vortak5", pg_.server);
        std::unique_ptr<TDataB> db = OpenStation(station);
        QVERIFY(db);
        QList<bool> changes;
        db->SetStoreAvailabilityListener([&changes](bool available) { changes << available; });
        db->AppendLap(Lap(1));

        QVERIFY(pg_.Stop());
        QVERIFY_THROWS_EXCEPTION(StoreError, db->AppendLap(Lap(2)));
        QVERIFY(!db->StoreAvailable());
        QCOMPARE(changes, QList<bool>{false});
        // Within the pause a query fails at once, and the news is not repeated.
        QVERIFY_THROWS_EXCEPTION(StoreError, db->LapTableCount());
        QCOMPARE(db->ReadStationValue("typeD", "0"), QString("0"));
        QVERIFY(!db->CheckStore());
        QCOMPARE(changes, QList<bool>{false});

        QVERIFY(pg_.Resume());
        QVERIFY(db->CheckStore());
        QVERIFY(db->StoreAvailable());
        QCOMPARE(changes, QList<bool>({false, true}));
        db->AppendLap(Lap(3));
        QCOMPARE(db->LapTableCount(), 2);
    }

    // The bounds on a silent server: asked of the server, and of the
    // connection's own socket.
    void silentServerBounds()
    {
        StationFixture station(StationFixture::Postgres, "vortak5", pg_.server);
        std::unique_ptr<TDataB> db = OpenStation(station);
        QVERIFY(db);
        QSqlDatabase connection = StoreConnection();
        QVERIFY(connection.isOpen());
        QSqlQuery q(connection);
        QVERIFY(q.exec("SHOW statement_timeout") && q.next());
        QCOMPARE(q.value(0).toString(), QString("30s"));
        q = QSqlQuery();

        int checked = 0;
        for (int fd = 0; fd < 1024; ++fd) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) != 0 || peer.sin_family != AF_INET ||
                ntohs(peer.sin_port) != pg_.server.port)
                continue;
            const auto option = [fd](int level, int name) {
                int value = -1;
                socklen_t size = sizeof value;
                ::getsockopt(fd, level, name, &value, &size);
                return value;
            };
            QCOMPARE(option(SOL_SOCKET, SO_KEEPALIVE), 1);
            QCOMPARE(option(IPPROTO_TCP, TCP_KEEPIDLE), 5);
            QCOMPARE(option(IPPROTO_TCP, TCP_KEEPINTVL), 2);
            QCOMPARE(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
            QCOMPARE(option(IPPROTO_TCP, TCP_USER_TIMEOUT), 10000);
            ++checked;
        }
        QCOMPARE(checked, 1);
    }
};

QTEST_GUILESS_MAIN(TestServerLoss)
#include "tst_serverloss.moc"
