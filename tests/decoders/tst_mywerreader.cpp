// The MyWer MCI 330 reader against a decoder played by the test, over a
// loopback TCP link and over a pseudo-terminal.

#include "decoders/Decoder.h"
#include "decoders/SerMyWer.h"
#include "support/Passings.h"
#include "support/OffThread.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingTarget.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

namespace {

// Hour 13 and minute 10 are the bytes 0D 0A, so a clock-setting frame made from this time holds a
// CR LF in its middle. The expected weekday 0 in `initialisation` also hangs on this date.
const QDateTime PcNow(QDate(2024, 3, 10), QTime(13, 10, 5)); // a Sunday

QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// The top byte goes first: 456 in 2 bytes gives 01 C8. Bits above `size` bytes are dropped
// silently.
QByteArray BigEndian(uint32_t value, int size)
{
    QByteArray out;
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
    return out;
}

// A frame as the decoder sends it: `body` from offset 3, zero filled to
// `length`. Its checksum is left 0: the station does not check it.
QByteArray DecoderFrame(uint8_t type, const QByteArray &body, int length)
{
    // Offset 0 is zero, the type stands at 1 and another zero at 2, which is why every body offset
    // counts from 3.
    QByteArray f = QByteArray(1, '\0') + char(type) + '\0' + body;
    // Six bytes are held back for the checksum and CR LF. A body too long for the rest is cut, so
    // the frame always has `length` bytes: type 131 with no body and length 10 is 3 header bytes,
    // 1 of padding, 4 of checksum and CR LF.
    return f.leftJustified(length - 6, '\0', true) + QByteArray(4, '\0') + "\r\n";
}

QByteArray Date(const QDateTime &at)
{
    const QDate d = at.date();
    // The year goes as two digits in one byte: 10 March 2024 is 18 03 0A in hex.
    return QByteArray() + char(d.year() % 100) + char(d.month()) + char(d.day());
}

// Date at offsets 3 to 5, time at 6 to 8, transponder at 13 to 16, milliseconds at 19 and 20, hits
// at 21 and 22, battery at 23. The bytes between are 0x77 and not zero, so a field read from the
// wrong offset shows up as a wrong number.
QByteArray PassingFrame(const QDateTime &at, uint32_t transponder, int hits = 3, bool batteryLow = false)
{
    const QTime t = at.time();
    const QByteArray body = Date(at) + char(t.hour()) + char(t.minute()) + char(t.second()) +
                            QByteArray(4, char(0x77)) + BigEndian(transponder, 4) + QByteArray(2, char(0x77)) +
                            BigEndian(t.msec(), 2) + BigEndian(hits, 2) + char(batteryLow ? 1 : 0);
    return DecoderFrame(80, body, 32);
}

// Unlike in a passing, a filler byte parts date and time here: the hour stands at offset 7 and the
// milliseconds at 12 and 13. The body fills the 20 bytes exactly.
QByteArray DateTimeFrame(const QDateTime &at)
{
    const QTime t = at.time();
    const QByteArray body = Date(at) + char(0x77) + char(t.hour()) + char(t.minute()) + char(t.second()) +
                            QByteArray(2, char(0x77)) + BigEndian(t.msec(), 2);
    return DecoderFrame(133, body, 20);
}

// Ten filler bytes take offsets 3 to 12, so the caller's eight bytes land at 13 to 20. With fewer
// than eight the rest would be zero.
QByteArray StatusFrame(const QByteArray &bytes13to20)
{
    return DecoderFrame(81, QByteArray(10, char(0x77)) + bytes13to20, 27);
}

// The reader's millisecond counter, moved on by the test alone.
struct ManualClock {
    // Shared and atomic, because the functions handed out keep their own hold on the counter and
    // may read it from another thread than the one that calls `advance`.
    std::shared_ptr<std::atomic<uint32_t>> ms = std::make_shared<std::atomic<uint32_t>>(1000000);
    MillisecondClock function() const
    {
        return [ms = ms] { return ms->load(); };
    }
    void advance(uint32_t by) { *ms += by; }
};

// Plays an MCI 330: answers the host's commands and keeps each host frame
// as it came, byte for byte. It lives on the test's thread, so the test
// calls the reader's waiting operations OffThread, as the station's waits
// leave its own events waiting.
class FakeMyWer : public QObject {
public:
    enum Link { Tcp, Serial };

