// The compatible no-timer reader through a pseudo-terminal, and the keyboard
// reader, both on an injected PC clock.

#include "decoders/SerCompNT.h"
#include "decoders/Tastiera.h"
#include "support/Passings.h"
#include "support/AbsentComPort.h"
#include "support/ReaderBench.h"

#include <QTest>
#include <atomic>

namespace {
// A PC millisecond counter the test moves by hand, for the readers
// without a pseudo-terminal.
struct TestClock {
    // Shared so that a function handed out by fn() keeps its counter even after this object is
    // gone, and atomic because the reader may load it from its own thread while the test stores.
    std::shared_ptr<std::atomic<uint32_t>> ms = std::make_shared<std::atomic<uint32_t>>(0);
    MillisecondClock fn() const
    {
        // Capturing a copy of the pointer instead of this lets later set() calls reach readers
        // that already hold the function.
        auto p = ms;
        return [p] { return p->load(); };
    }
    // Reduced modulo 2^32 like the counter it stands in for; the largest value used here, about 90
    // million, is far from wrapping.
    void set(uint64_t v) { ms->store(uint32_t(v)); }
};

// The clock goes in before the thread starts, so no time is read from the real one. The target
// must be set before InitDecoder, because a status posted without a target is lost.
template <typename Reader> void launch(Reader &reader, RecordingTarget &target, const TestClock &clock)
{
    reader.SetClock(clock.fn());
    reader.Launch();
    reader.SetTargetWindow(&target);
    reader.InitDecoder();
}
} // namespace

class TstCompNT : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        // Framing faults are in tst_lineframing, with the other families'.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("transponders");
        QTest::newRow("two digits") << QByteArray("@12\r\n") << QList<int>{12};
        QTest::newRow("digit and letter") << QByteArray("@7X\r\n") << QList<int>{7};
        QTest::newRow("zero") << QByteArray("@00\r\n") << QList<int>{};
        QTest::newRow("letters") << QByteArray("@AB\r\n") << QList<int>{};
        QTest::newRow("negative") << QByteArray("@-5\r\n") << QList<int>{};
        QTest::newRow("trailing text") << QByteArray("@42 hello\r\n") << QList<int>{42};
    }
    void lines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, transponders);
        ReaderBench<TThSerCompNT> bench(1, 1, 5000);
        QVERIFY(bench.pty.isOpen());
        QCOMPARE(bench.reader->ErrorCode.load(), 0);
        auto &pty = bench.pty;
        auto &target = bench.target;
        pty.write(bytes);
        // A sentinel line proves everything before it has been handled.
        pty.write("@99\r\n");
        QVERIFY(target.waitFor(PassingEvent, transponders.size() + 1));
        QList<int> got;
        for (const Passing &p : target.passings())
            got << p.transp;
        QCOMPARE(got, transponders + QList<int>{99});
        const Passing first = target.passings().first();
        QCOMPARE(first.point, 1);
        QCOMPARE(first.hits, -1);
        QCOMPARE(first.trVolt, -1.0f);
        // No session yet: the clock counts from a zero point of 0.
        QCOMPARE(first.timeMs / 1000, 5);
        QVERIFY(bench.reader->IsOnline());
        QVERIFY(target.statuses().isEmpty());
    }

    void sessionClockStampsPassingsAndTicks()
    {
        ReaderBench<TThSerCompNT> bench(1, 2, 1000);
        auto &target = bench.target;
        bench.reader->StartSession();
        QVERIFY(target.waitFor(ClockEvent, 1));
        bench.now = uint32_t(1000 + 25 * 3600000ull + 3 * 60000 + 4 * 1000 + 567);
        QVERIFY(target.waitFor(ClockEvent, 2));
        bench.pty.write("@31\r\n");
        QVERIFY(target.waitFor(PassingEvent, 1));
        const Passing p = target.passings().first();
        QCOMPARE(p.point, 2);
        QCOMPARE(p.transp, 31);
        QCOMPARE(p.timeMs, ClockMs(25, 3, 4, 567));
        const ClockTick tick = target.ticks().last();
        QCOMPARE(tick.timeMs, ClockMs(25, 3, 4, 567));
    }

    // The window busy with one passing for 3 s: a line that arrived
    // meanwhile is stamped when it arrived, not when the window was free.
    void passingStampedAsItsBytesArrive()
    {
        struct BusyWindow : RecordingTarget {
            std::function<void()> busy;
            void OnPassing(const Passing &passing) override
            {
                RecordingTarget::OnPassing(passing);
                if (busy)
                    std::exchange(busy, nullptr)();
            }
        };
        PseudoTerminal pty;
        BusyWindow target;
        std::atomic<uint32_t> now{1000};
        TThSerCompNT reader(1, 1, pty.comNumber());
        reader.SetClock([&now] { return now.load(); });
        reader.Launch();
        reader.SetTargetWindow(&target);
        reader.StartSession();
        target.busy = [&] {
            pty.write("@32\r\n");
            QThread::msleep(300); // the reader has the line meanwhile
            now += 3000;          // and the window took 3 s
        };
        pty.write("@31\r\n");
        QVERIFY(target.waitFor(PassingEvent, 2));
        const QList<Passing> p = target.passings();
        QCOMPARE(p[0].transp, 31);
        QCOMPARE(p[1].transp, 32);
        QCOMPARE(p[1].timeMs, p[0].timeMs);
    }

    void readerWithoutPortDoesNothing()
    {
        RecordingTarget target;
        TestClock clock;
        const int absent = AbsentComNumber();
        QVERIFY(absent);
        TThSerCompNT reader(1, 1, absent);
        // The constructor already tries the port, so the error is there before Launch.
        QCOMPARE(reader.ErrorCode.load(), int(TThSeriale::ErrOpen));
        launch(reader, target, clock);
        QCOMPARE(reader.StartSession(), 0);
        QVERIFY(!reader.Running);
        QVERIFY(!reader.isRunning());
    }

    void keyboardMarkerAndTicks()
    {
        TestClock clock;
        clock.set(7);
        RecordingTarget target;
        TThTastiera reader(0);
        launch(reader, target, clock);
        QCOMPARE(reader.GetPortText(), QString("Kbd"));
        QCOMPARE(target.statuses().size(), 1);
        QCOMPARE(target.statuses().first().online, true);

        // Asked for while stopped: dropped, and not posted after a later start.
        reader.RequestMarker(-1);
        QTest::qWait(100);
        reader.StartSession();
        QVERIFY(target.waitFor(ClockEvent, 1));
        QTest::qWait(100);
        QVERIFY(target.passings().isEmpty());

        clock.set(7 + 25 * 3600000ull + 2 * 60000 + 9 * 1000 + 321);
        QVERIFY(target.waitFor(ClockEvent, 2));
        reader.RequestMarker(-1);
        QVERIFY(target.waitFor(PassingEvent, 1));
        const Passing marker = target.passings().first();
        QCOMPARE(marker.transp, -1);
        QCOMPARE(marker.point, 0);
        QCOMPARE(marker.timeMs, ClockMs(25, 2, 9, 321)); // markers carry the real milliseconds
        const ClockTick tick = target.ticks().last();
        QCOMPARE(tick.timeMs, ClockMs(25, 2, 9, 0)); // ticks never do
        QTest::qWait(100);
        QCOMPARE(target.passings().size(), 1); // exactly one
    }
};

// Supplies main() with an application object; the moc output is included after it because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstCompNT)
#include "tst_compnt.moc"
