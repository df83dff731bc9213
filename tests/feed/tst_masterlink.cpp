// A client station's link to its master's lap feed, on loopback.

#include "feed/DataNetwork.h"
#include "feed/MasterLink.h"
#include "support/ClosedLoopbackPort.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class TstMasterLink : public QObject {
    Q_OBJECT
private slots:
    void lapMessagesOfTheMasterFeed()
    {
        auto master = std::make_unique<TDataNet>(QHostAddress::LocalHost, 0);
        QVERIFY(master->SetListening(true));

        MasterLink link;
        QSignalSpy status(&link, &MasterLink::netStatus);
        QSignalSpy laps(&link, &MasterLink::masterLap);
        link.ConnectMaster(true, QStringLiteral("127.0.0.1:%1").arg(master->ListeningPort()));
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(status.takeFirst(), (QList<QVariant>{1, 3}));
        QTRY_COMPARE(master->ClientCount(), 1);

        // Records alone are no news for the views; every lap is.
        const FeedLap lap{12, 1, QDateTime::currentDateTime(), 60000, "12", 0.0f};
        master->SendRecords({}, -1);
        master->SendLap(lap);
        master->SendRecords({}, -1);
        master->SendLap(lap);
        QTRY_COMPARE(laps.size(), 2);

        // The master goes away: red; started again on its port, it has
        // its client back, green, and its laps count again.
        const quint16 port = master->ListeningPort();
        master.reset();
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(status.takeFirst(), (QList<QVariant>{0, 3}));
        master = std::make_unique<TDataNet>(QHostAddress::LocalHost, port);
        QVERIFY(master->SetListening(true));
        QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
        QCOMPARE(status.takeFirst(), (QList<QVariant>{1, 3}));
        QTRY_COMPARE(master->ClientCount(), 1);
        master->SendLap(lap);
        QTRY_COMPARE(laps.size(), 3);
    }

    // A client started before its master: red once, whatever the number of
    // tries, then green as soon as the master listens.
    void clientStartedBeforeItsMaster()
    {
        auto closed = std::make_unique<ClosedLoopbackPort>();
        QVERIFY(closed->port);
        const quint16 port = quint16(closed->port);
        MasterLink link;
        QSignalSpy status(&link, &MasterLink::netStatus);
        link.ConnectMaster(true, QStringLiteral("127.0.0.1:%1").arg(port));
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(status.takeFirst(), (QList<QVariant>{0, 3}));
        QTest::qWait(MasterLink::FirstRetryMs * 3 + 500); // two tries more, refused
        QCOMPARE(status.size(), 0);
        closed.reset();
        TDataNet master(QHostAddress::LocalHost, port);
        QVERIFY(master.SetListening(true));
        QTRY_COMPARE_WITH_TIMEOUT(master.ClientCount(), 1, 10000);
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(status.takeFirst(), (QList<QVariant>{1, 3}));
    }

    // Another master address given while the link is up moves it there.
    void movedToAnotherMaster()
    {
        TDataNet first(QHostAddress::LocalHost, 0);
        TDataNet second(QHostAddress::LocalHost, 0);
        QVERIFY(first.SetListening(true));
        QVERIFY(second.SetListening(true));
        MasterLink link;
        QSignalSpy status(&link, &MasterLink::netStatus);
        link.ConnectMaster(true, QStringLiteral("127.0.0.1:%1").arg(first.ListeningPort()));
        QTRY_COMPARE(first.ClientCount(), 1);
        link.ConnectMaster(true, QStringLiteral("127.0.0.1:%1").arg(second.ListeningPort()));
        QTRY_COMPARE(second.ClientCount(), 1);
        QTRY_COMPARE(first.ClientCount(), 0);
        // Green all along: leaving the first master is no loss.
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first(), (QList<QVariant>{1, 3}));
    }

    void lapMessageSplitAcrossReads()
    {
        QTcpServer master;
        QVERIFY(master.listen(QHostAddress::LocalHost));
        MasterLink link;
        QSignalSpy laps(&link, &MasterLink::masterLap);
        link.ConnectMaster(true, QStringLiteral("127.0.0.1:%1").arg(master.serverPort()));
        QTRY_VERIFY(master.hasPendingConnections());
        QTcpSocket *peer = master.nextPendingConnection();
        // One whole message, the greeting, and a lap cut inside its D field: neither may count as
        // a lap yet.
        peer->write("Welcome to VortakKestrino\r\n\x03<LAP_FREE><Lap = 00:01:00.000,D46370.5");
        peer->flush();
        QTest::qWait(50); // let the first half arrive on its own
        QCOMPARE(laps.size(), 0);
        // Completes the lap and brings a records message in the same write, so the count must stop
        // at one.
        peer->write("00000,T12,N\"12\",G1,V0.000000><id = 3><END_LAP_FREE>\x03<RECORD_FREE><id = 4><END_RECORD_FREE>\x03");
        QTRY_COMPARE(laps.size(), 1);
    }

    void refusedConnectionShowsRed()
    {
        const ClosedLoopbackPort closed;
        QVERIFY(closed.port);
        MasterLink link;
        QSignalSpy status(&link, &MasterLink::netStatus);
        link.ConnectMaster(true, QStringLiteral("127.0.0.1:%1").arg(closed.port));
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(status.takeFirst(), (QList<QVariant>{0, 3}));
    }
};

QTEST_GUILESS_MAIN(TstMasterLink)
#include "tst_masterlink.moc"
