// The P3 reader on a serial line: a pseudo-terminal with the test playing
// the decoder on its far end, the reader's clock in the test's hand.

#include "codec/P3Records.h"
#include "decoders/SerAMBrc3.h"
#include "support/OffThread.h"
#include "support/P3Capture.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingTarget.h"

#include <QBuffer>
#include <QTest>

#include <future>

using namespace codec;

namespace {

// Microseconds since 1970, the unit the decoder's time fields carry: 2019-03-02 16:06:47.933 UTC.
// The session helper answers with this value, so it is the zero point from which the passing times
// below are counted.
constexpr int64_t Reference = 1551542807933000;

// Frames that the test sends as the decoder pass true here, while ExpectSent encodes the reader's
// requests without it. The two directions must not share one helper.
QByteArray Wire(const P3Payload &payload) { return EncodeP3Frame(payload, true); }

QByteArray TimeAnswer(int64_t us) { return Wire(P3Payload(P3Type::Time).add(0x01, uint64_t(us), 8)); }

// Carries the noise field and nothing else, so the fields left out show what the reader reports
// for a value the decoder did not send.
QByteArray StatusFrame(int noise = 30)
{
    return Wire(P3Payload(P3Type::Status).add(0x01, uint64_t(noise), 2));
}

// The time is given as an offset from Reference in microseconds and may be negative, which puts
// the passing before the zero point. Each caller picks its own number, because the reader looks
// for gaps and repeats in the numbering.
QByteArray PassingFrame(uint32_t number, int64_t afterReferenceUs, int transponder = 4242)
{
    return Wire(P3Payload(P3Type::Passing)
                    .add(0x01, number, 4)
                    .add(0x03, uint64_t(transponder), 4)
                    .add(0x04, uint64_t(Reference + afterReferenceUs), 8));
}

QList<int> NumbersOf(const QList<Passing> &passings)
{
    QList<int> numbers;
    for (const Passing &e : passings)
        numbers.append(e.passingNo);
    return numbers;
}

} // namespace

class TstP3Com : public QObject {
    Q_OBJECT

    std::unique_ptr<PseudoTerminal> line;
    std::unique_ptr<TThSerAMBrc3> reader;
    RecordingTarget target;
    // The reader's time stands still until a test adds to it, so timeouts measured on this clock
    // run out exactly when a test says so. It is atomic because the test may advance it while the
    // reader is looking at it.
    std::atomic<uint32_t> clock{100000};

    // Runs from init, so a failed check here keeps the test function from running on a terminal or
    // reader that did not open.
    void Open()
    {
        line = std::make_unique<PseudoTerminal>();
        QVERIFY(line->isOpen());
        target.clear();
        reader = std::make_unique<TThSerAMBrc3>(4, 1, line->comNumber());
        QCOMPARE(reader->ErrorCode.load(), 0);
        // The clock and the target are in place before Launch, so the reader is already working
        // with both when it handles its first input.
        reader->SetClock([this] { return clock.load(); });
        reader->SetTargetWindow(&target);
        reader->Launch();
    }

    // What the reader wrote to the decoder, read while its events are
    // handled: a reader waits for its events to be handled before it writes.
    QByteArray Received(const QByteArray &expected)
    {
        QByteArray got;
        const QDeadlineTimer deadline(5000);
        // Stops at the expected length or after five seconds. A read may bring more than was asked
        // for, and the surplus is returned too, so that the caller's comparison fails on it. Too
        // few bytes come back as they are and fail in the same way.
        while (got.size() < expected.size() && !deadline.hasExpired()) {
            got += line->read(0);
            QTest::qWait(5);
        }
        return got;
    }

