// The AMB TranX lines: hexadecimal fields at fixed positions.

#include "codec/TranXLine.h"

#include <QTest>

// Feeds sample lines to ParseTranXLine and compares the parsed fields, laid out as a list of
// integers, with the expected ones, then checks the line ending and length limit of
// BuildTranXCommand. In the rows a wrong start character or line ending rejects the whole line,
// whereas a field that is missing or not hexadecimal reads 0 and the others still count.
class TstTranXLine : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<int>>("values"); // kind, noise, status, transponder, time, hits, strength
        using V = QList<int>;
        // Positions: '$' 2-3 4-5 status 6-11 transponder 12-19 time 20-21 hits
        // 22-23 strength, a trailer character, CR LF.
        QTest::newRow("synchronisation") << QByteArray("$0100002709000010000510Z\r\n") << true
                                         << V{'$', 0, 0, 9993, 4096, 5, 16, 0};
        // Transponder 0000FF is 255, time 00002770 is 10096, hits 0A is 10 and strength 3C is 60.
        QTest::newRow("passing") << QByteArray("$01000000FF000027700A3CZ\r\n") << true
                                 << V{'$', 0, 0, 255, 10096, 10, 60, 0};
        QTest::newRow("battery low") << QByteArray("$01800000FF000027700A3CZ\r\n") << true
                                     << V{'$', 0, 0x80, 255, 10096, 10, 60, 1};
        QTest::newRow("lower-case hex") << QByteArray("$01000000ff000027700a3cZ\r\n") << true
                                        << V{'$', 0, 0, 255, 10096, 10, 60, 0};
        QTest::newRow("time is two's complement") << QByteArray("$0100000001FFFFFFFF0101Z\r\n") << true
                                                  << V{'$', 0, 0, 1, -1, 1, 1, 0};
        QTest::newRow("field not hex reads 0") << QByteArray("$01000000G1000027700A3CZ\r\n") << true
                                               << V{'$', 0, 0, 0, 10096, 10, 60, 0};
        // The 3 at position 22 is the last character before CR LF, so it counts as the trailer and
        // strength reads 0.
        QTest::newRow("trailer is not part of a field") << QByteArray("$01000000FF000027700A3\r\n") << true
                                                        << V{'$', 0, 0, 255, 10096, 10, 0, 0};
        // Once the Z is taken as the trailer, 000F is left of the transponder field, and those
        // four digits still read as 15.
        QTest::newRow("short line: fields past the end read 0") << QByteArray("$0100000FZ\r\n") << true
                                                                << V{'$', 0, 0, 15, 0, 0, 0, 0};
        QTest::newRow("status") << QByteArray("#001EZ\r\n") << true << V{'#', 30, 0, 0, 0, 0, 0, 0};
        QTest::newRow("LF without CR") << QByteArray("#001EZ\n") << false << V{};
        QTest::newRow("other start") << QByteArray("@001EZ\r\n") << false << V{};
    }
    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QFETCH(QList<int>, values);
        const std::optional<codec::TranXLine> l = codec::ParseTranXLine(line);
        QCOMPARE(l.has_value(), valid);
        // A refused line leaves the optional empty, and the comparisons below would dereference
        // it.
        if (!valid)
            return;
        QCOMPARE((QList<int>{l->kind, l->noise, l->status, l->transponder, l->time, l->hits, l->strength,
                             int(l->battlow())}),
                 values);
        QCOMPARE(l->isSync(), l->transponder == 9993);
    }

    void command()
    {
        QCOMPARE(codec::BuildTranXCommand("t").value_or("(refused)"), QByteArray("t\r\n"));
        // 237 bytes is the longest command taken; CR LF brings it to 239.
        QVERIFY(codec::BuildTranXCommand(QByteArray(237, 'a')).has_value());
        QVERIFY(!codec::BuildTranXCommand(QByteArray(238, 'a')).has_value());
    }
};

QTEST_APPLESS_MAIN(TstTranXLine)
#include "tst_tranxline.moc"
