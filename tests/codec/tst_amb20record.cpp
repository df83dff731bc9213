// The AMB20 fixed-width records.

#include "codec/AMB20Record.h"
#include "codec/TimeOfDay.h"

#include <QTest>

class TstAMB20Record : public QObject {
    Q_OBJECT
private slots:
    void records_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<int>>("pairs"); // transponder, h, m, s, hundredths, hits
        using P = QList<int>;
        QTest::newRow("passing") << QByteArray("@151234567802\r\n") << true << P{15, 12, 34, 56, 78, 2};
        QTest::newRow("time record") << QByteArray("@00123456\r\n") << true << P{0, 12, 34, 56, 0, 0};
        QTest::newRow("just before midnight") << QByteArray("@072359599901\r\n") << true << P{7, 23, 59, 59, 99, 1};
        // An unreadable pair counts as 0 and does not spoil the pairs after it.
        QTest::newRow("pair not a number") << QByteArray("@15AB34567802\r\n") << true << P{15, 0, 34, 56, 78, 2};
        // The pairs are "1 ", "1 ", "34" and so on: a blank after the digit ends the number, so
        // both read as 1.
        QTest::newRow("pair read the scanf way") << QByteArray("@1 1 34567802\r\n") << true << P{1, 1, 34, 56, 78, 2};
        // Pairs missing at the end read as 0.
        QTest::newRow("short record") << QByteArray("@15\r\n") << true << P{15, 0, 0, 0, 0, 0};
        QTest::newRow("no CR") << QByteArray("@151234567802\n") << false << P{};
        QTest::newRow("no @") << QByteArray("151234567802\r\n") << false << P{};
    }
    void records()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QFETCH(QList<int>, pairs);
        const std::optional<codec::AMB20Record> r = codec::ParseAMB20Record(line);
        QCOMPARE(r.has_value(), valid);
        // A refused line has no record, so reading through the empty optional must be avoided.
        if (!valid)
            return;
        QCOMPARE((QList<int>{r->transponder, r->hours, r->minutes, r->seconds, r->hundredths, r->hits}), pairs);
        // Transponder 0 marks a time record, as in "@00123456".
        QCOMPARE(r->isTimeRecord(), pairs[0] < 1);
    }

    // The decoder's time of day onto a clock that goes on across midnight.
    void unwrapped_data()
    {
        QTest::addColumn<qlonglong>("timeOfDay");
        QTest::addColumn<qlonglong>("near");
        QTest::addColumn<qlonglong>("unwrapped");
        constexpr qlonglong h = 3600 * 1000, day = 24 * h, day9 = 9 * day; // some day's midnight
        QTest::newRow("same day") << 10 * h << day9 + 9 * h << day9 + 10 * h;
        QTest::newRow("a moment back") << 10 * h << day9 + 10 * h + 5 << day9 + 10 * h;
        QTest::newRow("past midnight") << 10000LL << day9 + day - 10 << day9 + day + 10000;
        QTest::newRow("back before midnight") << day - 10 << day9 + day + 10000 << day9 + day - 10;
        QTest::newRow("evening decoder, PC after midnight") << 23 * h << day9 + day + 1 * h << day9 + 23 * h;
        QTest::newRow("half a day ahead") << 21 * h << day9 + 9 * h << day9 + 21 * h;
        QTest::newRow("before the epoch's first day") << 23 * h << 1 * h << -1 * h;
    }
    void unwrapped()
    {
        QFETCH(qlonglong, timeOfDay);
        QFETCH(qlonglong, near);
        QFETCH(qlonglong, unwrapped);
        QCOMPARE(qlonglong(codec::UnwrapTimeOfDay(timeOfDay, near)), unwrapped);
    }
};

QTEST_APPLESS_MAIN(TstAMB20Record)
#include "tst_amb20record.moc"