    // The reader wrote these requests, and nothing else, since the last look.
    void ExpectSent(std::initializer_list<QByteArray> payloads)
    {
        QByteArray wire;
        for (const QByteArray &payload : payloads)
            wire += EncodeP3Frame(payload);
        // The comparison covers the order of the requests as well as their bytes. A request
        // written after this look is not seen here but turns up at the front of the next one,
        // where it fails that comparison.
        QCOMPARE(Received(wire).toHex(' '), wire.toHex(' '));
    }

    // The reader has handled everything the decoder sent before this.
    void Sync()
    {
        const int before = target.statuses().size();
        line->write(StatusFrame());
        QVERIFY(target.waitFor(StatusEvent, before + 1));
    }

    void StartSession()
    {
        // The call waits for the decoder's time, and the test has to supply that time, so it runs
        // on another thread while this one reads the request and writes the answer.
        auto session = std::async(std::launch::async, [this] { return reader->StartSession(); });
        ExpectSent({P3TimeRequest()});
        line->write(TimeAnswer(Reference));
        // Polling with a zero wait keeps the event loop turning. A plain get() would block this
        // thread, and a reader waiting for an event to be handled could then not go on.
        while (session.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QTest::qWait(5);
        QCOMPARE(session.get(), Reference);
    }

private slots:
    void init() { Open(); }
    void cleanup()
    {
        // The reader goes first, so it has stopped using the terminal before the terminal is
        // closed.
        reader.reset();
        line.reset();
        // Events a stopped reader left queued belong to the test that ends.
        QCoreApplication::processEvents();
    }

    void initDecoderAsksTimeVersionDetails()
    {
        // Each answer is written after its request has been seen, so the test also fixes the
        // sequence: a reader that sent all three requests at once would fail the first comparison.
        auto init = std::async(std::launch::async, [this] { reader->InitDecoder(); });
        ExpectSent({P3TimeRequest()});
        line->write(TimeAnswer(Reference));
        ExpectSent({P3VersionRequest()});
        line->write(Wire(P3Payload(P3Type::Version)
                             .add(0x01, 0x41813, 4)
                             .add(0x02, QByteArray("ProChip"))
                             .add(0x03, QByteArray("4.2"))
                             .add(0x04, 1551571199, 4)));
        ExpectSent({P3DetailsRequest()});
        line->write(
            Wire(P3Payload(P3Type::Details).add(0x01, QByteArray("Finish")).add(0x02, 0x2A, 4).add(0x04, 3, 4)));
        init.get();
        QVERIFY(reader->Ready);
        // The build time 1551571199 is 23:59:59 UTC on 2 March 2019, the last second of that day.
        // A conversion to local time anywhere east of UTC would show 3 March.
        const QString date = QLocale::system().toString(QDate(2019, 3, 2), QLocale::ShortFormat);
        QCOMPARE(reader->GetDecoderInfo(), "0x41813 \"ProChip\" \"4.2\" " + date);
        // The order of the text differs from that of the fields: 0x02 comes first in hexadecimal,
        // then the name from 0x01 in quotes, then 0x04 in decimal.
        QCOMPARE(reader->GetDecoderDetails(), QString("0x2a \"Finish\" 3"));
        QCOMPARE(reader->GetPortText(), QStringLiteral("Com. %1").arg(line->comNumber()));

        // A version record without a build time keeps the date it had.
        line->write(Wire(P3Payload(P3Type::Version).add(0x01, 0x41814, 4).add(0x02, QByteArray("ProChip"))));
        Sync();
        // Unlike the date, the version text is not kept: without field 0x03 it becomes an empty
        // pair of quotes, not the earlier 4.2.
        QCOMPARE(reader->GetDecoderInfo(), "0x41814 \"ProChip\" \"\" " + date);
    }

    void statusBeforeReadyAsksAgain()
    {
        line->write(Wire(P3Payload(P3Type::Status)
                             .add(0x01, 40, 2)
                             .add(0x06, 1, 1)
                             .add(0x07, 22, 2)
                             .add(0x0A, 7, 1)
                             .add(0x0C, 124, 1)));
        QVERIFY(target.waitFor(StatusEvent, 1));
        // The decoder never answered: each status record asks for all three again.
        ExpectSent({P3TimeRequest(), P3VersionRequest(), P3DetailsRequest()});
        // GPS state and satellites stay until a record carries them again.
        line->write(StatusFrame(31));
        QVERIFY(target.waitFor(StatusEvent, 2));
        const QList<Status> s = target.statuses();
        QCOMPARE(s[0].point, 1);
        QCOMPARE(s[0].online, true);
        QCOMPARE(s[0].noise, 40);
        QCOMPARE(s[0].temperature, 22.0f);
        QCOMPARE(s[0].inputVolt, 12.4f);
        QCOMPARE(s[0].gpsSync, true);
        QCOMPARE(s[0].satellites, 7);
        QCOMPARE(s[1].noise, 31);
        QCOMPARE(s[1].temperature, -1.0f);
        QCOMPARE(s[1].inputVolt, -1.0f);
        QCOMPARE(s[1].gpsSync, true);
        QCOMPARE(s[1].satellites, 7);
    }

    void passingTimes_data()
    {
        QTest::addColumn<qint64>("afterReferenceUs");
        QTest::addColumn<qint64>("afterReferenceMs"); // on the decoder's clock
        QTest::newRow("1:02:03.004") << qint64(3723004000) << qint64(3723004);
        QTest::newRow("25 hours") << qint64(90061001000) << qint64(90061001);
        QTest::newRow("at the zero point") << qint64(0) << qint64(0);
        QTest::newRow("within its millisecond") << qint64(999) << qint64(0);
        // One the decoder kept from before the session (the station was
        // down) has its own time, so its lap is timed like any other.
        QTest::newRow("kept from before it") << qint64(-2000000) << qint64(-2000);
    }
    void passingTimes()
    {
        QFETCH(qint64, afterReferenceUs);
        QFETCH(qint64, afterReferenceMs);
        StartSession();
        line->write(PassingFrame(1, afterReferenceUs));
        Sync();
        const QList<Passing> passings = target.passings();
        QCOMPARE(passings.size(), 1);
        QCOMPARE(passings.first().timeMs, Reference / 1000 + afterReferenceMs);
    }

    void passingFields()
    {
        StartSession();
        line->write(Wire(P3Payload(P3Type::Passing)
                             .add(0x01, 157777, 4)
                             .add(0x03, 5691251, 4)
                             .add(0x04, uint64_t(Reference + 1500000), 8)
                             .add(0x05, 178, 2)
                             .add(0x06, 52, 2)
                             .add(0x08, 1, 2)
                             .add(0x0A, QByteArray("KA-77"))
                             .add(0x30, 37, 1)
                             .add(0x31, 125, 1)
                             .add(0x40, 9, 2)));
        QVERIFY(target.waitFor(PassingEvent, 1));
        const Passing e = target.passings().first();
        QCOMPARE(e.point, 1);
        QCOMPARE(e.transp, 77);
        QCOMPARE(e.passingNo, 157777);
        QCOMPARE(EventTimeAfter(e, Reference), QString("0:00:01.500"));
        QCOMPARE(e.strength, 178);
        QCOMPARE(e.hits, 52);
        QCOMPARE(e.battlow, true);
        QCOMPARE(e.flags, 1);
        QCOMPARE(e.trVolt, 3.7f);
        QCOMPARE(e.trTemp, 25.0f);
        QCOMPARE(e.extra, 9);
        QCOMPARE(e.resendDone, false);
    }

    void passingsNeedNoTimeReference()
    {
        // The decoder does not answer the session's time request: its
        // passings carry its own time all the same and go out at once; the
        // race start marker waits for the answer.
        QCOMPARE(OffThread([this] { return reader->StartSession(); }), qint64(0));
        ExpectSent({P3TimeRequest()});
        line->write(PassingFrame(1, 5000000));
        line->write(PassingFrame(2, 6000000));
        QVERIFY(target.waitFor(PassingEvent, 2));
        QCOMPARE(EventTimeAfter(target.passings()[0], Reference), QString("0:00:05.000"));
        QCOMPARE(EventTimeAfter(target.passings()[1], Reference), QString("0:00:06.000"));
        reader->RequestMarker(-1);
        Sync();
        QCOMPARE(target.passings().size(), 2);
        // The status record made the reader ask once more.
        ExpectSent({P3TimeRequest(), P3VersionRequest(), P3DetailsRequest()});
        line->write(TimeAnswer(Reference));
        QVERIFY(target.waitFor(PassingEvent, 3));
        QCOMPARE(target.passings()[2].transp, -1);
    }

    void passingsOutsideASessionAreDropped()
    {
        // The time is told first, so a missing zero point cannot be what holds the passing back.
        // What is missing is a call to StartSession, and without one the passing is dropped for
        // good, not kept waiting.
        line->write(TimeAnswer(Reference));
        line->write(PassingFrame(1, 5000000));
        Sync();
        QCOMPARE(target.passings().size(), 0);
    }

    void receivedFrames_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("transponder"); // 0: no passing
        QTest::addColumn<int>("errorCode");
        // The transponder number is made of the bytes 0x8F, 0x8E and 0x8D, which have a meaning of
        // their own in the framing, so they must be escaped on the line and restored by the
        // reader.
        const QByteArray good = PassingFrame(1, 1000000, 0x8F8E8D);
        QByteArray badCrc = good;
        // One bit is flipped after encoding, so the frame keeps its length but no longer matches
        // its CRC.
        badCrc[5] = char(badCrc[5] ^ 0x01);
        QTest::newRow("escaped bytes") << good << 0x8F8E8D << 0;
        QTest::newRow("bad CRC") << badCrc << 0 << -5;
        QTest::newRow("noise before the frame") << QByteArray("\x01\x02\x8F\x8D") + good << 0x8F8E8D << 0;
        // The first frame breaks off after 20 bytes with no end mark. The reader has to give it up
        // when the next frame starts and still take that one whole, without setting an error code.
        QTest::newRow("truncated frame") << good.left(20) + PassingFrame(2, 2000000, 7) << 7 << 0;
    }
    void receivedFrames()
    {
        QFETCH(QByteArray, wire);
        QFETCH(int, transponder);
        QFETCH(int, errorCode);
        StartSession();
        line->write(wire);
        Sync();
        // Checked after Sync, so a good frame has followed the bad one by now: the code -5 stays
        // and is not cleared by later good input.
        QCOMPARE(reader->ErrorCode.load(), errorCode);
        QCOMPARE(target.passings().size(), transponder ? 1 : 0);
        if (transponder)
            QCOMPARE(target.passings().first().transp, transponder);
    }