    // Only the chosen link is set up. Both sides depend on the test thread's event loop: while
    // that does not run, nothing is received and no command is answered.
    explicit FakeMyWer(Link link) : link(link)
    {
        if (link == Tcp) {
            // Port 0 lets the system pick a free one; `portText` reads back which.
            server.listen(QHostAddress::LocalHost, 0);
            connect(&server, &QTcpServer::newConnection, this, [this] {
                // The newest connection replaces the one before, so after a reconnect `send`
                // reaches the new socket.
                client = server.nextPendingConnection();
                ++connections;
                connect(client, &QTcpSocket::readyRead, this, [this] { takeText(client->readAll()); });
            });
        } else {
            // The pseudo-terminal is polled, and its bytes go in one by one because the end of a
            // serial frame can only be judged byte by byte.
            connect(&poll, &QTimer::timeout, this, [this] {
                const QByteArray bytes = pty.read(0);
                for (char b : bytes)
                    takeByte(b);
            });
            poll.start(2);
        }
    }

    // Useful for the TCP link only: on a serial one the server never listens.
    QString portText() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }

    // A reader on this decoder, started as the manager starts one.
    std::unique_ptr<TThSerMyWer> makeReader()
    {
        // The type of the third argument picks the link: an address text for TCP, a port number
        // for serial.
        auto reader = link == Tcp ? std::make_unique<TThSerMyWer>(8, 1, portText())
                                  : std::make_unique<TThSerMyWer>(8, 1, pty.comNumber());
        // Both clocks are set before Launch, so that what it starts does not run on the real ones.
        reader->SetWallClock([] { return PcNow; });
        reader->SetClock(pcClock.function());
        reader->Launch();
        reader->SetTargetWindow(&target);
        // Waiting here also runs the events that accept the connection. A timeout only warns; the
        // test then goes on and fails at its own checks.
        if (link == Tcp && !QTest::qWaitFor([this] { return connections > 0; }, 5000))
            qWarning("the reader did not connect");
        return reader;
    }

    // Over TCP a frame travels as base64 between braces, over serial as bare bytes. With no client
    // yet the frame is dropped without a word.
    void send(const QByteArray &frame)
    {
        if (link == Serial)
            pty.write(frame);
        else if (client)
            client->write('{' + frame.toBase64() + '}');
    }
    // This and `dropLink` use the client unchecked, so they need a TCP decoder whose reader has
    // connected.
    void sendText(const QByteArray &text) { client->write(text); }
    void dropLink() { client->abort(); }

    // The code is the byte at offset 1. Arrival order is kept, so first and last in the result
    // mean first and last sent.
    QList<QByteArray> commandsOf(uint8_t code) const
    {
        QList<QByteArray> out;
        for (const QByteArray &c : commands)
            if (uint8_t(c.at(1)) == code)
                out.append(c);
        return out;
    }

