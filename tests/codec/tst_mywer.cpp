// The MyWer frame, its Base64 text form and the two receivers.

#include "codec/MyWerFrame.h"
#include "codec/MyWerTransport.h"

#include <QTest>

using namespace codec;

namespace {

// fromHex() skips characters that are not hexadecimal digits, so a typing error in a literal shows
// only in the comparison.
QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// A decoder frame of exactly `length` bytes ending in CR LF: payload from
// offset 3, zero filled, then checksum (cut short below 9 bytes).
QByteArray Answer(uint8_t type, const QByteArray &payload, int length)
{
    // A frame is 0, type, 1, payload, four checksum bytes, CR LF: nine bytes besides the payload.
    // For length 32 the payload is therefore filled or cut to 23. Below nine the built frame is
    // too long and is cut, with CR LF put back so that only its length is wrong.
    const QByteArray frame = BuildMyWerFrame(char(type) + payload.leftJustified(qMax(length - 9, 0), '\0', true));
    return frame.size() <= length ? frame : frame.left(length - 2) + "\r\n";
}

// Takes ints so that values above 127, such as 0xEE, can be written in braces; where char is
// signed they would be a narrowing error.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

// The tests go from the inside out: building a frame and its text form, reading the fields of each
// answer type, then the two framers that find frames in a stream. Most answers are made by
// Answer(), which puts payload byte i at frame offset i + 3; the offsets named in the tests count
// from the start of the frame.
class TstMyWer : public QObject {
    Q_OBJECT
private slots:
    void hostFrames_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("text");
        // The checksum is half the sum of the bytes before it: 0 + 5 + 1 = 6, halved 3, stored in
        // four bytes with the highest first.
        QTest::newRow("ask date and time") << Hex("05") << Hex("00050100000003" "0d0a") << QByteArray("{AAUBAAAAAw0K}");
        QTest::newRow("receiver params 1 3") << Hex("350103") << Hex("003501010300000" "01d0d0a")
                                             << QByteArray("{ADUBAQMAAAAdDQo=}");
        // 0x80 + 1 + 0x80 + 0x80 = 385 >> 1 = 192: bytes count unsigned.
        QTest::newRow("high bytes") << Hex("808080") << Hex("00800180800000" "00c00d0a") << QByteArray("{AIABgIAAAADADQo=}");
        // An empty command has no type byte and gives no frame at all.
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray();
    }
    void hostFrames()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, text);
        // Compared as spaced hexadecimal, so a failure prints readable bytes.
        QCOMPARE(BuildMyWerFrame(command).toHex(' '), frame.toHex(' '));
        if (!frame.isEmpty()) {
            QCOMPARE(MyWerTcpText(frame), text);
            // The way back must give the same bytes, with the braces around the text skipped by
            // the decoder.
            QCOMPARE(DecodeMyWerBase64(text), frame);
        }
    }

    // After the command byte 3 come the year within its century, month, day, weekday, hour, minute
    // and second. Qt counts Sunday as 7 but the command has it as 0, and Saturday as 6. The year
    // 2100 is sent as 0.
    void clockCommand_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QByteArray>("command");
        // 13:10 puts CR LF among the parameters.
        QTest::newRow("sunday") << QDateTime(QDate(2024, 3, 10), QTime(13, 10, 5)) << Hex("0318030a000d0a05");
        QTest::newRow("saturday") << QDateTime(QDate(2099, 12, 26), QTime(0, 0, 59)) << Hex("03630c1a0600003b");
        QTest::newRow("monday") << QDateTime(QDate(2100, 1, 4), QTime(23, 59, 0)) << Hex("030001040117" "3b00");
    }
    void clockCommand()
    {
        QFETCH(QDateTime, at);
        QFETCH(QByteArray, command);
        QCOMPARE(MyWerClockCommand(at).toHex(' '), command.toHex(' '));
    }

    void base64Skipping_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("decoded");
        QTest::newRow("frame") << QByteArray("{AAUBAAAAAw0K}") << Hex("00050100000003" "0d0a");
        // The blank, CR LF, the two control bytes and "-" are dropped before the characters are
        // counted. The literal is split after \xff because the following "A" would otherwise be
        // read as another hexadecimal digit.
        QTest::newRow("junk skipped") << QByteArray("{AA U\r\nBA\x01\xff" "A-AAAw0K}") << Hex("00050100000003" "0d0a");
        // Eleven characters remain, not a multiple of four, so nothing is decoded, not even the
        // two complete groups.
        QTest::newRow("not a multiple of 4") << QByteArray("{AAUBAAAAAw0}") << QByteArray();
        QTest::newRow("padding counts") << QByteArray("{ADUBAQMAAAAdDQo}") << QByteArray();
        QTest::newRow("no characters") << QByteArray("{}") << QByteArray();
        QTest::newRow("nothing") << QByteArray() << QByteArray();
        // Each group of four is decoded on its own, so padding in the middle does not end the
        // text: 01, then 02 03, then 04 05 06.
        QTest::newRow("padded frames back to back") << QByteArray("{AQ==}{AgM=}{BAUG}") << Hex("010203040506");
        QTest::newRow("pad first") << QByteArray("=AAA") << QByteArray();
    }
    void base64Skipping()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, decoded);
        QCOMPARE(DecodeMyWerBase64(text).toHex(' '), decoded.toHex(' '));
    }

    void minimumLengths_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("minimum");
        QTest::newRow("passing") << 80 << 32;
        QTest::newRow("status") << 81 << 27;
        QTest::newRow("83") << 83 << 13;
        // The minimum of 9 leaves no payload, and the length of 8 tried below it is the case where
        // Answer() has to cut the frame.
        QTest::newRow("identity") << 129 << 9;
        QTest::newRow("clock set") << 131 << 10;
        QTest::newRow("date and time") << 133 << 20;
        QTest::newRow("params set") << 181 << 10;
        QTest::newRow("params") << 182 << 11;
        QTest::newRow("255") << 255 << 12;
        // Types the parser has no layout for are accepted only from 100 bytes on.
        QTest::newRow("unknown 84") << 84 << 100;
        QTest::newRow("unknown 1") << 1 << 100;
    }
    void minimumLengths()
    {
        QFETCH(int, type);
        QFETCH(int, minimum);
        // One byte less than the minimum must fail and the minimum itself must pass, which pins
        // the limit from both sides.
        QVERIFY(!ParseMyWerFrame(Answer(uint8_t(type), {}, minimum - 1)));
        const auto answer = ParseMyWerFrame(Answer(uint8_t(type), {}, minimum));
        QVERIFY(answer);
        QCOMPARE(int(answer->type), type);
    }
    void typeZeroIsNeverAFrame()
    {
        // 300 bytes are more than any minimum above, so only the type can be the reason for
        // refusing the frame.
        QVERIFY(!ParseMyWerFrame(Answer(0, {}, 300)));
        // One byte is too short even to hold a type, which sits at offset 1, so the length has to
        // be checked before that byte is read.
        QVERIFY(!ParseMyWerFrame(QByteArray(1, '\0')));
        QVERIFY(!ParseMyWerFrame(QByteArray()));
    }

    void passingFields()
    {
        // Bytes 9..12 and 17..18 hold decoder business and must not leak in.
        const QByteArray payload = Bytes({24, 3, 10, 13, 10, 7, 0xEE, 0xEE, 0xEE, 0xEE, 0x01, 0x02, 0x03, 0x04,
                                          0xEE, 0xEE, 0x01, 0xC8, 0x01, 0x02, 0x05});
        // Numbers of several bytes have the highest byte first: 01 C8 is 1 * 256 + 200 = 456 ms,
        // and 01 02 is 258 hits. The 0xEE bytes would show up in a field read from a wrong offset.
        const auto answer = ParseMyWerFrame(Answer(MyWerPassingType, payload, 32));
        QVERIFY(answer);
        const auto *p = std::get_if<MyWerPassing>(&answer->content);
        // get_if() gives null when the parser chose another kind of content, so this must hold
        // before the fields are read.
        QVERIFY(p);
        QCOMPARE(p->stamp.year, 24);
        QCOMPARE(p->stamp.month, 3);
        QCOMPARE(p->stamp.day, 10);
        QCOMPARE(p->stamp.hour, 13);
        QCOMPARE(p->stamp.minute, 10);
        QCOMPARE(p->stamp.second, 7);
        QCOMPARE(p->stamp.millis, 456);
        QCOMPARE(p->transponder, 0x01020304u);
        QCOMPARE(p->hits, 258);
        QCOMPARE(p->batteryLow, true);
    }

    void statusSigns_data()
    {
        QTest::addColumn<QByteArray>("bytes13to20");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("temperature");
        // Two values carry their sign in a byte of its own, before the amount: 1, 3 means -3 and
        // 1, 12 means -12. The 125 between them has no sign byte.
        QTest::newRow("negative") << Bytes({40, 7, 1, 3, 125, 1, 12, 0}) << -3 << 125 << -12;
        QTest::newRow("positive") << Bytes({40, 7, 0, 3, 125, 0, 12, 9}) << 3 << 125 << 12;
        // Anything but 0 is a minus, and the amount is unsigned, so 255 becomes -255 and not 1.
        QTest::newRow("any sign byte") << Bytes({0, 0, 0x80, 255, 0, 2, 255, 0}) << -255 << 0 << -255;
    }
    void statusSigns()
    {
        QFETCH(QByteArray, bytes13to20);
        QFETCH(int, b);
        QFETCH(int, input);
        QFETCH(int, temperature);
        // Ten filler bytes cover offsets 3 to 12, which puts the row's first byte at offset 13.
        // The filler is not zero, so a field read too early is noticed.
        const QByteArray payload = QByteArray(10, char(0x55)) + bytes13to20;
        const auto answer = ParseMyWerFrame(Answer(MyWerStatusType, payload, 27));
        QVERIFY(answer);
        const auto *s = std::get_if<MyWerStatus>(&answer->content);
        QVERIFY(s);
        QCOMPARE(s->noise, uint8_t(bytes13to20.at(0)));
        QCOMPARE(s->valueA, uint8_t(bytes13to20.at(1)));
        QCOMPARE(s->valueB, b);
        QCOMPARE(s->inputTenths, input);
        QCOMPARE(s->temperature, temperature);
        QCOMPARE(s->valueC, uint8_t(bytes13to20.at(7)));
    }

    void dateTimeFields()
    {
        // Byte 6 and bytes 10..11 are not read.
        const QByteArray payload = Bytes({24, 12, 31, 0xEE, 23, 59, 58, 0xEE, 0xEE, 0x03, 0xE7});
        const auto answer = ParseMyWerFrame(Answer(MyWerDateTimeType, payload, 20));
        QVERIFY(answer);
        const auto *s = std::get_if<MyWerStamp>(&answer->content);
        QVERIFY(s);
        // The frame has only two digits of the year; the 20 is the century, giving 2024. The
        // result counts milliseconds from 30 December 1899, and 03 E7 supplies the last 999 of
        // them.
        QCOMPARE(MyWerDayMilliseconds(*s, 20),
                 std::optional<int64_t>(QDate(1899, 12, 30).daysTo(QDate(2024, 12, 31)) * 86400000LL +
                                        QTime(23, 59, 58, 999).msecsSinceStartOfDay()));
    }

    void identityUpToZero_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("zero ended") << Answer(MyWerIdentityType, QByteArray("MCI330 v2.1\0xyz", 15), 30)
                                    << QByteArray("MCI330 v2.1");
        // No zero at all: the text runs to the end of the frame.
        QTest::newRow("no zero") << QByteArray("\0\x81\x01" "ABCDEF\r\n", 11) << QByteArray("ABCDEF\r\n");
    }
    void identityUpToZero()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, text);
        const auto answer = ParseMyWerFrame(frame);
        QVERIFY(answer);
        QCOMPARE(std::get<MyWerIdentity>(answer->content).text, text);
    }

    void receiverParams()
    {
        const auto answer = ParseMyWerFrame(Answer(MyWerParamsType, Bytes({1, 5}), 11));
        QVERIFY(answer);
        const auto p = std::get<MyWerParams>(answer->content);
        QCOMPARE(p.sensitivity, 1);
        QCOMPARE(p.level, 5);
    }

    void dayMilliseconds_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("millis");
        QTest::addColumn<qint64>("expected"); // -1: no valid date and time
        // 1 January 2000 is day 36526 counted from 30 December 1899.
        QTest::newRow("2000-01-01") << 0 << 1 << 1 << 0 << 0 << 36526LL * 86400000;
        // One hour and 5 ms on top of the day: 3600000 + 5.
        QTest::newRow("leap day") << 24 << 2 << 29 << 1 << 5 << (45351LL * 86400000 + 3600005);
        QTest::newRow("february 30") << 24 << 2 << 30 << 0 << 0 << -1LL;
        QTest::newRow("month 13") << 24 << 13 << 1 << 0 << 0 << -1LL;
        QTest::newRow("hour 24") << 24 << 1 << 1 << 24 << 0 << -1LL;
        // Milliseconds run from 0 to 999, and the year below from 0 to 99. A value outside is
        // refused and not carried over into the next unit.
        QTest::newRow("millis 1000") << 24 << 1 << 1 << 0 << 1000 << -1LL;
        QTest::newRow("year 100") << 100 << 1 << 1 << 0 << 0 << -1LL;
    }
    void dayMilliseconds()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, hour);
        QFETCH(int, millis);
        QFETCH(qint64, expected);
        const auto ms = MyWerDayMilliseconds({year, month, day, hour, 0, 0, millis}, 20);
        QCOMPARE(ms.value_or(-1), expected);
    }

    void serialFrameNotCutAtPayloadCrLf()
    {
        // Transponder 0x000D0A01: its bytes read CR LF at offsets 14..15.
        const QByteArray payload =
            Bytes({24, 3, 10, 1, 2, 3, 0, 0, 0, 0, 0x00, 0x0D, 0x0A, 0x01, 0, 0, 0x01, 0xC8, 0, 1, 0});
        const QByteArray frame = Answer(MyWerPassingType, payload, 32);
        MyWerSerialFramer framer;
        QList<MyWerCandidate> candidates;
        // One byte at a time, as a serial line may deliver them; each CR LF makes the framer offer
        // what it has gathered so far.
        for (char b : frame)
            if (auto c = framer.push(b))
                candidates.append(*c);
        // The first candidate ends at the CR LF inside the transponder. Since it is not a valid
        // frame the bytes are kept, and the second candidate starts at the same first byte and
        // holds all 32.
        QCOMPARE(candidates.size(), 2);
        QVERIFY(!candidates.at(0).answer); // 16 bytes: too short to be a passing
        QVERIFY(candidates.at(1).answer);
        QCOMPARE(candidates.at(1).frame, frame);
        QCOMPARE(std::get<MyWerPassing>(candidates.at(1).answer->content).transponder, 0x000D0A01u);
        // After a frame has been taken the framer must have room for the next one.
        QVERIFY(!framer.full());
    }
    void serialBufferFillsAt800()
    {
        MyWerSerialFramer framer;
        // One byte short of the limit, none of them CR LF, so nothing is offered and everything
        // stays in the buffer.
        for (int i = 0; i < MyWerBufferSize - 1; ++i)
            framer.push('x');
        QVERIFY(!framer.full());
        framer.push('x');
        QVERIFY(framer.full());
        // The framer does not empty itself when it is full; clear() is up to its user.
        framer.clear();
        QVERIFY(!framer.full());
    }

    void textReceiver_data()
    {
        const QByteArray date = MyWerTcpText(Answer(MyWerDateTimeType, Bytes({24, 1, 2, 0, 3, 4, 5}), 20));
        const QByteArray status = MyWerTcpText(Answer(MyWerStatusType, {}, 27));
        // A short answer of a type the station does not know: no frame.
        const QByteArray unknown = MyWerTcpText(Answer(84, {}, 20));
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<int>>("taken"); // types of the frames taken, in order
        QTest::addColumn<int>("rejected");
        QTest::newRow("one frame") << QList<QByteArray>{date} << QList<int>{133} << 0;
        QTest::newRow("split over reads")
            << QList<QByteArray>{date.left(5), date.mid(5, 7), date.mid(12)} << QList<int>{133} << 0;
        QTest::newRow("two in one read") << QList<QByteArray>{date + status} << QList<int>{133, 81} << 0;
        QTest::newRow("bad frame does not spoil the next")
            << QList<QByteArray>{unknown, status} << QList<int>{81} << 1;
        // Seven characters decode to nothing, so no candidate is offered at all and the count of
        // refused frames stays 0, unlike in the row above.
        QTest::newRow("garbled piece ignored")
            << QList<QByteArray>{"{AAUBAAA}", date} << QList<int>{133} << 0;
        // "xy" and "Zq" are Base64 characters themselves. They have to be dropped for standing
        // outside the braces, or they would shift the groups of the frame.
        QTest::newRow("noise before frames") << QList<QByteArray>{"xy\r\n" + date + "Zq", status}
                                             << QList<int>{133, 81} << 0;
    }
    void textReceiver()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<int>, taken);
        QFETCH(int, rejected);
        // One framer serves all reads of a row, because it has to hold an unfinished frame until
        // the next read brings the rest.
        MyWerTextFramer framer;
        QList<int> types;
        int notTaken = 0;
        for (const QByteArray &r : reads)
            for (const MyWerCandidate &c : framer.push(r)) {
                if (c.answer)
                    types.append(c.answer->type);
                else
                    ++notTaken;
            }
        QCOMPARE(types, taken);
        QCOMPARE(notTaken, rejected);
    }
    void textReceiverCutsLongTextAt800()
    {
        // A stream without "}" must not grow without end; after it, frames
        // are read again.
        MyWerTextFramer framer;
        QVERIFY(framer.push(QByteArray(5000, 'A')).isEmpty());
        // The held text starts again from nothing whenever it reaches the limit: with 800
        // characters, 5000 = 6 * 800 + 200 leaves 200.
        QCOMPARE(framer.held(), 5000 % MyWerBufferSize);
        // The leftover "A" characters stand before the opening brace and must not be decoded with
        // the frame.
        const auto out = framer.push(MyWerTcpText(Answer(MyWerParamsType, Bytes({1, 2}), 11)));
        QCOMPARE(out.size(), 1);
        QVERIFY(out.first().answer);
        QCOMPARE(int(out.first().answer->type), 182);
    }

    void searchDatagram()
    {
        const QByteArray d = MyWerSearchDatagram();
        // 29 characters and the closing zero, which is sent as part of the datagram.
        QCOMPARE(d.size(), 30);
        QCOMPARE(d.left(29), QByteArray("W#@@@@MYWER@@@@DISCOVER@@@@##"));
        QCOMPARE(d.at(29), '\0');
    }
};

// Includes the event loop's application object; the generated code below it supplies what Q_OBJECT
// declares for a class defined in a .cpp file.
QTEST_MAIN(TstMyWer)
#include "tst_mywer.moc"
