// A client station's link to its master's lap feed, on loopback.

#include "feed/DataNetwork.h"
#include "feed/MasterLink.h"
#include "support/ClosedLoopbackPort.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// Connects a MasterLink to a port on loopback and counts the signals it emits, netStatus for the
// connection and masterLap for laps. The master is a real TDataNet in one test, a bare QTcpServer
// in another, so that the test decides where the bytes are cut, and a port that refuses in the
// third. Signals arrive only while the event loop runs, hence the waiting QTRY checks.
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
        // Taking the entry out empties the spy, so the later wait for size 1 sees only the signal
        // for the lost connection.
        QCOMPARE(status.takeFirst(), (QList<QVariant>{1, 3}));
        // The link can report its connection before the master has accepted it; a lap sent in that
        // gap would reach nobody.
        QTRY_COMPARE(master->ClientCount(), 1);

        // Records alone are no news for the views; every lap is.
        const FeedLap lap{12, 1, QDateTime::currentDateTime(), 60000, "12", 0.0f};
        master->SendRecords({}, -1);
        master->SendLap(lap);
        master->SendRecords({}, -1);
        master->SendLap(lap);
        QTRY_COMPARE(laps.size(), 2);

        // The master goes away: red, and no reconnection.
        master.reset();
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(status.takeFirst(), (QList<QVariant>{0, 3}));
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
