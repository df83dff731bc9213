// The AMBrc reader against a scripted decoder on a pseudo-terminal: set-up,
// identity, time reference (and its answer lost), passings, status,
// silence, and the USB form.

#include "codec/AMBrcRecord.h"
#include "codec/Crc16.h"
#include "decoders/Decoder.h"
#include "decoders/SerAMBrc.h"
#include "support/Passings.h"
#include "support/LogCapture.h"
#include "support/ReaderBench.h"
#include "support/ScriptedDecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A record as the decoder sends it, with its checksum.
QByteArray Record(const QByteArray &body)
{
    return '\x01' + body + 'x' + QByteArray::number(codec::Crc16Text(body.constData()), 16).toUpper() + "\r\n";
}

QByteArray Command(int id, const QByteArray &text) { return *codec::BuildAMBrcCommand(uint8_t(id), text); }

// The worked example of the decoder's documentation, byte for byte.
const QByteArray ReferenceAnswer("\x01$\t1\t0\t10\t10000\tx2BFB\r\n");
const QByteArray PassingRecord("\x01@\t1\t15\t1234\t12345\t5\t120\t0\txB96C\r\n");
const QByteArray StatusRecord("\x01#\t1\t0\t25\txEF09\r\n");

struct Bench : ReaderBench<TThSerAMBrc> {
    Bench() : ReaderBench(3) {}
    // A status record of a noise nothing else uses: once its event is in,
    // everything written before it has been handled.
    bool fence(int statusCount)
    {
        pty.write(Record("#\t1\t0\t99\t"));
        return target.waitFor(StatusEvent, statusCount);
    }
};

} // namespace

class TstAMBrc : public QObject {
    Q_OBJECT
private slots:
    void setUpThroughTheManager()
    {
        PseudoTerminal pty;
        ScriptedDecoder decoder(pty);
        decoder.answer(Command(0, "37;0"), Record("$\t1\t0\t37\t0\t"));
        decoder.answer(Command(1, "37;0"), Record("$\t1\t0\t37\t0\t"));
        decoder.answer(Command(1, "33"), Record("$\t1\t0\t33\tAMBrc\tV2.1\t\t"));
        decoder.answer(Command(1, "10"), ReferenceAnswer);
        decoder.start();
        RecordingTarget target;
        {
            auto manager = std::make_unique<TDecoder>(&target, QString::number(pty.comNumber()), pty.comNumber(), 3,
                                                      1, "SF", QString(), QString());
            auto *reader = static_cast<TThSerAMBrc *>(manager->reader());
            QCOMPARE(manager->GetPortText(), QStringLiteral("Com. %1").arg(pty.comNumber()));
            // InitDecoder, beside this thread, waited for the set-up answer,
            // which also told the id.
            QTRY_VERIFY_WITH_TIMEOUT(!manager->Busy(), 5000);
            QVERIFY(reader->SetupConfirmed);
            QCOMPARE(int(reader->DecoderId), 1);
            QTRY_VERIFY(manager->IsReady());
            QCOMPARE(reader->TimeReference.load(), int64_t(10000));
            QCOMPARE(manager->GetDecoderInfo(), QString("AMBrc V2.1 "));

            manager->StartSession();
            QTRY_VERIFY(!manager->Busy());
            QTRY_COMPARE(reader->TimeReference.load(), int64_t(10000));
            pty.write(PassingRecord);
            QVERIFY(target.waitFor(PassingEvent, 1));
            pty.write(StatusRecord);
            QVERIFY(target.waitFor(StatusEvent, 1));
        }
        const Passing p = target.passings().first();
        QCOMPARE(p.point, 1);
        QCOMPARE(p.transp, 1234);
        QCOMPARE(p.timeMs, ClockMs(0, 0, 2, 345));
        QCOMPARE(p.passingNo, 15);
        QCOMPARE(p.hits, 5);
        QCOMPARE(p.strength, 120);
        QCOMPARE(p.flags, 0);
        QCOMPARE(p.battlow, false);
        QCOMPARE(p.trVolt, -1.0f);
        const Status s = target.statuses().first();
        QCOMPARE(s.noise, 25);
        QCOMPARE(s.online, true);
        QCOMPARE(s.temperature, -1.0f);
        QCOMPARE(s.satellites, -1);

        // Everything the decoder was sent, in order: set-up, set-up again
        // with the id learnt, identity, time reference, session's time
        // reference, and the farewell when the reader went away.
        const QByteArray sent = Command(0, "37;0") + Command(1, "37;0") + Command(1, "33") + Command(1, "10") +
                                Command(1, "10") + Command(1, "0");
        QVERIFY(decoder.waitReceived(Command(1, "0")));
        QCOMPARE(decoder.received(), sent);
    }

