#include "codec/P3PassingOrder.h"

namespace codec {

P3PassingOrder::Step P3PassingOrder::Offer(const P3Passing &passing, uint32_t nowMs)
{
    Step step;
    const uint32_t n = *passing.passingNo;
    if (!last) {
        release(passing, step);
        return step;
    }
    if (n <= *last) {
        // Numbers and decoder times rise together, so an old number with a
        // later time is a new passing of a decoder that counts afresh.
        if (!lastTime || passing.timeUs <= *lastTime) {
            step.verdict = Verdict::Repeat;
            return step;
        }
        giveUp(step);
        last.reset();
        release(passing, step);
        step.verdict = Verdict::Renumbered;
        return step;
    }
    if (n == *last + 1) {
        // Only a gap filled is progress: live passings held behind the gap
        // arrive whether or not the decoder answers the request.
        if (waiting)
            progressAt = nowMs;
        release(passing, step);
        releaseFollowers(step);
        return step;
    }
    step.verdict = held.emplace(n, passing).second ? Verdict::Held : Verdict::Repeat;
    if (!waiting) {
        step.ask = Range{*last + 1, n - 1, true};
        waiting = true;
        progressAt = nowMs;
    }
    return step;
}

P3PassingOrder::Step P3PassingOrder::Reconnected(uint32_t nowMs)
{
    Step step;
    if (!last)
        return step;
    step.ask = Range{*last + 1, 0, false};
    waiting = true;
    progressAt = nowMs;
    return step;
}

P3PassingOrder::Step P3PassingOrder::ResumeAfter(uint32_t lastStored, uint32_t nowMs)
{
    held.clear();
    beforeReplay.reset();
    last = lastStored;
    // Its time is not kept: a decoder that counts afresh shows only once its
    // numbers pass the resume point.
    lastTime.reset();
    return Reconnected(nowMs);
}

P3PassingOrder::Step P3PassingOrder::ResendEnded()
{
    Step step;
    if (waiting)
        giveUp(step);
    return step;
}

P3PassingOrder::Step P3PassingOrder::Expire(uint32_t nowMs, uint32_t patienceMs)
{
    Step step;
    if (waiting && uint32_t(nowMs - progressAt) > patienceMs)
        giveUp(step);
    return step;
}

void P3PassingOrder::Replay(uint32_t from, uint32_t nowMs)
{
    if (last && (!beforeReplay || *last > beforeReplay->number))
        beforeReplay = Mark{*last, lastTime};
    if (from == 0)
        last.reset();
    else
        last = from - 1;
    lastTime.reset();
    waiting = true;
    progressAt = nowMs;
}

void P3PassingOrder::release(const P3Passing &passing, Step &step)
{
    last = *passing.passingNo;
    lastTime = passing.timeUs;
    step.released.push_back(passing);
}

void P3PassingOrder::releaseFollowers(Step &step)
{
    while (!held.empty() && held.begin()->first == *last + 1) {
        release(held.begin()->second, step);
        held.erase(held.begin());
    }
}

void P3PassingOrder::giveUp(Step &step)
{
    waiting = false;
    // After a replay the numbers it did not reach were released before it.
    if (beforeReplay && (!last || *last < beforeReplay->number)) {
        last = beforeReplay->number;
        lastTime = beforeReplay->time;
    }
    beforeReplay.reset();
    for (auto it = held.begin(); it != held.end(); it = held.erase(it)) {
        const uint32_t n = it->first;
        if (last && n <= *last)
            continue;
        if (last && n > *last + 1)
            step.lost.push_back(Range{*last + 1, n - 1, true});
        release(it->second, step);
    }
}

} // namespace codec
