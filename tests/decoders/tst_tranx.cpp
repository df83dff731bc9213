// The AMB TranX reader against a decoder played on a pseudo-terminal: the
// synchronisation record, passings counted from it and status lines (lines
// badly framed are in tst_lineframing, with the other families').

#include "decoders/Decoder.h"
#include "decoders/SerTranX.h"
#include "support/Passings.h"
#include "support/LogCapture.h"
#include "support/ReaderBench.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Position 4-5 status, 6-11 transponder, 12-19 time, 20-21 hits, 22-23
// strength, then the decoder's trailer character.
QByteArray PassingLine(const char *status, const char *transponder, const char *time)
{
    return QByteArray("$01") + status + transponder + time + "0A3CZ\r\n";
}
const QByteArray Sync = PassingLine("00", "002709", "00001000");

struct Bench : ReaderBench<TThSerTranX> {
    Bench() : ReaderBench(5) {}
    // A status line: once its event is in, everything before it is handled.
    // Written again while it does not come, since a purge may eat it.
    bool fence(int statusCount)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            pty.write("#002AZ\r\n");
            if (target.waitFor(StatusEvent, statusCount, 500))
                return true;
        }
        return false;
    }
};

} // namespace

class TstTranX : public QObject {
    Q_OBJECT
private slots:
    void synchronisedPassingsThroughTheManager()
    {
        PseudoTerminal pty;
        RecordingTarget target;
        TDecoder manager(&target, QString::number(pty.comNumber()), pty.comNumber(), 5, 1, "SF", {}, {});
        auto *reader = static_cast<TThSerTranX *>(manager.reader());
        QCOMPARE(manager.GetPortText(), QStringLiteral("Com. %1").arg(pty.comNumber()));
        QVERIFY(!manager.IsReady());
        manager.StartSession();
        // The session's first clock tick may be waiting for this thread to
        // handle it: read while handling events, not blocked in a read.
        QByteArray sent;
        QTRY_VERIFY((sent += pty.read(0)).endsWith("\r\n"));
        QCOMPARE(sent, QByteArray("t\r\n"));
        pty.write(Sync);
        QTRY_VERIFY(manager.IsReady());
        QCOMPARE(reader->DecoderTimeRef.load(), int64_t(4096));
        pty.write(PassingLine("00", "0000FF", "00002770"));
        pty.write(PassingLine("80", "0000FF", "00003770"));
        pty.write("#001EZ\r\n");
        QVERIFY(target.waitFor(StatusEvent, 1));
        QCOMPARE(target.statuses().first().noise, 30);
        QCOMPARE(target.statuses().first().online, true);
        const QList<Passing> p = target.passings();
        QCOMPARE(p.size(), 2);
        QCOMPARE(p[0].transp, 255);
        QCOMPARE(p[0].timeMs, ClockMs(0, 0, 6, 0));
        QCOMPARE(p[0].hits, 10);
        QCOMPARE(p[0].strength, 60);
        QCOMPARE(p[0].passingNo, 0);
        QCOMPARE(p[0].battlow, false);
        QCOMPARE(p[1].battlow, true);
        QCOMPARE(p[1].timeMs / 1000, 10);
    }

    void lostSynchronisationIsAskedForAgain()
    {
        // The synchronisation record is lost on the line: the reader asks
        // again after the interval, and the passings after it are timed.
        LogCapture log("kestrino.decoder");
        Bench b;
        b.reader->StartSession();
        QCOMPARE(b.readSent(), QByteArray("t\r\n"));
        b.pty.write(PassingLine("00", "0000FF", "00002770"));
        QVERIFY(log.waitFor(QRegularExpression("point 1 dropped 1 passing\\(s\\), the last of transponder 255")));
        b.now += LineReader::TimeRequestRetryMs;
        QCOMPARE(b.readSent(), QByteArray("t\r\n"));
        b.pty.write(Sync);
        QTRY_VERIFY(b.reader->Ready);
        b.pty.write(PassingLine("00", "0000FF", "00002770"));
        QVERIFY(b.target.waitFor(PassingEvent, 1));
        QCOMPARE(b.target.passings().first().timeMs / 1000, 6);
    }

    void passingsNeedTheSynchronisation_data()
    {
        QTest::addColumn<QByteArrayList>("beforeSession");
        QTest::addColumn<QByteArrayList>("inSession");
        QTest::addColumn<QList<int>>("times"); // ms of the passings posted
        using L = QByteArrayList;
        using T = QList<int>;
        const QByteArray at10096 = PassingLine("00", "0000FF", "00002770");
        QTest::newRow("synchronised") << L{} << L{Sync, at10096} << T{6000};
        QTest::newRow("synchronisation before the session")
            << L{Sync} << L{at10096} << T{};
        QTest::newRow("no synchronisation") << L{} << L{at10096} << T{};
        QTest::newRow("at the reference") << L{} << L{Sync, PassingLine("00", "0000FF", "00001000")} << T{};
        QTest::newRow("before the reference") << L{} << L{Sync, PassingLine("00", "0000FF", "00000FFF")} << T{};
        QTest::newRow("a later synchronisation re-bases")
            << L{} << L{Sync, PassingLine("00", "002709", "00002000"), at10096} << T{10096 - 8192};
        QTest::newRow("negative decoder times") << L{}
                                                << L{PassingLine("00", "002709", "FFFFFF00"),
                                                     PassingLine("00", "000001", "00000100")}
                                                << T{512};
    }
    void passingsNeedTheSynchronisation()
    {
        QFETCH(QByteArrayList, beforeSession);
        QFETCH(QByteArrayList, inSession);
        QFETCH(QList<int>, times);
        Bench b;
        for (const QByteArray &line : beforeSession)
            b.pty.write(line);
        QVERIFY(b.fence(1));
        b.reader->StartSession();
        for (const QByteArray &line : inSession)
            b.pty.write(line);
        QVERIFY(b.fence(2));
        QList<int> got;
        for (const Passing &p : b.target.passings())
            got.append(p.timeMs);
        QCOMPARE(got, times);
    }

    void commandsNeedAPort()
    {
        TThSerTranX reader(5, 1, 0);
        QCOMPARE(reader.GetPortText(), QString());
        QCOMPARE(reader.StartSession(), qint64(0));
        QVERIFY(!reader.Running);
    }
};

QTEST_MAIN(TstTranX)
#include "tst_tranx.moc"