    Link link;
    // Command 3 is acknowledged but does not change this value: a decoder that was just set still
    // tells its old time.
    QDateTime clock = PcNow; // what the decoder answers to command 5
    // When false, commands are still recorded, only not answered. `answerDateTime` silences
    // command 5 alone.
    bool answering = true;
    bool answerDateTime = true;
    QByteArray identity = "MCI330 2.07";
    // Command 53 overwrites this and `level`, command 54 reports them, so a test can read back
    // what the reader really sent.
    int sensitivity = 0;
    int level = 3;
    QList<QByteArray> commands; // host frames in arrival order
    // Never cleared, so its start shows the very first thing the reader sent.
    QByteArray text;             // everything the TCP link carried
    int connections = 0;
    PseudoTerminal pty;
    RecordingTarget target; // where the reader delivers
    ManualClock pcClock;

private:
    void takeText(const QByteArray &bytes)
    {
        text.append(bytes);
        pending.append(bytes);
        // One read may bring half a piece or several. Each closing brace ends one, and what
        // follows the last stays in `pending` for the next read.
        for (qsizetype close; (close = pending.indexOf('}')) >= 0; pending.remove(0, close + 1)) {
            const QByteArray piece = pending.left(close);
            // Anything before the opening brace is skipped. With no brace found, indexOf gives -1
            // and the whole piece is decoded.
            take(QByteArray::fromBase64(piece.mid(piece.indexOf('{') + 1)));
        }
    }
    // A host frame ends at the CR LF behind its checksum; a CR LF among the
    // parameters (13:10 in a clock setting) does not end it.
    void takeByte(char b)
    {
        pending.append(b);
        const qsizetype n = pending.size();
        // Nine bytes are the shortest host frame: 3 of header, 4 of checksum, CR LF.
        if (n < 9 || !pending.endsWith("\r\n"))
            return;
        // The checksum is half the sum of the bytes before it, rounded down. In a clock setting 00
        // 03 01 18 03 0A 00 0D 0A already ends in CR LF, but half of 0+3+1 is 2 and the four bytes
        // before that CR LF are 18 03 0A 00, so reading goes on.
        uint32_t sum = 0;
        for (qsizetype i = 0; i < n - 6; ++i)
            sum += uint8_t(pending.at(i));
        // A mismatch keeps the bytes. A frame with a wrong checksum is therefore never taken, and
        // it blocks those behind it too.
        if (BigEndian(sum >> 1, 4) != pending.mid(n - 6, 4))
            return;
        take(pending);
        pending.clear();
    }
    void take(const QByteArray &frame)
    {
        // Recorded before the test of `answering`, so commands sent to a silent decoder can still
        // be counted.
        commands.append(frame);
        if (!answering)
            return;
        // An answer carries the command's code plus 128: 5 gives 133, 54 gives 182. Other codes
        // are recorded and get no answer.
        switch (uint8_t(frame.at(1))) {
        case 5:
            if (answerDateTime)
                send(DateTimeFrame(clock));
            break;
        case 3: send(DecoderFrame(131, {}, 10)); break;
        // A 20 byte frame has room for 11 characters of identity. "MCI330 2.07" fills them, its
        // closing zero is cut off, and the first zero of the checksum stands in its place. A
        // longer identity would lose its end.
        case 1: send(DecoderFrame(129, identity + '\0', 20)); break;
        case 53:
            sensitivity = frame.at(3);
            level = frame.at(4);
            send(DecoderFrame(181, {}, 10));
            break;
        case 54: send(DecoderFrame(182, QByteArray() + char(sensitivity) + char(level), 11)); break;
        }
    }

    QTcpServer server;
    QTcpSocket *client = nullptr;
    QTimer poll;
    // The unfinished input of whichever link is in use.
    QByteArray pending;
};

// One row per link: the same behaviour over TCP and over the serial line.
void LinkRows()
{
    // The enum travels as an int and each test casts it back to `FakeMyWer::Link`.
    QTest::addColumn<int>("link");
    QTest::newRow("tcp") << int(FakeMyWer::Tcp);
    QTest::newRow("serial") << int(FakeMyWer::Serial);
}

} // namespace