    void wideFieldLengths()
    {
        StartSession();
        P3Payload wide(P3Type::Passing, true);
        wide.add(0x01, 5, 4).add(0x03, 1234, 4).add(0x04, uint64_t(Reference + 2000000), 8);
        line->write(EncodeP3Frame(wide, true));
        QVERIFY(target.waitFor(PassingEvent, 1));
        QCOMPARE(target.passings().first().transp, 1234);
        QCOMPARE(EventTimeAfter(target.passings().first(), Reference), QString("0:00:02.000"));
    }

    void overlongInputIsPurged()
    {
        line->write(QByteArray(2100, '\x11'));
        // What was queued with the noise may be purged with it; the decoder
        // goes on sending and the reader takes it up.
        for (int attempt = 0; attempt < 50 && target.statuses().isEmpty(); ++attempt) {
            line->write(StatusFrame());
            target.waitFor(StatusEvent, 1, 100);
        }
        QVERIFY(!target.statuses().isEmpty());
    }

    void silenceOnce()
    {
        line->write(StatusFrame());
        QVERIFY(target.waitFor(StatusEvent, 1));
        clock += TThSerAMBrc3::SilenceMs + 1;
        QVERIFY(target.waitFor(StatusEvent, 2));
        clock += 60000;
        Sync(); // the decoder speaks again
        clock += TThSerAMBrc3::SilenceMs + 1;
        QVERIFY(target.waitFor(StatusEvent, 4));
        QList<bool> online;
        for (const Status &e : target.statuses())
            online.append(e.online);
        QCOMPARE(online, (QList<bool>{true, false, true, false}));
        const Status silence = target.statuses()[1];
        QCOMPARE(silence.noise, -1);
        QCOMPARE(silence.inputVolt, -1.0f);
        QCOMPARE(silence.satellites, -1);
    }

