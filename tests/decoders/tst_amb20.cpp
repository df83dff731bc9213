// The AMB20 reader against a decoder played on a pseudo-terminal: the
// start-up probe, passings and time records on a clock that goes on across
// midnight, markers on the decoder's clock.

#include "codec/TimeOfDay.h"
#include "decoders/Decoder.h"
#include "decoders/SerAMB20.h"
#include "support/Passings.h"
#include "support/ReaderBench.h"

#include <QDeadlineTimer>
#include <QTest>

#include <thread>

namespace {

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
        QCOMPARE(b.target.entries[0].kind, StatusEvent);
        QCOMPARE(b.target.entries[0].status.online, true);
        QCOMPARE(b.target.entries[0].status.noise, -1);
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
        QCOMPARE(target.statuses().size(), 1);
        QCOMPARE(target.statuses().first().online, false);
        QCOMPARE(target.statuses().first().point, 3);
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
        QTest::addColumn<QList<qint64>>("times"); // from the first one's midnight
        using K = QList<int>;
        using T = QList<qint64>;
        QTest::newRow("passing") << QByteArray("@151234567802\r\n") << K{PassingEvent} << T{ClockMs(12, 34, 56, 780)};
        QTest::newRow("time record") << QByteArray("@00123456\r\n") << K{ClockEvent} << T{ClockMs(12, 34, 56, 0)};
        QTest::newRow("over the decoder's midnight")
            << QByteArray("@152359599901\r\n@150000100001\r\n") << K{PassingEvent, PassingEvent}
            << T{ClockMs(23, 59, 59, 990), ClockMs(24, 0, 10, 0)};
        // Only a damaged line has 60 minutes or seconds: it is no passing
        // and no tick.
        QTest::newRow("minutes out of range") << QByteArray("@151260567802\r\n") << K{} << T{};
        QTest::newRow("seconds out of range") << QByteArray("@151234607802\r\n") << K{} << T{};
        QTest::newRow("time record out of range") << QByteArray("@00129956\r\n") << K{} << T{};
    }
    void records()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, kinds);
        QFETCH(QList<qint64>, times);
        Bench b(2);
        b.pty.write(bytes + "@00000001\r\n"); // a last time record closes the row
        QVERIFY(b.target.waitFor(ClockEvent, int(kinds.count(ClockEvent)) + 1));
        QCOMPARE(b.target.entries.size(), kinds.size() + 1);
        // Times of day on a clock that goes on across the decoder's
        // midnight: its value is the PC's date's, the day it starts on.
        const auto midnight = [&b] {
            const RecordingTarget::Entry &e = b.target.entries.first();
            const qint64 t = e.kind == PassingEvent ? e.passing.timeMs : e.tick.timeMs;
            return t - t % codec::DayMs;
        }();
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const RecordingTarget::Entry &e = b.target.entries[i];
            QCOMPARE(int(e.kind), kinds[i]);
            if (e.kind == PassingEvent) {
                QCOMPARE(e.passing.timeMs - midnight, times[i]);
                QCOMPARE(e.passing.point, 1);
                QCOMPARE(e.passing.transp, 15);
                QCOMPARE(e.passing.passingNo, -1);
                QCOMPARE(e.passing.strength, -1);
                QVERIFY(e.passing.hits == 1 || e.passing.hits == 2);
            } else {
                QCOMPARE(e.tick.timeMs - midnight, times[i]);
                QCOMPARE(e.tick.point, 1);
            }
        }
    }

    // The race start marker is on the clock of the passings it is compared
    // with: the decoder's time at the moment it was asked for, its last
    // time record plus the PC time since.
    void markersOnTheDecodersClock()
    {
        Bench b(2);
        // Asked for while stopped: dropped, and not posted later either.
        b.reader->RequestMarker(-1);
        QTRY_COMPARE(b.reader->MarkerId.load(), 0);
        b.now = 2000;
        b.reader->StartSession();
        // Before the decoder has told its time the marker waits for it.
        b.reader->RequestMarker(-1);
        QTest::qWait(100);
        QCOMPARE(b.target.passings().size(), 0);
        b.now = 2500;
        b.pty.write("@00123456\r\n");
        QVERIFY(b.target.waitFor(PassingEvent, 1));
        QCOMPARE(b.target.passings().first().timeMs % codec::DayMs, ClockMs(12, 34, 55, 500));
        QVERIFY(b.target.waitFor(ClockEvent, 1));
        b.now = 2500 + 65432;
        b.reader->RequestMarker(-1);
        QVERIFY(b.target.waitFor(PassingEvent, 2));
        const Passing m = b.target.passings().at(1);
        QCOMPARE(m.transp, -1);
        QCOMPARE(m.timeMs % codec::DayMs, ClockMs(12, 36, 1, 432));
        QCOMPARE(m.hits, -1);
        // The PC clock posts no ticks of its own here.
        QCOMPARE(b.target.ticks().size(), 1);
        b.reader->StopSession();
        QVERIFY(!b.reader->Running);
    }
};

QTEST_MAIN(TstAMB20)
#include "tst_amb20.moc"
