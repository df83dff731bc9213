// The day's schedule as a state machine, step by step, and the race grid
// built from a qualifying's best laps.

#include "core/Schedule.h"

#include <QTest>

namespace {

// One letter per session: P pending, W waiting, R running, E ending,
// D done, S skipped; a lower-case letter marks a session that starts by
// itself after the previous one.
Schedule DayOf(const QString &states)
{
    Schedule day;
    for (const QChar c : states) {
        ScheduledSession s;
        s.idx = int32_t(day.sessions.size()) + 1;
        s.name = QStringLiteral("S%1").arg(s.idx);
        s.startsItself = c.isLower();
        const QString letters = QStringLiteral("PWREDS");
        s.state = SessionState(letters.indexOf(c.toUpper()));
        day.sessions.append(s);
    }
    return day;
}

QString StatesOf(const Schedule &day)
{
    QString out;
    for (const ScheduledSession &s : day.sessions) {
        const QChar c = QStringLiteral("PWREDS").at(int(s.state));
        out += s.startsItself ? c.toLower() : c;
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(ScheduleEvent)
Q_DECLARE_METATYPE(ScheduleStep::Action)

class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    void stateMachine_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("index");
        QTest::addColumn<ScheduleEvent>("event");
        QTest::addColumn<QString>("after");
        QTest::addColumn<ScheduleStep::Action>("action");
        QTest::addColumn<int>("nextWaiting");

        using E = ScheduleEvent;
        using A = ScheduleStep;
        QTest::newRow("start the first") << "PPP" << 0 << E::Start << "RPP" << A::BeginTiming << -1;
        QTest::newRow("start out of order") << "DPP" << 2 << E::Start << "DPR" << A::BeginTiming << -1;
        QTest::newRow("no second session while one runs") << "RPP" << 1 << E::Start << "RPP" << A::Refused << -1;
        QTest::newRow("no start while the flag is out") << "EPP" << 1 << E::Start << "EPP" << A::Refused << -1;
        QTest::newRow("a done session does not start again") << "DP" << 0 << E::Start << "DP" << A::Refused << -1;
        QTest::newRow("time up shows the flag") << "RP" << 0 << E::LimitReached << "EP" << A::ShowFlag << -1;
        QTest::newRow("a second limit changes nothing") << "EP" << 0 << E::LimitReached << "EP" << A::Refused << -1;
        QTest::newRow("no flag before the start") << "PP" << 0 << E::LimitReached << "PP" << A::Refused << -1;
        QTest::newRow("all finished after the flag") << "EP" << 0 << E::AllFinished << "DP" << A::EndTiming << -1;
        QTest::newRow("a race whose karts all finished") << "RP" << 0 << E::AllFinished << "DP" << A::EndTiming << -1;
        QTest::newRow("quiet after the flag ends it") << "EP" << 0 << E::Quiet << "DP" << A::EndTiming << -1;
        QTest::newRow("quiet before the flag is no end") << "RP" << 0 << E::Quiet << "RP" << A::Refused << -1;
        QTest::newRow("the operator stops a running one") << "RP" << 0 << E::Stop << "DP" << A::EndTiming << -1;
        QTest::newRow("the operator stops after the flag") << "EP" << 0 << E::Stop << "DP" << A::EndTiming << -1;
        QTest::newRow("stop of a pending one is refused") << "PP" << 0 << E::Stop << "PP" << A::Refused << -1;
        QTest::newRow("the next one starts its pause") << "Rp" << 0 << E::Stop << "Dw" << A::EndTiming << 1;
        QTest::newRow("after the flag too") << "Ep" << 0 << E::AllFinished << "Dw" << A::EndTiming << 1;
        QTest::newRow("one the operator starts waits for him") << "RP" << 0 << E::Stop << "DP" << A::EndTiming << -1;
        QTest::newRow("only the very next one") << "RPp" << 0 << E::Stop << "DPp" << A::EndTiming << -1;
        QTest::newRow("pause over starts it") << "Dw" << 1 << E::PauseOver << "Dr" << A::BeginTiming << -1;
        QTest::newRow("pause over of a pending one") << "Dp" << 1 << E::PauseOver << "Dp" << A::Refused << -1;
        QTest::newRow("a waiting one started by hand") << "Dw" << 1 << E::Start << "Dr" << A::BeginTiming << -1;
        QTest::newRow("a hand start calls off a countdown") << "DwP" << 2 << E::Start << "DpR" << A::BeginTiming << -1;
        QTest::newRow("stop calls off a countdown") << "Dw" << 1 << E::Stop << "Dp" << A::None << -1;
        QTest::newRow("skip a pending one") << "PP" << 0 << E::Skip << "SP" << A::None << -1;
        QTest::newRow("skip hands on to one that starts itself") << "DPp" << 1 << E::Skip << "DSw" << A::None << 2;
        QTest::newRow("skip while another runs") << "RPp" << 1 << E::Skip << "RSp" << A::None << -1;
        QTest::newRow("skip a running one is refused") << "RP" << 0 << E::Skip << "RP" << A::Refused << -1;
        QTest::newRow("reopen a done one") << "DP" << 0 << E::Reopen << "PP" << A::Forget << -1;
        QTest::newRow("reopen a skipped one") << "SP" << 0 << E::Reopen << "PP" << A::Forget << -1;
        QTest::newRow("reopen a running one is refused") << "RP" << 0 << E::Reopen << "RP" << A::Refused << -1;
        QTest::newRow("an index past the day") << "PP" << 2 << E::Start << "PP" << A::Refused << -1;
        QTest::newRow("a negative index") << "PP" << -1 << E::Start << "PP" << A::Refused << -1;
    }

    void stateMachine()
    {
        QFETCH(QString, before);
        QFETCH(int, index);
        QFETCH(ScheduleEvent, event);
        Schedule day = DayOf(before);
        const ScheduleStep step = day.Apply(index, event);
        QTEST(StatesOf(day), "after");
        QTEST(step.action, "action");
        QTEST(step.nextWaiting, "nextWaiting");
    }

    // Which session the window, the board and the phones follow, and which
    // one "start next" starts.
    void currentAndNext_data()
    {
        QTest::addColumn<QString>("states");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("next");
        QTest::newRow("an empty day") << "" << -1 << -1;
        QTest::newRow("the first of the day") << "PPP" << 0 << 0;
        QTest::newRow("the running one") << "DRP" << 1 << 2;
        QTest::newRow("the one under the flag") << "EPP" << 0 << 1;
        QTest::newRow("the waiting one") << "Dwp" << 1 << 1;
        QTest::newRow("the one after the last that ran") << "PDP" << 2 << 2;
        QTest::newRow("skipped ones are passed") << "DSP" << 2 << 2;
        QTest::newRow("one left behind comes last") << "PDD" << 0 << 0;
        QTest::newRow("the day is over: its last session") << "DDS" << 1 << -1;
    }

    void currentAndNext()
    {
        QFETCH(QString, states);
        const Schedule day = DayOf(states);
        QTEST(day.CurrentIndex(), "current");
        QTEST(day.NextIndex(), "next");
    }

    void grid_data()
    {
        // "transp:best@second" per qualifier (best 0: no lap), entrants, reversed top.
        QTest::addColumn<QString>("qualifying");
        QTest::addColumn<QString>("entrants");
        QTest::addColumn<int>("reversed");
        QTest::addColumn<QString>("grid");
        QTest::newRow("fastest first") << "1:62000@5 2:61000@9 3:63000@7" << "" << 0 << "2 1 3";
        QTest::newRow("a tie: who set it first") << "1:61000@9 2:61000@5 3:60000@7" << "" << 0 << "3 2 1";
        QTest::newRow("no lap: at the back in their order") << "4:0@0 1:62000@5 5:0@0 2:61000@9" << "" << 0
                                                           << "2 1 4 5";
        QTest::newRow("top two reversed") << "1:60000@1 2:61000@2 3:62000@3 4:63000@4" << "" << 2 << "2 1 3 4";
        QTest::newRow("all reversed") << "1:60000@1 2:61000@2 3:62000@3" << "" << -1 << "3 2 1";
        QTest::newRow("reversing more than there are") << "1:60000@1 2:61000@2" << "" << 10 << "2 1";
        QTest::newRow("reversed: no lap stays at the back") << "9:0@0 1:60000@1 2:61000@2" << "" << -1 << "2 1 9";
        QTest::newRow("reversed with a tie") << "1:61000@3 2:61000@2 3:60000@1" << "" << 2 << "2 3 1";
        QTest::newRow("only the race's entrants") << "1:60000@1 2:61000@2 3:62000@3" << "3 1" << 0 << "1 3";
        QTest::newRow("an entrant without qualifying starts last") << "1:60000@1 2:61000@2" << "7 2 1" << 0
                                                                   << "1 2 7";
        QTest::newRow("a qualifying nobody ran") << "" << "5 6" << -1 << "5 6";
    }

    void grid()
    {
        QFETCH(QString, qualifying);
        QFETCH(QString, entrants);
        QFETCH(int, reversed);
        const QDateTime base(QDate(2026, 12, 14), QTime(10, 0));
        QList<QualifyingTime> times;
        for (const QString &item : qualifying.split(' ', Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(QRegularExpression(QStringLiteral("[:@]")));
            QualifyingTime q;
            q.transp = parts[0].toInt();
            if (parts[1].toInt() > 0) {
                q.best = parts[1].toInt();
                q.bestAt = base.addSecs(parts[2].toInt());
            }
            times.append(q);
        }
        QList<int32_t> list = ParseTransponderList(entrants);
        QStringList grid;
        for (int32_t t : BuildGrid(times, list, reversed))
            grid << QString::number(t);
        QTEST(grid.join(' '), "grid");
    }
};

QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