    void missedPassingIsAskedFor_data()
    {
        QTest::addColumn<QByteArray>("answer"); // what the decoder answers the resend with
        QTest::addColumn<bool>("silent");       // it answers nothing at all
        QTest::addColumn<QList<int>>("numbers");
        // A Resend record closes the decoder's answer. Its field 0x02 is 1 where passing 2 was
        // sent again and 0 in the row where the decoder no longer has it.
        const QByteArray end = Wire(P3Payload(P3Type::Resend).add(0x02, 1, 4));
        QTest::newRow("resent") << PassingFrame(2, 2000000) + end << false << QList<int>{1, 2, 3, 4};
        QTest::newRow("resent without end") << PassingFrame(2, 2000000) << false << QList<int>{1, 2, 3, 4};
        QTest::newRow("not kept") << Wire(P3Payload(P3Type::Resend).add(0x02, 0, 4)) << false << QList<int>{1, 3, 4};
        QTest::newRow("refused") << Wire(P3Payload(P3Type::Error).add(0x01, 1, 2)) << false << QList<int>{1, 3, 4};
        QTest::newRow("no answer") << QByteArray() << true << QList<int>{1, 3, 4};
    }
    void missedPassingIsAskedFor()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, silent);
        QFETCH(QList<int>, numbers);
        StartSession();
        line->write(PassingFrame(1, 1000000));
        // Number 3 straight after 1 reveals the gap, and the reader asks for 2 to 2. It holds back
        // 3, and then 4, until the gap is filled or given up, so that passings are delivered in
        // rising order.
        line->write(PassingFrame(3, 3000000));
        ExpectSent({P3ResendRequest(2, 2, true)});
        line->write(PassingFrame(4, 4000000));
        line->write(answer);
        if (silent) {
            // With no answer and the clock standing still, just passing 1 may be out. This shows
            // that 3 and 4 are being held; moving the clock past ResendPatienceMs then lets them
            // go without 2.
            Sync();
            QCOMPARE(NumbersOf(target.passings()), QList<int>{1});
            clock += TThSerAMBrc3::ResendPatienceMs + 1;
        }
        QVERIFY(target.waitFor(PassingEvent, int(numbers.size())));
        Sync();
        QCOMPARE(NumbersOf(target.passings()), numbers);
        // Once is enough: a passing resent again later is not delivered twice.
        line->write(PassingFrame(2, 2000000) + PassingFrame(4, 4000000));
        Sync();
        // In the rows where 2 was given up it stays out even now, because 3 and 4 have been
        // delivered and it would come out of order.
        QCOMPARE(NumbersOf(target.passings()), numbers);
    }

    void resendRequests_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("hasTo");
        QTest::newRow("range") << 157790 << 157800 << true;
        QTest::newRow("from on") << 5 << 0 << false;
    }
    void resendRequests()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, hasTo);
        // With no stream the request goes to the decoder on the line, and neither a session nor a
        // time answer is needed for it. Without an upper limit the 0 in to is just a filler.
        reader->RequestResend(from, to, hasTo, Reference, nullptr);
        ExpectSent({P3ResendRequest(from, to, hasTo)});
    }

    void replayOfARecording_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("hasTo");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("range") << 157790 << 157794 << true << QList<int>{157790, 157791, 157792, 157793, 157794};
        QTest::newRow("across the hole") << 157827 << 157831 << true << QList<int>{157827, 157828, 157830, 157831};
        QTest::newRow("to the end") << 157858 << 0 << false << QList<int>{157858, 157859, 157860};
    }
    void replayOfARecording()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, hasTo);
        QFETCH(QList<int>, numbers);
        QByteArray recording;
        for (const QByteArray &frame : ReadHexFrames(KESTRINO_TEST_FIXTURES "/p3/capture-short.hex"))
            recording += frame;
        QBuffer stream(&recording);
        stream.open(QIODevice::ReadOnly);
        stream.seek(100); // a recording is read from its start
        const QList<ExpectedPassing> expected =
            ReadExpectedPassings(KESTRINO_TEST_FIXTURES "/p3/capture-short.passings.csv");
        // No session runs: a replay delivers its range, and only that.
        reader->RequestResend(from, to, hasTo, Reference, &stream);
        QVERIFY(target.waitFor(PassingEvent, int(numbers.size())));
        Sync();
        QCOMPARE(NumbersOf(target.passings()), numbers);
        for (const Passing &e : target.passings())
            for (const ExpectedPassing &x : expected)
                if (x.passingNo == uint32_t(e.passingNo)) {
                    QCOMPARE(e.transp, x.transponder);
                    QCOMPARE(EventTimeAfter(e, Reference), x.eventTime);
                }
    }

    void sendCommandFramesItsText()
    {
        // The value 0x8E needs escaping, so this shows that SendCommand takes a bare payload and
        // does the framing and escaping itself.
        const QByteArray payload = P3Payload(0x0013).add(0x01, 0x8E, 1).bytes();
        reader->SendCommand(payload);
        ExpectSent({payload});
    }

    void debugDump()
    {
        reader->DebugDump = true;
        const QByteArray frame = Wire(P3Payload(P3Type::Status).add(0x01, 40, 2).add(0x07, 22, 2));
        line->write(frame);
        QVERIFY(target.waitFor(DebugEvent, 1));
        TDatiDecoderDBG dump;
        for (const RecordingTarget::Entry &e : target.entries)
            if (e.kind == DebugEvent)
                dump = e.debug;
        QCOMPARE(dump.port, 1);
        QCOMPARE(dump.recordType, int(P3Type::Status));
        QCOMPARE(dump.data, *P3Unescape(frame));
        QCOMPARE(dump.length, int(dump.data.size()));
        // Each field shows its number and then its raw bytes, low byte first: 40 is 0x28 0x00, an
        // opening bracket and a zero byte. The zero bytes are appended singly because a string
        // literal converted to a QByteArray would end at the first one.
        QCOMPARE(dump.text, QByteArray("<1 = 40,\"(") + '\0' + "\"><7 = 22,\"" + '\x16' + '\0' + "\">");
    }

    void factoryChoosesTheSerialForm()
    {
        DecoderPort port;
        port.comNumber = line->comNumber();
        port.decoderType = 4;
        port.point = 3;
        port.transport = DecoderTransport::Com;
        // The reader from init holds the same terminal, so it is let go before the factory opens
        // that port again.
        reader.reset();
        const std::unique_ptr<TThSeriale> com = CreateAMBrc3Reader(port);
        QCOMPARE(com->ErrorCode.load(), 0);
        QCOMPARE(com->GetPortText(), QStringLiteral("Com. %1").arg(line->comNumber()));
        QCOMPARE(com->DetectionPoint, 3);
    }
};

// The test's waits need the application object that QTEST_MAIN creates. The moc file is included
// after it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TstP3Com)
#include "tst_p3com.moc"