    void identityIsLearntOnce_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("sentAfter"); // what the answer makes the reader send
        QTest::newRow("decoder 5") << 5 << Command(5, "37;0");
        QTest::newRow("decoder 261 keeps its low byte") << 261 << Command(5, "37;0");
        // Asking again would bring the same answer back, for ever.
        QTest::newRow("decoder 0 is not asked again") << 0 << QByteArray();
    }
    void identityIsLearntOnce()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, sentAfter);
        Bench b;
        QCOMPARE(b.pty.read(), Command(0, "37;0"));
        const QByteArray answer = Record("$\t" + QByteArray::number(id) + "\t0\t37\t0\t");
        b.pty.write(answer);
        QVERIFY(b.fence(1));
        // Commands go out before the reader takes its next byte: all that
        // the answer caused is out by now.
        QCOMPARE(b.pty.read(0), sentAfter);
        QVERIFY(b.reader->SetupConfirmed);
        QCOMPARE(int(b.reader->DecoderId), id % 256);
        if (id % 256 == 0)
            return;
        // Once known, later answers do not change the id.
        b.pty.write(Record("$\t9\t0\t37\t0\t"));
        QVERIFY(b.fence(2));
        QCOMPARE(b.pty.read(0), QByteArray());
        QCOMPARE(int(b.reader->DecoderId), id % 256);
    }

    void badChecksumsAreDropped_data()
    {
        // Framing faults are in tst_lineframing, with the other families'.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("checksum in lower case") << QByteArray("\x01#\t1\t0\t25\txef09\r\n");
        QTest::newRow("checksum with a leading zero") << QByteArray("\x01#\t1\t0\t0\tx02D3\r\n");
        QTest::newRow("wrong checksum") << QByteArray("\x01#\t1\t0\t26\txEF09\r\n");
    }
    void badChecksumsAreDropped()
    {
        QFETCH(QByteArray, bytes);
        Bench b;
        b.pty.write(bytes);
        QVERIFY(b.fence(1));
        // Only the fence came through, and the reader goes on.
        QCOMPARE(b.target.statuses().first().noise, 99);
        QCOMPARE(b.reader->ErrorCode.load(), int(TThSeriale::ErrBadCrc));
        QVERIFY(b.fence(2));
        QCOMPARE(b.target.entries.size(), 2);
    }

    void passingTimes_data()
    {
        QTest::addColumn<bool>("reference");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QByteArray>("time"); // decoder's passing time field
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("expected"); // ms after the reference, -1: not posted
        QTest::newRow("milliseconds") << true << true << QByteArray("12345") << 0 << 2345;
        QTest::newRow("seconds with a point") << true << true << QByteArray("12.345") << 0 << 2345;
        QTest::newRow("hours later") << true << true << QByteArray("90010000") << 0 << 90000000;
        QTest::newRow("battery flag") << true << true << QByteArray("12345") << 1 << 2345;
        QTest::newRow("at the reference") << true << true << QByteArray("10000") << 0 << -1;
        QTest::newRow("before the reference") << true << true << QByteArray("9999") << 0 << -1;
        QTest::newRow("reference not yet known") << false << true << QByteArray("12345") << 0 << -1;
        QTest::newRow("no session") << true << false << QByteArray("12345") << 0 << -1;
    }
    void passingTimes()
    {
        QFETCH(bool, reference);
        QFETCH(bool, running);
        QFETCH(QByteArray, time);
        QFETCH(int, flags);
        QFETCH(int, expected);
        Bench b;
        if (running)
            b.reader->StartSession();
        if (reference) {
            b.pty.write(ReferenceAnswer);
            QTRY_COMPARE(b.reader->TimeReference.load(), int64_t(10000));
        }
        b.pty.write(Record("@\t1\t16\t77\t" + time + "\t3\t80\t" + QByteArray::number(flags) + "\t"));
        QVERIFY(b.fence(1));
        const QList<Passing> passings = b.target.passings();
        QCOMPARE(passings.size(), expected < 0 ? 0 : 1);
        if (expected < 0)
            return;
        QCOMPARE(passings[0].transp, 77);
        QCOMPARE(passings[0].timeMs, int64_t(expected));
        QCOMPARE(passings[0].battlow, flags == 1);
        QCOMPARE(passings[0].flags, flags);
    }

    void lostTimeAnswerIsAskedForAgain()
    {
        // The answer to the session's time request comes with a bad checksum:
        // without asking again every passing of the session would be lost.
        LogCapture log("kestrino.decoder");
        Bench b;
        QCOMPARE(b.readSent(), Command(0, "37;0"));
        b.reader->StartSession();
        QCOMPARE(b.readSent(), Command(0, "10"));
        b.pty.write(QByteArray(ReferenceAnswer).replace("x2BFB", "x2BFC"));
        b.pty.write(PassingRecord);
        QVERIFY(b.fence(1));
        QCOMPARE(b.reader->ErrorCode.load(), int(TThSeriale::ErrBadCrc));
        QCOMPARE(b.target.passings().size(), 0);
        QVERIFY(log.waitFor(QRegularExpression("point 1 dropped 1 passing\\(s\\), the last of transponder 1234")));
        // Not before the interval is over ...
        b.now += LineReader::TimeRequestRetryMs - 1;
        QTest::qWait(200);
        QCOMPARE(b.pty.read(0), QByteArray());
        // ... then once, and once only.
        b.now += 1;
        QCOMPARE(b.readSent(), Command(0, "10"));
        QVERIFY(log.waitFor(QRegularExpression("no answer to the time request \"10\"")));
        b.pty.write(ReferenceAnswer);
        QCOMPARE(b.readSent(), Command(1, "37;0")); // the answer also told the decoder's id
        QVERIFY(b.reader->Ready);
        b.pty.write(PassingRecord);
        QVERIFY(b.target.waitFor(PassingEvent, 1));
        const Passing p = b.target.passings().first();
        QCOMPARE(p.transp, 1234);
        QCOMPARE(p.timeMs, ClockMs(0, 0, 2, 345));
        // Answered: no more requests however long the session runs.
        b.now += 10 * LineReader::TimeRequestRetryMs;
        QTest::qWait(200);
        QCOMPARE(b.pty.read(0), QByteArray());
    }

    void referenceRestartsTheSessionClock()
    {
        Bench b;
        b.reader->StartSession();
        b.now = 50000;
        b.pty.write(ReferenceAnswer);
        QTRY_COMPARE(b.reader->SessionStart.load(), 50000u);
        QVERIFY(b.reader->Ready);
        // Clock ticks now count from the answer.
        b.now = 53500;
        QVERIFY(b.target.waitFor(ClockEvent, 1));
        QTRY_COMPARE(b.target.ticks().last().timeMs / 1000, 3);
    }

    void silenceIsReportedOnce()
    {
        Bench b;
        b.reader->StartSession();
        b.pty.write(StatusRecord);
        QVERIFY(b.target.waitFor(StatusEvent, 1));
        b.now += 7001;
        QVERIFY(b.target.waitFor(StatusEvent, 2));
        QCOMPARE(b.target.statuses()[1].online, false);
        QCOMPARE(b.target.statuses()[1].noise, -1);
        QVERIFY(!b.reader->IsOnline());
        // Long after: the clock ticks on, no second silence.
        b.now += 61000;
        QTRY_COMPARE(b.target.ticks().last().timeMs / 60000, 1);
        QCOMPARE(b.target.statuses().size(), 2);
        // A record brings it back; the next silence is reported again.
        b.pty.write(StatusRecord);
        QVERIFY(b.target.waitFor(StatusEvent, 3));
        QVERIFY(b.reader->IsOnline());
        b.now += 7001;
        QVERIFY(b.target.waitFor(StatusEvent, 4));
        QCOMPARE(b.target.statuses()[3].online, false);
    }

    void usbNodeIsFoundByMaker()
    {
        PseudoTerminal first, second;
        QTemporaryDir byId;
        QVERIFY(QFile::link(first.slavePath(), byId.filePath("usb-AMB_i.t._AMBrc_Decoder_0007-if00")));
        QVERIFY(QFile::link("/dev/null", byId.filePath("usb-FTDI_FT232R_USB_UART_A1B2-if00-port0")));
        QVERIFY(QFile::link(second.slavePath(), byId.filePath("usb-MYLAPS_AMBrc_0042-if00")));
        QCOMPARE(FindAMBrcUsbNode(0, byId.path()), first.slavePath());
        QCOMPARE(FindAMBrcUsbNode(1, byId.path()), second.slavePath());
        QCOMPARE(FindAMBrcUsbNode(2, byId.path()), QString());
        QCOMPARE(FindAMBrcUsbNode(0, byId.filePath("missing")), QString());
    }

    void usbFormReadsTheNode()
    {
        PseudoTerminal pty;
        RecordingTarget target;
        {
            TThSerAMBrc reader(3, 2, pty.slavePath());
            reader.Launch();
            reader.SetTargetWindow(&target);
            QVERIFY(reader.UsbMode);
            QCOMPARE(reader.GetPortText(), QString("USB"));
            QCOMPARE(pty.read(), Command(0, "37;0"));
            pty.write(StatusRecord);
            QVERIFY(target.waitFor(StatusEvent, 1));
            QCOMPARE(target.statuses().first().point, 2);
            QCOMPARE(target.statuses().first().noise, 25);
        }
        QCOMPARE(pty.read(), Command(0, "0"));
    }

    void usbFormWithoutDecoderDoesNothing()
    {
        RecordingTarget target;
        TThSerAMBrc reader(3, 1, QString());
        reader.Launch();
        reader.SetTargetWindow(&target);
        QCOMPARE(reader.GetPortText(), QString("USB"));
        QCOMPARE(reader.StartSession(), qint64(0));
        QVERIFY(!reader.Running);
        QTRY_VERIFY(reader.isFinished());
        QCOMPARE(target.entries.size(), 0);
    }
};

QTEST_MAIN(TstAMBrc)
#include "tst_ambrc.moc"
