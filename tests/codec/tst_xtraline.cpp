// The DeHaardt XTra lines and the repeat filter.

#include "codec/XTraLine.h"
#include "codec/XTraRepeatFilter.h"

#include <QTest>

using codec::XTraLine;

// Checks three pieces apart from each other: ParseXTraLine on sample lines, BuildXTraCommand at
// its length limit, and XTraRepeatFilter on sequences of passings. The parser sorts a line into a
// kind, and the passing's numbers are compared for the Passing kind alone. The filter keeps state
// between calls, so each test or row starts with a new one and the order of its passings matters.
class TstXTraLine : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("passing"); // transponder, time, hits, strength
        using P = QList<int>;
        // Of the numbers after \LAP the third is the time, the fifth the hits and the sixth the
        // strength; ab is the two-character trailer.
        QTest::newRow("passing") << QByteArray("$1/S1234:0\\LAP1,2,100000,4,5,6ab\r\n") << true
                                 << int(XTraLine::Passing) << P{1234, 100000, 5, 6};
        // With no trailer sent, the last two characters before CR LF are cut all the same: here
        // the comma and the 6, so the strength reads 0.
        QTest::newRow("trailers eat the last number") << QByteArray("$1/S1234:0\\LAP1,2,100000,4,5,6\r\n") << true
                                                      << int(XTraLine::Passing) << P{1234, 100000, 5, 0};
        QTest::newRow("numbers missing read 0") << QByteArray("$1/S77:0\\LAP1,2,3000ab\r\n") << true
                                                << int(XTraLine::Passing) << P{77, 3000, 0, 0};
        // The empty second number ends the scan, so the 3000 after it is not taken as the time.
        QTest::newRow("numbers stop at a gap") << QByteArray("$1/S77:0\\LAP1,,3000,4,5,6ab\r\n") << true
                                               << int(XTraLine::Passing) << P{77, 0, 0, 0};
        QTest::newRow("no colon: transponder 0") << QByteArray("$1/S1234\\LAP1,2,100000,4,5,6ab\r\n") << true
                                                 << int(XTraLine::Passing) << P{0, 100000, 5, 6};
        QTest::newRow("no \\LAP") << QByteArray("$1/S1234:0,1,2,3ab\r\n") << true << int(XTraLine::Other) << P{};
        QTest::newRow("host time") << QByteArray("#0:2HOST TIME 12:00:00ab\r\n") << true << int(XTraLine::HostTime)
                                   << P{};
        QTest::newRow("passing and host time: passing")
            << QByteArray("$HOST TIME/S9:0\\LAP0,0,42000,0,1,2ab\r\n") << true << int(XTraLine::Passing)
            << P{9, 42000, 1, 2};
        QTest::newRow("other") << QByteArray("#hello\r\n") << true << int(XTraLine::Other) << P{};
        QTest::newRow("bare CR LF") << QByteArray("\r\n") << true << int(XTraLine::Other) << P{};
        QTest::newRow("no CR") << QByteArray("$1/S1234:0\\LAP1,2,100000,4,5,6ab\n") << false << 0 << P{};
    }
    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QFETCH(int, kind);
        QFETCH(QList<int>, passing);
        const std::optional<XTraLine> l = codec::ParseXTraLine(line);
        QCOMPARE(l.has_value(), valid);
        if (!valid)
            return;
        QCOMPARE(int(l->kind), kind);
        if (kind == XTraLine::Passing)
            QCOMPARE((QList<int>{l->passing.transponder, l->passing.time, l->passing.hits, l->passing.strength}),
                     passing);
    }

    void command()
    {
        QCOMPARE(codec::BuildXTraCommand("HOST TIME").value_or("(refused)"), QByteArray("#0:2HOST TIME\r\n"));
        // 193 bytes, the prefix #0:2 and CR LF make 199; one byte more is refused.
        QVERIFY(codec::BuildXTraCommand(QByteArray(193, 'a')).has_value());
        QVERIFY(!codec::BuildXTraCommand(QByteArray(194, 'a')).has_value());
    }

    void repeats_data()
    {
        // Each row: the passings (transponder, decoder time) in order and
        // which of them the filter lets through.
        QTest::addColumn<QList<int>>("passings");
        QTest::addColumn<QList<bool>>("accepted");
        using I = QList<int>;
        using B = QList<bool>;
        QTest::newRow("within 5 s of the first, then 5 s after it")
            << I{1234, 100000, 1234, 104999, 1234, 105000} << B{true, false, true};
        // 106000 is 3 s after the dropped repeat but 6 s after the stored 100000, so it passes.
        QTest::newRow("a repeat does not move the stored time")
            << I{1234, 100000, 1234, 103000, 1234, 106000} << B{true, false, true};
        // 98999 is 4999 ms after the stored 94000 and is dropped; 99000 is exactly 5000 ms after
        // it and passes.
        QTest::newRow("6 s earlier is new and becomes the stored time")
            << I{1234, 100000, 1234, 94000, 1234, 98999, 1234, 99000} << B{true, true, false, true};
        QTest::newRow("transponders apart") << I{1, 100000, 2, 100001, 1, 100002, 2, 100003}
                                            << B{true, true, false, false};
        // In 32-bit arithmetic the second time is 1296 ms after the first, so it is a repeat
        // although the plain numbers lie far apart.
        QTest::newRow("decoder clock wrapping") << I{5, 2147483000, 5, -2147483000} << B{true, false};
    }
    void repeats()
    {
        QFETCH(QList<int>, passings);
        QFETCH(QList<bool>, accepted);
        codec::XTraRepeatFilter filter;
        QList<bool> got;
        for (qsizetype i = 0; i + 1 < passings.size(); i += 2)
            got.append(filter.Accept(passings[i], passings[i + 1]));
        QCOMPARE(got, accepted);
    }

    void tableGrowsByHundred()
    {
        codec::XTraRepeatFilter filter;
        for (int t = 1; t <= 100; ++t)
            QVERIFY(filter.Accept(t, 1000));
        // A hundred entries fit exactly; the table grows when the 101st transponder arrives.
        QCOMPARE(filter.Capacity(), 100);
        QVERIFY(filter.Accept(101, 1000));
        QCOMPARE(filter.Capacity(), 200);
        // The old entries are still there after the growth.
        QVERIFY(!filter.Accept(1, 2000));
        // It comes 1 s after the accepted passing, so the refusal shows the entry is held; a
        // repeat takes no new entry.
        QVERIFY(!filter.Accept(101, 2000));
        QCOMPARE(filter.Capacity(), 200);
    }
};

QTEST_APPLESS_MAIN(TstXTraLine)
#include "tst_xtraline.moc"