class TstMyWerReader : public QObject {
    Q_OBJECT
private slots:
    void initialisation_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("offMinutes");
        QTest::addColumn<bool>("clockSet");
        // The limit is pinned from both sides: a difference of 300 minutes, slow or fast, makes
        // the reader set the decoder's clock, 299 does not.
        for (int link : {FakeMyWer::Tcp, FakeMyWer::Serial}) {
            const char *name = link == FakeMyWer::Tcp ? "tcp" : "serial";
            QTest::addRow("%s, 5 h off", name) << link << 300 << true;
            QTest::addRow("%s, 5 h ahead", name) << link << -300 << true;
            QTest::addRow("%s, 4 h 59 min off", name) << link << 299 << false;
            QTest::addRow("%s, in time", name) << link << 0 << false;
        }
    }
    void initialisation()
    {
        QFETCH(int, link);
        QFETCH(int, offMinutes);
        QFETCH(bool, clockSet);
        FakeMyWer decoder{FakeMyWer::Link(link)};
        // A positive offset makes the decoder slow: 300 gives 08:10:05 against the PC's 13:10:05.
        decoder.clock = PcNow.addSecs(-60 * offMinutes);
        auto reader = decoder.makeReader();
        OffThread([&] { reader->InitDecoder(); });

        QVERIFY(!decoder.commands.isEmpty());
        // The first command asks for the time; its checksum is half of 0+5+1, which is 3. The TCP
        // check below is for these same nine bytes in base64.
        QCOMPARE(decoder.commands.first().toHex(' '), Hex("00050100000003" "0d0a").toHex(' '));
        if (link == FakeMyWer::Tcp)
            QVERIFY2(decoder.text.startsWith("{AAUBAAAAAw0K}"), decoder.text.constData());
        // Set to the PC's date and time, weekday Sunday = 0.
        const QList<QByteArray> set = decoder.commandsOf(3);
        QCOMPARE(set.size(), clockSet ? 1 : 0);
        // 18 03 0A is the date, 00 the weekday, 0D 0A 05 the time. The bytes before the checksum
        // add up to 69, and half of that is 34, hex 22.
        if (clockSet)
            QCOMPARE(set.first().toHex(' '), Hex("0003011803" "0a000d0a05" "00000022" "0d0a").toHex(' '));
        QCOMPARE(decoder.commandsOf(1).size(), 1);
        QCOMPARE(reader->GetDecoderInfo(), QString("MCI330 2.07"));
        QVERIFY(reader->Ready);
        QVERIFY(reader->ReferenceTime != 0);
    }

    void passings_data()
    {
        LinkRows();
    }
    void passings()
    {
        QFETCH(int, link);
        FakeMyWer decoder{FakeMyWer::Link(link)};
        auto reader = decoder.makeReader();

        // Not running yet: the passing is not counted.
        decoder.send(PassingFrame(PcNow.addSecs(10), 11));
        decoder.send(StatusFrame(Hex("0000000000000000")));
        QVERIFY(decoder.target.waitFor(StatusEvent, 1));
        QCOMPARE(OffThread([&] { return reader->StartSession(); }), 0);
        QVERIFY(reader->Running);

        const QDateTime zero = decoder.clock;
        decoder.send(PassingFrame(zero, 12)); // at the zero point itself: nothing
        decoder.send(PassingFrame(zero.addMSecs(3723456), 0x01020304, 7, true));
        decoder.send(PassingFrame(zero.addDays(1).addSecs(300), 4242));
        QVERIFY(decoder.target.waitFor(PassingEvent, 2));
        decoder.send(StatusFrame(Hex("0000000000000000")));
        QVERIFY(decoder.target.waitFor(StatusEvent, 2));

        const auto p = decoder.target.passings();
        QCOMPARE(p.size(), 2);
        QCOMPARE(p[0].point, 1);
        QCOMPARE(p[0].transp, 0x01020304);
        QCOMPARE(p[0].timeMs, ClockMs(1, 2, 3, 456));
        QCOMPARE(p[0].hits, 7);
        QCOMPARE(p[0].battlow, true);
        QCOMPARE(p[0].strength, -1);
        QCOMPARE(p[0].passingNo, 0);
        QCOMPARE(p[0].trVolt, -1.0f);
        QCOMPARE(p[1].transp, 4242);
        QCOMPARE(p[1].timeMs, ClockMs(24, 5, 0, 0));
        QCOMPARE(p[1].battlow, false);
    }

    void droppedPassings_data()
    {
        QTest::addColumn<bool>("answerDateTime");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("before the decoder told its time") << false << PassingFrame(PcNow.addSecs(5), 1);
        QTest::newRow("before the zero point") << true << PassingFrame(PcNow.addSecs(-5), 1);
        QByteArray impossible = PassingFrame(PcNow.addSecs(5), 1);
        // Offset 3 is the year, so 4 is the month.
        impossible[4] = 13; // month 13
        QTest::newRow("impossible date") << true << impossible;
    }
    void droppedPassings()
    {
        QFETCH(bool, answerDateTime);
        QFETCH(QByteArray, frame);
        FakeMyWer decoder(FakeMyWer::Serial);
        decoder.answerDateTime = answerDateTime;
        auto reader = decoder.makeReader();
        OffThread([&] { return reader->StartSession(); });
        // The session runs even when the decoder never told its time; only its passings are then
        // dropped.
        QVERIFY(reader->Running);
        decoder.send(frame);
        // A sound passing after the bad one shows that the reader dropped that frame alone and
        // reads on.
        decoder.send(PassingFrame(PcNow.addSecs(1), 77));
        decoder.send(StatusFrame(Hex("0000000000000000")));
        QVERIFY(decoder.target.waitFor(StatusEvent, 1));
        const auto p = decoder.target.passings();
        // Without a zero point nothing at all; else only the sound passing.
        QCOMPARE(p.size(), answerDateTime ? 1 : 0);
        if (answerDateTime)
            QCOMPARE(p.first().transp, 77);
    }

    void status_data()
    {
        LinkRows();
    }
    void status()
    {
        QFETCH(int, link);
        FakeMyWer decoder{FakeMyWer::Link(link)};
        auto reader = decoder.makeReader();
        // noise 40, A 7, B -3, 12.5 V, -12 degrees, C 0
        decoder.send(StatusFrame(Hex("28070103" "7d010c00")));
        QVERIFY(decoder.target.waitFor(StatusEvent, 1));
        const Status s = decoder.target.statuses().first();
        QCOMPARE(s.point, 1);
        QCOMPARE(s.online, true);
        QCOMPARE(s.noise, 40);
        QCOMPARE(s.temperature, -12.0f);
        QCOMPARE(s.inputVolt, 12.5f);
        QCOMPARE(s.gpsSync, false);
        QCOMPARE(s.satellites, -1);
        int a = 0, b = 0, temperature = 0, tenths = 0, c = 1;
        reader->GetReceiverStatus(a, b, temperature, tenths, c);
        QCOMPARE(QList<int>({a, b, temperature, tenths, c}), QList<int>({7, -3, -12, 125, 0}));
        QVERIFY(reader->IsOnline());
    }

    void receiverParams_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("sensitivity");
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("frame53");
        for (int link : {FakeMyWer::Tcp, FakeMyWer::Serial}) {
            const char *name = link == FakeMyWer::Tcp ? "tcp" : "serial";
            // Sensitivity 7 becomes 1 and level 9 becomes 4, while level 0 also becomes 4. The
            // checksum is 1D in the three rows: the sums are 59, 58 and 58, and halving hides the
            // difference.
            QTest::addRow("%s, 7 9 clamped", name) << link << 7 << 9 << Hex("0035010104000000" "1d0d0a");
            QTest::addRow("%s, 1 3 as they are", name) << link << 1 << 3 << Hex("0035010103000000" "1d0d0a");
            QTest::addRow("%s, level 0", name) << link << 0 << 0 << Hex("0035010004000000" "1d0d0a");
        }
    }
    void receiverParams()
    {
        QFETCH(int, link);
        QFETCH(int, sensitivity);
        QFETCH(int, level);
        QFETCH(QByteArray, frame53);
        FakeMyWer decoder{FakeMyWer::Link(link)};
        auto reader = decoder.makeReader();
        OffThread([&] { reader->SetReceiverParams(sensitivity, level); });
        const QList<QByteArray> set = decoder.commandsOf(53);
        // The setting goes out twice and is then read back once with command 54, which must be the
        // last command.
        QCOMPARE(set.size(), 2);
        QCOMPARE(set[0].toHex(' '), frame53.toHex(' '));
        QCOMPARE(set[1].toHex(' '), frame53.toHex(' '));
        QCOMPARE(decoder.commandsOf(54).size(), 1);
        QCOMPARE(decoder.commands.last().toHex(' '), Hex("003601000000" "1b0d0a").toHex(' '));

        // -1 is no value the decoder could hold here, so the numbers compared below must come from
        // the reader.
        int s = -1, l = -1;
        OffThread([&] { reader->GetReceiverParams(s, l); });
        QCOMPARE(s, int(frame53.at(3)));
        QCOMPARE(l, int(frame53.at(4)));
    }
    void receiverParamsKeptWithoutAnswer()
    {
        // A decoder that stopped answering: the values last read stay.
        FakeMyWer decoder(FakeMyWer::Serial);
        decoder.sensitivity = 1;
        decoder.level = 5;
        auto reader = decoder.makeReader();
        int s = -1, l = -1;
        OffThread([&] { reader->GetReceiverParams(s, l); });
        QCOMPARE(QList<int>({s, l}), QList<int>({1, 5}));
        decoder.answering = false;
        // Changed while silent: a reader that somehow took the new value would show 0. The count
        // of two commands 54 proves that it did ask again.
        decoder.sensitivity = 0;
        OffThread([&] { reader->GetReceiverParams(s, l); });
        QCOMPARE(decoder.commandsOf(54).size(), 2);
        QCOMPARE(QList<int>({s, l}), QList<int>({1, 5}));
    }

    // A window closed (or the station told to end) while a session starts
    // destroys the reader only once StartSession has returned: its wait runs
    // none of the station's events.
    void destroyedOnlyAfterTheSessionStartWait()
    {
        FakeMyWer decoder(FakeMyWer::Serial);
        decoder.answerDateTime = false; // StartSession waits its whole time
        auto reader = decoder.makeReader();
        // The timer below empties `reader`, so the call goes through a plain pointer. It must not
        // be used once the timer has fired.
        TThSerMyWer *const starting = reader.get();
        bool inStartSession = true;
        bool destroyedInside = false;
        // This fires only when the test thread runs its events. Were StartSession to run them
        // while it waits, the flag would still be true and the reader would go in the middle of
        // its own call.
        QTimer::singleShot(50, [&] {
            destroyedInside = inStartSession;
            reader.reset();
        });
        // Called directly and not through OffThread: the wait has to block the very thread that
        // owns the timer.
        starting->StartSession();
        inStartSession = false;
        QVERIFY(QTest::qWaitFor([&] { return !reader; }, 5000));
        QVERIFY2(!destroyedInside, "the reader was destroyed while its StartSession ran");
    }

    void serialFrameWithCrLfInPayload()
    {
        FakeMyWer decoder(FakeMyWer::Serial);
        auto reader = decoder.makeReader();
        OffThread([&] { return reader->StartSession(); });
        decoder.send(PassingFrame(PcNow.addSecs(65), 0x000D0A01));
        QVERIFY(decoder.target.waitFor(PassingEvent, 1));
        QCOMPARE(decoder.target.passings().first().transp, 0x000D0A01);
        QCOMPARE(decoder.target.passings().first().timeMs, 65000);
    }

    void tcpText_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("length not a multiple of 4") << QByteArray("{ADUBAQMAAAAdDQo}");
        QTest::newRow("short answer of an unknown type") << ('{' + DecoderFrame(84, {}, 20).toBase64() + '}');
        QTest::newRow("type 0") << ('{' + Hex("0000010203040d0a").toBase64() + '}');
    }
    void tcpText()
    {
        // Whatever came before, the next sound frame is read.
        QFETCH(QByteArray, before);
        FakeMyWer decoder(FakeMyWer::Tcp);
        auto reader = decoder.makeReader();
        OffThread([&] { return reader->StartSession(); });
        decoder.sendText(before);
        decoder.send(PassingFrame(PcNow.addSecs(2), 5));
        QVERIFY(decoder.target.waitFor(PassingEvent, 1));
        QCOMPARE(decoder.target.passings().first().transp, 5);
        QCOMPARE(decoder.target.passings().first().timeMs, 2000);
    }

    void reconnectsAfterTheLinkDrops()
    {
        FakeMyWer decoder(FakeMyWer::Tcp);
        auto reader = decoder.makeReader();
        QCOMPARE(reader->GetPortText(), decoder.portText());
        decoder.dropLink();
        QVERIFY(QTest::qWaitFor([&] { return decoder.connections == 2; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !reader->ReconnectPending; }, 5000));
        decoder.send(StatusFrame(Hex("0500000000000000")));
        QVERIFY(decoder.target.waitFor(StatusEvent, 1));
        QCOMPARE(decoder.target.statuses().first().noise, 5);
    }

    void silenceAfter40Seconds()
    {
        FakeMyWer decoder(FakeMyWer::Serial);
        auto reader = decoder.makeReader();
        decoder.send(StatusFrame(Hex("0100000000000000")));
        QVERIFY(decoder.target.waitFor(StatusEvent, 1));
        decoder.pcClock.advance(40000);
        decoder.send(StatusFrame(Hex("0200000000000000")));
        QVERIFY(decoder.target.waitFor(StatusEvent, 2));
        decoder.pcClock.advance(40001);
        QVERIFY(decoder.target.waitFor(StatusEvent, 3));
        const Status silence = decoder.target.statuses().last();
        QCOMPARE(silence.online, false);
        QCOMPARE(silence.noise, -1);
        QCOMPARE(silence.inputVolt, -1.0f);
        QVERIFY(!reader->IsOnline());
        // Once only: a later turn posts nothing more.
        decoder.pcClock.advance(100000);
        decoder.send(StatusFrame(Hex("0300000000000000")));
        QVERIFY(decoder.target.waitFor(StatusEvent, 4));
        QCOMPARE(decoder.target.statuses().last().noise, 3);
    }

    void search()
    {
        // A decoder on loopback answers the search datagram where it came from.
        QUdpSocket fake;
        QVERIFY(fake.bind(QHostAddress::LocalHost, 0));
        RecordingTarget target;
        ManualClock clock;
        TThSerMyWer reader(8, 0, QString());
        // The search goes to the test's own socket on loopback instead of out to the network.
        reader.SetSearchTarget({QHostAddress::LocalHost, fake.localPort(), 0});
        reader.SetClock(clock.function());
        reader.Launch();
        reader.SetTargetWindow(&target);
        reader.StartDiscovery();
        QVERIFY(fake.waitForReadyRead(5000));
        QHostAddress from;
        quint16 port = 0;
        QByteArray datagram(100, '\0');
        // Cut to the size received, so the comparison also covers the length: 29 characters and a
        // closing zero.
        datagram.resize(fake.readDatagram(datagram.data(), datagram.size(), &from, &port));
        QCOMPARE(datagram, QByteArray("W#@@@@MYWER@@@@DISCOVER@@@@##\0", 30));
        fake.writeDatagram("MCI330 one", from, port);
        fake.writeDatagram("MCI330 two", from, port);
        // The second StartDiscovery proves something only while the first search is still running.
        QVERIFY(QTest::qWaitFor([&] { return reader.SearchRunning.load(); }, 5000));
        reader.StartDiscovery(); // one search at a time
        // The search ends by the reader's clock, here after 3001 ms, and its answers come together
        // in one event in the order they arrived.
        clock.advance(3001);
        QVERIFY(target.waitFor(DiscoveryEvent, 1));
        QCOMPARE(target.entries.last().discovery, QStringList({"MCI330 one", "MCI330 two"}));
        // A second search would have left another datagram here.
        QVERIFY(!fake.hasPendingDatagrams());
    }

    void managerPicksTheForm_data()
    {
        LinkRows();
    }
    void managerPicksTheForm()
    {
        QFETCH(int, link);
        FakeMyWer decoder{FakeMyWer::Link(link)};
        RecordingTarget target;
        const bool tcp = link == FakeMyWer::Tcp;
        const int com = tcp ? 0 : decoder.pty.comNumber();
        const auto made = OffThread([&] {
            return std::make_unique<TDecoder>(&target, tcp ? decoder.portText() : QString::number(com), com, 8, 2,
                                              "SF", QString(), QString());
        });
        TDecoder &manager = *made;
        // Its initialisation runs beside this thread.
        QTRY_VERIFY_WITH_TIMEOUT(!manager.Busy(), 10000);
        QCOMPARE(manager.GetDecoderType(), 8);
        QCOMPARE(manager.GetPortText(), tcp ? decoder.portText() : QStringLiteral("Com. %1").arg(com));
        QCOMPARE(manager.GetDecoderInfo(), QString("MCI330 2.07"));
        QVERIFY(manager.IsReady());
    }
};

// Supplies the application object that the sockets and timers of these tests need.
QTEST_MAIN(TstMyWerReader)
#include "tst_mywerreader.moc"
