// A station on a database server that goes away and comes back: the store
// opens its connection again by itself, says when the server is lost, and a
// server that stops answering cannot hold the station for long.
#include "store/StationFixture.h"

#include <netinet/tcp.h>

class TestServerLoss : public QObject {
    Q_OBJECT

    PrivatePgServer pg_;

    // Each case: a station on a fresh database of the private server, its
    // availability changes recorded, one lap stored.
    std::unique_ptr<StationFixture> station_;
    std::unique_ptr<TDataB> db_;
    QList<bool> changes_;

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

    void init()
    {
        station_ = std::make_unique<StationFixture>(StationFixture::Postgres, "vortak5", pg_.server);
        QString log;
        QVERIFY2(station_->PrepareServer(&log), qPrintable(log));
        db_ = station_->OpenClean();
        QVERIFY(db_);
        changes_.clear();
        db_->SetStoreAvailabilityListener([this](bool available) { changes_ << available; });
        db_->laps.AppendLap(Lap(1));
    }

    void cleanup()
    {
        db_.reset();
        station_.reset();
    }

    void restartedServerIsReopened()
    {
        // A restart ends every connection the server had.
        QVERIFY(pg_.Stop());
        QVERIFY(pg_.Resume());
        db_->laps.AppendLap(Lap(2));
        QCOMPARE(db_->laps.Q_selGiri(12, std::nullopt).size(), 2);
        QVERIFY(db_->StoreAvailable());
        QCOMPARE(changes_, QList<bool>());
    }

    // A restart in the middle of a passing's writes: the unit fails whole,
    // nothing half-written stays, and the next one goes through.
    void restartDuringATransaction()
    {
        {
            TDataB::Transaction t = db_->Begin();
            db_->laps.AppendLap(Lap(2));
            QVERIFY(pg_.Stop());
            QVERIFY(pg_.Resume());
            QVERIFY_THROWS_EXCEPTION(StoreError, db_->laps.AppendLap(Lap(3)));
        }
        TDataB::Transaction t = db_->Begin();
        db_->laps.AppendLap(Lap(4));
        t.Commit();
        QStringList laps;
        for (const LapRow &r : db_->laps.Q_selGiri(12, std::nullopt))
            laps << QString::number(r.nGiro);
        laps.sort();
        QCOMPARE(laps, QStringList({"1", "4"}));
    }

    void lostServerIsReported()
    {
        QVERIFY(pg_.Stop());
        QVERIFY_THROWS_EXCEPTION(StoreError, db_->laps.AppendLap(Lap(2)));
        QVERIFY(!db_->StoreAvailable());
        QCOMPARE(changes_, QList<bool>{false});
        // Within the pause a query fails at once, and the news is not repeated.
        QVERIFY_THROWS_EXCEPTION(StoreError, db_->laps.LapTableCount());
        QCOMPARE(db_->values.ReadStationValue("typeD", "0"), QString("0"));
        QVERIFY(!db_->CheckStore());
        QCOMPARE(changes_, QList<bool>{false});

        QVERIFY(pg_.Resume());
        // The connection is opened again off this thread, after the pause.
        QTRY_VERIFY_WITH_TIMEOUT(db_->CheckStore(), 20000);
        QVERIFY(db_->StoreAvailable());
        QCOMPARE(changes_, QList<bool>({false, true}));
        db_->laps.AppendLap(Lap(3));
        QCOMPARE(db_->laps.LapTableCount(), 2);
    }

    // The bounds on a silent server: asked of the server, and of the
    // connection's own socket.
    void silentServerBounds()
    {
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
        // The station's own connection, and its store writer's once that
        // has connected on its thread.
        QVERIFY(checked >= 1);
    }
};

QTEST_GUILESS_MAIN(TestServerLoss)
#include "tst_serverloss.moc"
