// The replay link on its own: the decoder's bytes in the order and at the
// session times they were recorded, and the reader's requests answered from
// the script, each time they are written.

#include "decoders/ReplayLink.h"

#include <QSignalSpy>
#include <QTest>

class TstReplayLink : public QObject {
    Q_OBJECT
private slots:
    void playsInOrderOnItsClockAndAnswers()
    {
        auto session = std::make_shared<ReplaySession>();
        session->Answer("TIME?", "TIME=0\n");
        session->Send(1000, "first\n");
        session->Send(1000, "second\n");
        session->Send(61500, "third\n");
        const MillisecondClock clock = session->Clock();
        ReplayLink link(session);
        QSignalSpy connected(&link, &DecoderLink::Connected);
        QList<QPair<uint32_t, QByteArray>> received;
        connect(&link, &DecoderLink::Received, this,
                [&](const QByteArray &bytes) { received.append({clock(), bytes}); });
        QVERIFY(!link.Write("too early"));
        link.Open();
        QCOMPARE(connected.size(), 1);

        // Nothing plays before it is told to; requests are answered all the same.
        QVERIFY(link.Write("TIME?"));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().second, QByteArray("TIME=0\n"));
        QTest::qWait(50);
        QCOMPARE(received.size(), 1);
        QVERIFY(!session->Done());

        session->Play();
        QTRY_VERIFY(session->Done());
        QCOMPARE(received.size(), 4);
        QCOMPARE(received[1], qMakePair(uint32_t(1000), QByteArray("first\n")));
        QCOMPARE(received[2], qMakePair(uint32_t(1000), QByteArray("second\n")));
        QCOMPARE(received[3], qMakePair(uint32_t(61500), QByteArray("third\n")));

        // Each request written is answered, also when it comes in pieces.
        QVERIFY(link.Write("TI"));
        QVERIFY(link.Write("ME?TIME?"));
        QTRY_COMPARE(received.size(), 6);
        QCOMPARE(session->Written(), QByteArray("TIME?TIME?TIME?"));
    }
};

QTEST_MAIN(TstReplayLink)
#include "tst_replaylink.moc"
