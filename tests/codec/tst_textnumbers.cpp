// The two ways the decoders' text numbers are read, and the compatible
// device's line, which reads its transponder the scanf way.

#include "codec/CompNTLine.h"
#include "codec/TextNumbers.h"

#include <QTest>

// Runs the codec's two number readers and the compatible device's line reader over tables of
// sample bytes. Each _data slot fills the rows, and Qt Test calls the slot of the same name once
// per row. ScanDecimal takes a number from the front of the text and reports where it stopped,
// while ParseInteger accepts the text only as a whole, so the same bytes can pass one and fail the
// other.
class TstTextNumbers : public QObject {
    Q_OBJECT
private slots:
    void scanDecimal_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("end");
        QTest::newRow("digits") << QByteArray("12") << true << 12 << 2;
        QTest::newRow("stops at letter") << QByteArray("7X") << true << 7 << 1;
        // The four blanks take indexes 0 to 3 and the digit index 4, so the end is 5, on the
        // comma.
        QTest::newRow("blanks first") << QByteArray(" \r\n 5,") << true << 5 << 5;
        QTest::newRow("minus") << QByteArray("-5") << true << -5 << 2;
        QTest::newRow("plus") << QByteArray("+3") << true << 3 << 2;
        QTest::newRow("letters") << QByteArray("AB") << false << 0 << 0;
        QTest::newRow("sign alone") << QByteArray("-") << false << 0 << 0;
        QTest::newRow("blank between sign and digits") << QByteArray("- 4") << false << 0 << 0;
        QTest::newRow("empty") << QByteArray() << false << 0 << 0;
        // 4294967297 is 2^32 + 1, so the low 32 bits leave 1, and the end of 10 shows that all ten
        // digits were consumed.
        QTest::newRow("beyond 32 bits wraps") << QByteArray("4294967297") << true << 1 << 10;
    }
    void scanDecimal()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, found);
        QFETCH(int, value);
        QFETCH(int, end);
        // Starting at -1, which no row expects, makes a found number fail unless the scan wrote
        // its end.
        qsizetype at = -1;
        const std::optional<int32_t> n = codec::ScanDecimal(text, &at);
        QCOMPARE(n.has_value(), found);
        if (found) {
            QCOMPARE(*n, value);
            QCOMPARE(at, qsizetype(end));
        }
    }

    void parseInteger_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << QByteArray("1234") << true << 1234;
        QTest::newRow("blanks around") << QByteArray(" -12 ") << true << -12;
        QTest::newRow("trailing letter") << QByteArray("12a") << false << 0;
        // One above the largest int32_t, 2147483647: refused here, where ScanDecimal would wrap.
        QTest::newRow("out of range") << QByteArray("2147483648") << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
    }
    void parseInteger()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, found);
        QFETCH(int, value);
        const std::optional<int32_t> n = codec::ParseInteger(text);
        QCOMPARE(n.has_value(), found);
        if (found)
            QCOMPARE(*n, value);
    }

    void compatibleLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("transponder"); // 0: no passing
        QTest::newRow("@12") << QByteArray("@12\r\n") << 12;
        QTest::newRow("@7X") << QByteArray("@7X\r\n") << 7;
        QTest::newRow("@ 3 blank first") << QByteArray("@ 3\r\n") << 3;
        QTest::newRow("@05 and more") << QByteArray("@05;anything\r\n") << 5;
        QTest::newRow("@00") << QByteArray("@00\r\n") << 0;
        QTest::newRow("@AB") << QByteArray("@AB\r\n") << 0;
        QTest::newRow("@-5") << QByteArray("@-5\r\n") << 0;
        QTest::newRow("no CR") << QByteArray("@12\n") << 0;
        QTest::newRow("no @") << QByteArray("x12\r\n") << 0;
    }
    void compatibleLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, transponder);
        // No passing and transponder 0 both compare as 0, so the 0 rows hold for either result.
        QCOMPARE(codec::ParseCompNTLine(line).value_or(0), transponder);
    }
};

QTEST_APPLESS_MAIN(TstTextNumbers)
#include "tst_textnumbers.moc"
