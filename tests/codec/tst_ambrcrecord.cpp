// The AMBrc wire format: command frames, record framing and checksum, the
// field reader and the three record kinds.

#include "codec/AMBrcRecord.h"
#include "codec/Crc16.h"

#include <QTest>

using codec::AMBrcRecord;

// The first two groups check whole frames byte for byte, out and in; the others check what is read
// from the tab-separated fields of a record. Reading is done in two steps: ParseAMBrcRecord()
// settles framing and checksum and splits the fields, then a reader for the kind of record turns
// the fields into numbers.
class TstAMBrcRecord : public QObject {
    Q_OBJECT
private slots:
    void command_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("frame");
        // The frame is SOH, "?", the decoder id, a 0, the command and "x" with the checksum,
        // parted by semicolons. The id is part of the checked text, so the same command has
        // another checksum for decoder 1 in the next row.
        QTest::newRow("37;0 before the id is known")
            << 0 << QByteArray("37;0") << QByteArray("\x01?;0;0;37;0;x1465\r\n");
        QTest::newRow("37;0 as decoder 1") << 1 << QByteArray("37;0") << QByteArray("\x01?;1;0;37;0;xAC04\r\n");
        QTest::newRow("bye") << 0 << QByteArray("0") << QByteArray("\x01?;0;0;0;x908B\r\n");
        // Upper-case hexadecimal without leading zeros, as the decoder checks it.
        QTest::newRow("33") << 1 << QByteArray("33") << QByteArray("\x01?;1;0;33;x9AB0\r\n");
    }
    void command()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, frame);
        // A refused command shows up as "(refused)" in the failure message instead of throwing on
        // an empty optional.
        QCOMPARE(codec::BuildAMBrcCommand(uint8_t(id), command).value_or("(refused)"), frame);
    }
    void commandLengthLimit()
    {
        // 190 characters always fit, even with a three-digit id; one more does not.
        QVERIFY(codec::BuildAMBrcCommand(255, QByteArray(190, 'a')).has_value());
        // With a four-digit checksum the text around the command takes 17 characters for id 255
        // and 15 for id 0. So 190 + 17 and 192 + 15 both make 207, the longest frame accepted, and
        // 191 + 17 = 208 is refused.
        QVERIFY(!codec::BuildAMBrcCommand(255, QByteArray(191, 'a')).has_value());
        QVERIFY(codec::BuildAMBrcCommand(0, QByteArray(192, 'a')).has_value());
    }

    // Three outcomes are told apart: Valid, BadChecksum and Malformed. In the last two, type and
    // fields must stay empty, so nothing of a damaged record reaches the readers.
    void framing_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("status");
        QTest::addColumn<char>("type");
        QTest::addColumn<QList<QByteArray>>("fields");
        using L = QList<QByteArray>;
        QTest::newRow("answer 10") << QByteArray("\x01$\t1\t0\t10\t10000\tx2BFB\r\n") << int(AMBrcRecord::Valid) << '$'
                                   << L{"1", "0", "10", "10000"};
        QTest::newRow("passing") << QByteArray("\x01@\t1\t15\t1234\t12345\t5\t120\t0\txB96C\r\n")
                                 << int(AMBrcRecord::Valid) << '@' << L{"1", "15", "1234", "12345", "5", "120", "0"};
        QTest::newRow("status") << QByteArray("\x01#\t1\t0\t25\txEF09\r\n") << int(AMBrcRecord::Valid) << '#'
                                << L{"1", "0", "25"};
        // The value 0x2D3 is sent with three digits. The next row has the same number padded to
        // four and must fail, so the checksum is compared as text and not as a number.
        QTest::newRow("checksum below 0x1000")
            << QByteArray("\x01#\t1\t0\t0\tx2D3\r\n") << int(AMBrcRecord::Valid) << '#' << L{"1", "0", "0"};
        QTest::newRow("leading zero") << QByteArray("\x01#\t1\t0\t0\tx02D3\r\n") << int(AMBrcRecord::BadChecksum)
                                      << char(0) << L{};
        QTest::newRow("lower case") << QByteArray("\x01$\t1\t0\t10\t10000\tx2bfb\r\n")
                                    << int(AMBrcRecord::BadChecksum) << char(0) << L{};
        // One digit of the data was changed from 25 to 26 while the checksum of the 25 record was
        // kept.
        QTest::newRow("wrong value") << QByteArray("\x01#\t1\t0\t26\txEF09\r\n") << int(AMBrcRecord::BadChecksum)
                                     << char(0) << L{};
        // Without a tab there is no place for a checksum, so the record passes with its type and
        // no fields.
        QTest::newRow("no tab: not checked") << QByteArray("\x01$hello\r\n") << int(AMBrcRecord::Valid) << '$' << L{};
        // Valid does not promise a type: an empty record has type 0, and code that uses the record
        // must expect that.
        QTest::newRow("empty record") << QByteArray("\x01\r\n") << int(AMBrcRecord::Valid) << char(0) << L{};
        // The checksum is right here, so the missing CR alone makes the record malformed.
        QTest::newRow("no CR") << QByteArray("\x01#\t1\t0\t25\txEF09\n") << int(AMBrcRecord::Malformed) << char(0)
                               << L{};
        QTest::newRow("no SOH") << QByteArray("#\t1\t0\t25\txEF09\r\n") << int(AMBrcRecord::Malformed) << char(0)
                                << L{};
    }
    void framing()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, status);
        QFETCH(char, type);
        QFETCH(QList<QByteArray>, fields);
        const AMBrcRecord r = codec::ParseAMBrcRecord(line);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.type, type);
        QCOMPARE(r.fields, fields);
    }

    void fieldValue_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("value");
        // A decimal point decides the unit: with one the text is seconds and is multiplied by
        // 1000, without one it is taken as milliseconds as it stands. "12.5" and "12500" are thus
        // the same time.
        QTest::newRow("seconds") << QByteArray("12.5") << qint64(12500);
        QTest::newRow("milliseconds") << QByteArray("12500") << qint64(12500);
        QTest::newRow("not a number") << QByteArray("abc") << qint64(0);
        QTest::newRow("empty") << QByteArray() << qint64(0);
        // In binary floating point 1.005 * 1000 comes out just under 1005 and would be cut to
        // 1004; the digits have to be worked on as decimals.
        QTest::newRow("exact decimal, not binary") << QByteArray("1.005") << qint64(1005);
        QTest::newRow("truncated toward zero") << QByteArray("2.9999") << qint64(2999);
        // -0.5006 s is -500.6 ms, and cutting toward zero gives -500, where rounding down would
        // give -501.
        QTest::newRow("negative truncated toward zero") << QByteArray("-0.5006") << qint64(-500);
        QTest::newRow("point last") << QByteArray("3.") << qint64(3000);
        QTest::newRow("point first") << QByteArray(".25") << qint64(250);
        QTest::newRow("point alone") << QByteArray(".") << qint64(0);
        QTest::newRow("two points") << QByteArray("1.2.3") << qint64(0);
        QTest::newRow("large seconds") << QByteArray("86400000.001") << qint64(86400000001);
        // Without a point the text is read as a 32-bit integer, so 2147483648, one above the
        // largest, gives 0. The row above shows that values with a point may go well beyond 32
        // bits.
        QTest::newRow("integer beyond 32 bits") << QByteArray("2147483648") << qint64(0);
    }
    void fieldValue()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, value);
        QCOMPARE(codec::AMBrcFieldValue(text), value);
    }

    void passing()
    {
        const AMBrcRecord r = codec::ParseAMBrcRecord("\x01@\t1\t15\t1234\t12345\t5\t120\t0\txB96C\r\n");
        const codec::AMBrcPassing p = codec::ReadAMBrcPassing(r);
        // The first field after the type is not the passing number; counting starts at the second,
        // here 15.
        QCOMPARE(p.passingNo, 15);
        QCOMPARE(p.transponder, 1234);
        // "12345" has no decimal point, so it passes through unchanged as milliseconds.
        QCOMPARE(p.time, int64_t(12345));
        QCOMPARE(p.hits, 5);
        QCOMPARE(p.strength, 120);
        QCOMPARE(p.flags, 0);
    }

    void answer_data()
    {
        // Holds the record from its type up to and including the tab before the checksum, the
        // stretch the checksum covers. The test adds the rest.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("id");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QByteArray>("info"); // "-": none
        QTest::newRow("time reference") << QByteArray("$\t1\t0\t10\t10000\t") << 1 << qint64(10) << qint64(10000)
                                        << QByteArray("-");
        QTest::newRow("reference in seconds") << QByteArray("$\t1\t0\t10\t12.5\t") << 1 << qint64(10)
                                              << qint64(12500) << QByteArray("-");
        // Each word is followed by a blank, the last one included, and the empty field ends the
        // list, so V3 is not taken.
        QTest::newRow("identity words up to the empty field")
            << QByteArray("$\t7\t0\t33\tV1\tV2\t\tV3\t") << 7 << qint64(33) << qint64(0) << QByteArray("V1 V2 ");
        QTest::newRow("identity words up to the checksum")
            << QByteArray("$\t7\t0\t33\tAMBrc\t2.1\t") << 7 << qint64(33) << qint64(0) << QByteArray("AMBrc 2.1 ");
        // The id is kept in one byte, so 300 becomes 300 - 256 = 44.
        QTest::newRow("setup confirmed") << QByteArray("$\t300\t0\t37\t0\t") << 300 % 256 << qint64(37) << qint64(0)
                                         << QByteArray("-");
    }
    void answer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, id);
        QFETCH(qint64, code);
        QFETCH(qint64, value);
        QFETCH(QByteArray, info);
        // The checksum is computed here in upper case and without leading zeros, the form the
        // parser insists on. SOH stays outside of it.
        const QByteArray line =
            '\x01' + body + 'x' + QByteArray::number(codec::Crc16Text(body.constData()), 16).toUpper() + "\r\n";
        const AMBrcRecord r = codec::ParseAMBrcRecord(line);
        // Checked before the fields are read, so a framing error is reported as such and not as a
        // wrong id or code.
        QCOMPARE(int(r.status), int(AMBrcRecord::Valid));
        const codec::AMBrcAnswer a = codec::ReadAMBrcAnswer(r);
        QCOMPARE(int(a.decoderId), id);
        QCOMPARE(a.code, code);
        QCOMPARE(a.value, value);
        // No info at all is expected as "-", which keeps it apart from an info text that is empty.
        QCOMPARE(a.info.value_or("-"), info);
    }
};

// These functions need neither an application object nor an event loop, so the main function
// without one is enough.
QTEST_APPLESS_MAIN(TstAMBrcRecord)
#include "tst_ambrcrecord.moc"
