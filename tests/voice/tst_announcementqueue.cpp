// The voice's rate limit on its own, on a clock the test gives: what is
// merged away, what is dropped when the queue is full or an announcement
// went stale, and what is said, in which order.

#include "voice/AnnouncementQueue.h"

#include <QTest>

namespace {

using Kind = Announcement::Kind;

// "+best 12 KZ2", "+last 12", "+win 12", "+podium" (the time taken off).
Announcement Parse(const QStringList &words)
{
    static const QMap<QString, Kind> kinds{
        {"+best", Kind::BestLap}, {"+last", Kind::LastLap}, {"+win", Kind::Winner}, {"+podium", Kind::Podium}};
    Announcement a;
    a.kind = kinds.value(words[0]);
    a.subject = words.value(1).toInt();
    a.category = words.value(2);
    a.text = words[0].mid(1) + (a.subject ? QString::number(a.subject) : QString());
    return a;
}

} // namespace

class TstAnnouncementQueue : public QObject {
    Q_OBJECT
private slots:
    // Steps: an announcement added at a time, or "next @t"; what comes out:
    // "said X" and "dropped X", in order.
    void rateLimit_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("out");
        QTest::newRow("a newer best lap of the category replaces the waiting one")
            << QStringList{"+best 11 KZ2 @0", "+best 12 KZ2 @100", "next @200", "next @300"}
            << QStringList{"dropped best11", "said best12"};
        QTest::newRow("best laps of two categories both wait")
            << QStringList{"+best 11 KZ2 @0", "+best 12 OK @100", "next @200", "next @300"}
            << QStringList{"said best11", "said best12"};
        QTest::newRow("the winner replaces a waiting last lap")
            << QStringList{"+last 12 @0", "+win 12 @100", "next @200"} << QStringList{"dropped last12", "said win12"};
        QTest::newRow("the podium replaces a waiting last lap, not the winner")
            << QStringList{"+win 12 @0", "+last 13 @0", "+podium @100", "next @200", "next @300"}
            << QStringList{"dropped last13", "said win12", "said podium"};
        QTest::newRow("full: the oldest of the least weight goes")
            << QStringList{"+best 11 A @0", "+win 12 @10", "+best 13 B @20", "+podium @30", "next @40", "next @50",
                           "next @60", "next @70"}
            << QStringList{"dropped best11", "said win12", "said best13", "said podium"};
        QTest::newRow("full of weightier ones: the new best lap goes")
            << QStringList{"+win 12 @0", "+podium @0", "+last 13 @0", "+best 14 A @10", "next @20"}
            << QStringList{"dropped best14", "said win12"};
        QTest::newRow("stale ones are dropped when their turn comes")
            << QStringList{"+best 11 A @0", "+last 12 @0", "+best 14 B @1000", "next @15001"}
            << QStringList{"dropped best11", "dropped last12", "said best14"};
        QTest::newRow("within its shelf life it is said")
            << QStringList{"+last 12 @0", "+best 11 A @0", "next @10000", "next @15000"}
            << QStringList{"said last12", "said best11"};
        QTest::newRow("nothing waiting") << QStringList{"next @0"} << QStringList{};
    }
    void rateLimit()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, out);
        AnnouncementQueue queue;
        QStringList seen;
        for (const QString &step : steps) {
            QStringList words = step.split(QLatin1Char(' '));
            const int64_t at = words.takeLast().mid(1).toLongLong();
            if (words[0] == QLatin1String("next")) {
                QList<Announcement> dropped;
                const std::optional<Announcement> next = queue.Next(at, &dropped);
                for (const Announcement &a : dropped)
                    seen << "dropped " + a.text;
                if (next)
                    seen << "said " + next->text;
                continue;
            }
            for (const Announcement &a : queue.Add(Parse(words), at))
                seen << "dropped " + a.text;
        }
        QCOMPARE(seen, out);
    }
};

QTEST_GUILESS_MAIN(TstAnnouncementQueue)
#include "tst_announcementqueue.moc"
