// The DeHaardt XTra reader against a decoder played on a pseudo-terminal:
// the time request (and its answer lost), passing lines and the repeat
// filter.

#include "decoders/Decoder.h"
#include "decoders/SerdHXtra.h"
#include "support/Passings.h"
#include "support/LogCapture.h"
#include "support/ReaderBench.h"

#include <QDeadlineTimer>
#include <QTest>

namespace {

QByteArray PassingLine(int transponder, int time)
{
    return "$1/S" + QByteArray::number(transponder) + ":0\\LAP1,2," + QByteArray::number(time) + ",4,5,6ab\r\n";
}
const QByteArray HostTime("#0:2HOST TIME 00:00:00ab\r\n");

int Millis(const Passing &p) { return p.timeMs; }

struct Bench : ReaderBench<TThSerdHXtra> {
    int fences = 0;

    Bench() : ReaderBench(7) {}
    void startAnswered()
    {
        reader->StartSession();
        pty.write(HostTime);
        QTRY_COMPARE(reader->TimeReference.load(), 0);
    }
    // A passing of a transponder of its own: once it is in, everything
    // before it has been handled. Needs a session with its time answer.
    bool fence()
    {
        const int transponder = 90000 + fences++;
        pty.write(PassingLine(transponder, 1));
        auto arrived = [&] {
            const QList<Passing> all = target.passings();
            return std::any_of(all.begin(), all.end(), [&](const Passing &p) { return p.transp == transponder; });
        };
        QDeadlineTimer deadline(5000);
        while (!arrived() && !deadline.hasExpired())
            QTest::qWait(5);
        return arrived();
    }
    // The passings of the test, fences left out: transponder and time.
    QList<QList<int>> passings() const
    {
        QList<QList<int>> out;
        for (const Passing &p : target.passings())
            if (p.transp < 90000)
                out.append({p.transp, Millis(p)});
        return out;
    }
};

} // namespace

class TstXTra : public QObject {
    Q_OBJECT
private slots:
    void timeRequestThroughTheManager()
    {
        PseudoTerminal pty;
        RecordingTarget target;
        TDecoder manager(&target, QString::number(pty.comNumber()), pty.comNumber(), 7, 2, "I1", {}, {});
        QCOMPARE(manager.GetPortText(), QStringLiteral("Com. %1").arg(pty.comNumber()));
        manager.StartSession();
        // The session's first clock tick may be waiting for this thread to
        // handle it: read while handling events, not blocked in a read.
        QByteArray sent;
        QTRY_VERIFY((sent += pty.read(0)).endsWith("\r\n"));
        QCOMPARE(sent, QByteArray("#0:2HOST TIME\r\n"));
        pty.write(HostTime);
        QTRY_VERIFY(manager.IsReady());
        pty.write(PassingLine(1234, 100000));
        QVERIFY(target.waitFor(PassingEvent, 1));
        const Passing p = target.passings().first();
        QCOMPARE(p.point, 2);
        QCOMPARE(p.transp, 1234);
        QCOMPARE(p.timeMs, ClockMs(0, 1, 40, 0));
        QCOMPARE(p.hits, 5);
        QCOMPARE(p.strength, 6);
        QCOMPARE(p.passingNo, 0);
        // The decoder has no status of its own.
        QCOMPARE(target.statuses().size(), 0);
    }

    void repeatFilter_data()
    {
        QTest::addColumn<QList<int>>("sent"); // transponder, decoder time, ...
        QTest::addColumn<QList<QList<int>>>("posted");
        using S = QList<int>;
        using P = QList<QList<int>>;
        QTest::newRow("repeat within 5 s") << S{1234, 100000, 1234, 104999, 1234, 105000}
                                           << P{{1234, 100000}, {1234, 105000}};
        QTest::newRow("6 s earlier is accepted")
            << S{1234, 100000, 1234, 94000, 1234, 98000} << P{{1234, 100000}, {1234, 94000}};
        QTest::newRow("transponders apart") << S{1, 100000, 2, 100500, 1, 101000, 2, 106000}
                                            << P{{1, 100000}, {2, 100500}, {2, 106000}};
        QTest::newRow("time 0 is not posted but counts") << S{5, 0, 5, 3000} << P{};
    }
    void repeatFilter()
    {
        QFETCH(QList<int>, sent);
        QFETCH(QList<QList<int>>, posted);
        Bench b;
        b.startAnswered();
        for (qsizetype i = 0; i + 1 < sent.size(); i += 2)
            b.pty.write(PassingLine(sent[i], sent[i + 1]));
        QVERIFY(b.fence());
        QCOMPARE(b.passings(), posted);
    }

