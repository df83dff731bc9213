// The AMB20 reader against a decoder played on a pseudo-terminal: the
// start-up probe, passings and time records, markers on the PC clock.

#include "decoders/Decoder.h"
#include "decoders/SerAMB20.h"
#include "support/ReaderBench.h"

#include <QDeadlineTimer>
#include <QTest>

#include <thread>

namespace {

QList<int> TimeOf(const DecoderEvent &e) { return {e.hours, e.minutes, e.seconds, e.millis}; }

using Bench = ReaderBench<TThSerAMB20>;

} // namespace

class TstAMB20 : public QObject {
    Q_OBJECT
private slots:
    void probeSeesTheDecoder()
    {
        Bench b(2);
        // The decoder answers the raised RTS; the record counts for the
        // probe and is not an event of its own.
        std::thread decoder([&] {
            QDeadlineTimer deadline(5000);
            while (!b.reader->Probing && !deadline.hasExpired())
                QThread::msleep(2);
            b.pty.write("@151234567802\r\n");
        });
        b.reader->InitDecoder();
        decoder.join();
        QVERIFY(!b.reader->Probing);
        QCOMPARE(b.target.entries.size(), 1);
        QCOMPARE(b.target.entries[0].kind, int(StatusEvent));
        QCOMPARE(b.target.entries[0].event.online, true);
        QCOMPARE(b.target.entries[0].event.noise, -1);
        // After the probe, records are events again, session or not.
        b.pty.write("@00123456\r\n");
        QVERIFY(b.target.waitFor(ClockEvent, 1));
        QCOMPARE(b.target.passings().size(), 0);
    }

    void silentDecoderThroughTheManager()
    {
        PseudoTerminal pty;
        RecordingTarget target;
        TDecoder manager(&target, QString::number(pty.comNumber()), pty.comNumber(), 2, 3, "I1", {}, {});
        // The probe runs beside this thread.
        QTRY_VERIFY_WITH_TIMEOUT(!manager.Busy(), 5000);
        QCOMPARE(manager.GetPortText(), QStringLiteral("Com: %1").arg(pty.comNumber()));
        QVERIFY(manager.IsReady());
        QCOMPARE(target.of(StatusEvent).size(), 1);
        QCOMPARE(target.of(StatusEvent).first().online, false);
        QCOMPARE(target.of(StatusEvent).first().point, 3);
        // A decoder that wakes up later is read all the same.
        pty.write("@071234567802\r\n");
        QVERIFY(target.waitFor(PassingEvent, 1));
        QCOMPARE(target.passings().first().transp, 7);
    }

    void records_data()
    {
        // Framing faults are in tst_lineframing, with the other families'.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QList<QList<int>>>("times");
        using K = QList<int>;
        using T = QList<QList<int>>;
        QTest::newRow("passing") << QByteArray("@151234567802\r\n") << K{PassingEvent} << T{{12, 34, 56, 780}};
        QTest::newRow("time record") << QByteArray("@00123456\r\n") << K{ClockEvent} << T{{12, 34, 56, 0}};
        QTest::newRow("over the decoder's midnight")
            << QByteArray("@152359599901\r\n@150000100001\r\n") << K{PassingEvent, PassingEvent}
            << T{{23, 59, 59, 990}, {0, 0, 10, 0}};
    }
    void records()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, kinds);
        QFETCH(QList<QList<int>>, times);
        Bench b(2);
        b.pty.write(bytes + "@00000001\r\n"); // a last time record closes the row
        QVERIFY(b.target.waitFor(ClockEvent, int(kinds.count(ClockEvent)) + 1));
        QCOMPARE(b.target.entries.size(), kinds.size() + 1);
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const RecordingTarget::Entry &e = b.target.entries[i];
            QCOMPARE(e.kind, kinds[i]);
            QCOMPARE(TimeOf(e.event), times[i]);
            QCOMPARE(e.event.point, 1);
            if (e.kind == PassingEvent) {
                QCOMPARE(e.event.transp, 15);
                QCOMPARE(e.event.passingNo, -1);
                QCOMPARE(e.event.strength, -1);
                QVERIFY(e.event.hits == 1 || e.event.hits == 2);
            }
        }
    }

    void markersUseThePcSessionClock()
    {
        Bench b(2);
        // Asked for while stopped: dropped, and not posted later either.
        b.reader->RequestMarker(-1);
        QTRY_COMPARE(b.reader->MarkerId.load(), 0);
        b.now = 2000;
        b.reader->StartSession();
        b.pty.write("@00123456\r\n");
        QVERIFY(b.target.waitFor(ClockEvent, 1));
        b.now = 2000 + 65432;
        b.reader->RequestMarker(-1);
        QVERIFY(b.target.waitFor(PassingEvent, 1));
        const DecoderEvent m = b.target.passings().first();
        QCOMPARE(m.transp, -1);
        QCOMPARE(TimeOf(m), (QList<int>{0, 1, 5, 432}));
        QCOMPARE(m.hits, -1);
        // The PC clock posts no ticks of its own here.
        QCOMPARE(b.target.of(ClockEvent).size(), 1);
        b.reader->StopSession();
        QVERIFY(!b.reader->Running);
    }
};

QTEST_MAIN(TstAMB20)
#include "tst_amb20.moc"
