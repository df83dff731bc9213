#include "core/Schedule.h"

#include <algorithm>

namespace {

bool Open(SessionState s) { return s == SessionState::Pending || s == SessionState::Waiting; }

} // namespace

ScheduleStep Schedule::Apply(int index, ScheduleEvent event)
{
    ScheduleStep step;
    if (index < 0 || index >= sessions.size())
        return step;
    ScheduledSession &s = sessions[index];
    const int active = ActiveIndex();
    // The session after this one that starts by itself begins its pause.
    auto handOn = [&] {
        const int next = NextIndex();
        if (next > index && sessions[next].state == SessionState::Pending && sessions[next].startsItself &&
            ActiveIndex() < 0) {
            sessions[next].state = SessionState::Waiting;
            step.nextWaiting = next;
        }
    };
    switch (event) {
    case ScheduleEvent::Start:
    case ScheduleEvent::PauseOver:
        if (active >= 0 || !(event == ScheduleEvent::Start ? Open(s.state) : s.state == SessionState::Waiting))
            return step;
        // Another one counting down gives way to the one started by hand.
        for (ScheduledSession &other : sessions)
            if (other.state == SessionState::Waiting)
                other.state = SessionState::Pending;
        s.state = SessionState::Running;
        step.action = ScheduleStep::BeginTiming;
        return step;
    case ScheduleEvent::LimitReached:
        if (s.state != SessionState::Running)
            return step;
        s.state = SessionState::Ending;
        step.action = ScheduleStep::ShowFlag;
        return step;
    case ScheduleEvent::AllFinished:
    case ScheduleEvent::Quiet:
    case ScheduleEvent::Stop:
        if (event == ScheduleEvent::Stop && s.state == SessionState::Waiting) {
            s.state = SessionState::Pending; // the countdown is called off
            step.action = ScheduleStep::None;
            return step;
        }
        if (event == ScheduleEvent::Quiet ? s.state != SessionState::Ending : !s.Active())
            return step;
        s.state = SessionState::Done;
        step.action = ScheduleStep::EndTiming;
        handOn();
        return step;
    case ScheduleEvent::Skip:
        if (!Open(s.state))
            return step;
        s.state = SessionState::Skipped;
        step.action = ScheduleStep::None;
        if (active < 0 && NextIndex() > index)
            handOn();
        return step;
    case ScheduleEvent::Reopen:
        if (s.state != SessionState::Done && s.state != SessionState::Skipped)
            return step;
        s.state = SessionState::Pending;
        s.started = s.ended = {};
        step.action = ScheduleStep::Forget;
        return step;
    }
    return step;
}

int Schedule::ActiveIndex() const
{
    for (int k = 0; k < sessions.size(); ++k)
        if (sessions[k].Active())
            return k;
    return -1;
}

int Schedule::NextIndex() const
{
    int after = -1;
    for (int k = 0; k < sessions.size(); ++k)
        if (!Open(sessions[k].state))
            after = k;
    for (int k = after + 1; k < sessions.size(); ++k)
        if (Open(sessions[k].state))
            return k;
    // Sessions left open before one that ran (run out of order) come last.
    for (int k = 0; k < sessions.size(); ++k)
        if (Open(sessions[k].state))
            return k;
    return -1;
}

int Schedule::CurrentIndex() const
{
    if (const int active = ActiveIndex(); active >= 0)
        return active;
    for (int k = 0; k < sessions.size(); ++k)
        if (sessions[k].state == SessionState::Waiting)
            return k;
    if (const int next = NextIndex(); next >= 0)
        return next;
    for (int k = int(sessions.size()) - 1; k >= 0; --k)
        if (sessions[k].state == SessionState::Done)
            return k;
    return -1;
}

int Schedule::IndexOf(int32_t idx) const
{
    for (int k = 0; k < sessions.size(); ++k)
        if (sessions[k].idx == idx)
            return k;
    return -1;
}

QList<int32_t> BuildGrid(const QList<QualifyingTime> &qualifying, const QList<int32_t> &entrants, int reversedTop)
{
    QList<QualifyingTime> timed;
    QList<int32_t> untimed;
    for (const QualifyingTime &q : qualifying) {
        if (!entrants.isEmpty() && !entrants.contains(q.transp))
            continue;
        if (q.best && *q.best > 0)
            timed.append(q);
        else if (!untimed.contains(q.transp))
            untimed.append(q.transp);
    }
    std::stable_sort(timed.begin(), timed.end(), [](const QualifyingTime &a, const QualifyingTime &b) {
        if (*a.best != *b.best)
            return *a.best < *b.best;
        // The same time: who set it first starts ahead.
        if (a.bestAt.isValid() && b.bestAt.isValid())
            return a.bestAt < b.bestAt;
        return false;
    });
    QList<int32_t> grid;
    for (const QualifyingTime &q : timed)
        grid.append(q.transp);
    const int reversed = reversedTop < 0 ? int(grid.size()) : std::min<int>(reversedTop, int(grid.size()));
    std::reverse(grid.begin(), grid.begin() + reversed);
    for (int32_t t : untimed)
        if (!grid.contains(t))
            grid.append(t);
    for (int32_t t : entrants)
        if (!grid.contains(t))
            grid.append(t);
    return grid;
}