    void passingsOutsideTheSessionLeaveTheTable()
    {
        Bench b;
        b.startAnswered();
        b.pty.write(PassingLine(1234, 100000));
        QVERIFY(b.fence());
        b.reader->StopSession();
        b.now = 5000;
        b.pty.write(PassingLine(1234, 200000));
        QTRY_COMPARE(b.reader->LastDataTime.load(), 5000u);
        // Without a session the line is ignored, the table keeps 100000 ...
        b.startAnswered();
        b.pty.write(PassingLine(1234, 203000));
        QVERIFY(b.fence());
        // ... so 203000 is no repeat of it.
        QCOMPARE(b.passings(), (QList<QList<int>>{{1234, 100000}, {1234, 203000}}));
    }

    void passingBeforeTheTimeAnswerIsNotPosted()
    {
        Bench b;
        b.reader->StartSession();
        b.pty.write(PassingLine(77, 100000));
        b.pty.write(HostTime);
        QVERIFY(b.fence());
        QCOMPARE(b.passings().size(), 0);
        // It was still a passing: its repeat stays filtered.
        b.pty.write(PassingLine(77, 102000));
        b.pty.write(PassingLine(77, 106000));
        QVERIFY(b.fence());
        QCOMPARE(b.passings(), (QList<QList<int>>{{77, 106000}}));
    }

    void lostTimeAnswerIsAskedForAgain()
    {
        // Line noise garbles the answer to the time request: the reader asks
        // again, and tells in the log, at most every few seconds, what it
        // drops meanwhile.
        LogCapture log("kestrino.decoder");
        const QRegularExpression dropped("point 1 dropped (\\d+) passing\\(s\\), the last of transponder (\\d+)");
        Bench b;
        b.reader->StartSession();
        QCOMPARE(b.readSent(), QByteArray("#0:2HOST TIME\r\n"));
        b.pty.write(QByteArray(HostTime).replace("HOST TIME", "HOST T\xefME"));
        b.pty.write(PassingLine(77, 100000));
        QVERIFY(log.waitFor(dropped));
        b.now += 500;
        b.pty.write(PassingLine(78, 100500));
        b.pty.write(PassingLine(79, 101000));
        QTRY_COMPARE(b.reader->LastDataTime.load(), b.now.load());
        b.now += LineReader::TimeRequestRetryMs - 500;
        QCOMPARE(b.readSent(), QByteArray("#0:2HOST TIME\r\n"));
        b.pty.write(HostTime);
        QTRY_VERIFY(b.reader->Ready);
        b.pty.write(PassingLine(80, 102000));
        QVERIFY(b.fence());
        QCOMPARE(b.passings(), (QList<QList<int>>{{80, 102000}}));
        // The first drop was told at once; the two after it together, when
        // the next line was due.
        QCOMPARE(log.matching(dropped).size(), 1);
        b.now += LineReader::DroppedLogIntervalMs;
        QVERIFY(log.waitFor(dropped, 2));
        const QStringList lines = log.matching(dropped);
        QCOMPARE(dropped.match(lines[0]).captured(1), QString("1"));
        QCOMPARE(dropped.match(lines[0]).captured(2), QString("77"));
        QCOMPARE(dropped.match(lines[1]).captured(1), QString("2"));
        QCOMPARE(dropped.match(lines[1]).captured(2), QString("79"));
    }

    void badLinesAreDropped_data()
    {
        // Framing faults are in tst_lineframing, with the other families'.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no \\LAP") << QByteArray("$1/S55:0,1,2,100000ab\r\n");
        QTest::newRow("unknown line") << QByteArray("#0:2SOMETHING ELSE ab\r\n");
    }
    void badLinesAreDropped()
    {
        QFETCH(QByteArray, bytes);
        Bench b;
        b.startAnswered();
        b.pty.write(bytes);
        QVERIFY(b.fence());
        QCOMPARE(b.passings().size(), 0);
        // Nothing of the bad line reached the table either.
        b.pty.write(PassingLine(55, 101000));
        QVERIFY(b.fence());
        QCOMPARE(b.passings(), (QList<QList<int>>{{55, 101000}}));
    }
};

QTEST_MAIN(TstXTra)
#include "tst_xtra.moc"
