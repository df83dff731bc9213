#include "codec/P3PassingOrder.h"

namespace codec {

P3PassingOrder::Step P3PassingOrder::Offer(const P3Passing &passing, uint32_t nowMs)
{
    Step step;
    const uint32_t n = *passing.passingNo;
    // The resume point's own passing again: the decoder still counts on
    // from it.
    if (checkingResume && last && n == *last && lastTime && passing.timeUs <= *lastTime) {
        checkingResume = false;
        step.verdict = Verdict::Repeat;
        return step;
    }
    if (staleUpTo && passing.timeUs <= *staleUpTo) {
        // Taken as seen, so that it leaves no gap behind it.
        if (last && n == *last + 1) {
            last = n;
            lastTime = passing.timeUs;
            releaseFollowers(step);
        }
        step.verdict = Verdict::Repeat;
        return step;
    }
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
        // What it numbered below this one since is new as well.
        giveUp(step);
        countAfresh(nowMs);
        if (n == 1) {
            waiting = false;
            release(passing, step);
        } else {
            held.emplace(n, passing);
            step.ask = Range{1, n - 1, true};
        }
        step.verdict = Verdict::Renumbered;
        return step;
    }
    checkingResume = false;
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

P3PassingOrder::Step P3PassingOrder::ResumeAfter(uint32_t lastStored, std::optional<uint64_t> lastStoredUs,
                                                 std::optional<uint64_t> staleUpToUs, uint32_t nowMs)
{
    held.clear();
    beforeReplay.reset();
    staleUpTo = staleUpToUs;
    last = lastStored;
    // Without its time a decoder that counts afresh shows only once its
    // numbers pass the resume point.
    lastTime = lastStoredUs;
    Step step = Reconnected(nowMs);
    if (lastStoredUs) {
        checkingResume = true;
        step.ask->from = lastStored;
    }
    return step;
}

P3PassingOrder::Step P3PassingOrder::ResendEnded(bool refused)
{
    Step step;
    // Only a decoder that answered without the resume point's own passing
    // has lost it; one that refuses to resend tells nothing.
    if (checkingResume && !refused) {
        step.ask = countAfresh(progressAt); // the patience of the resume's own request
        step.verdict = Verdict::Renumbered;
    } else if (waiting)
        giveUp(step);
    return step;
}

P3PassingOrder::Step P3PassingOrder::Expire(uint32_t nowMs, uint32_t patienceMs)
{
    Step step;
    if (!waiting || uint32_t(nowMs - progressAt) <= patienceMs)
        return step;
    giveUp(step);
    return step;
}

void P3PassingOrder::Replay(uint32_t from, uint32_t nowMs)
{
    checkingResume = false;
    staleUpTo.reset(); // a replay asks for old passings on purpose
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

P3PassingOrder::Range P3PassingOrder::countAfresh(uint32_t nowMs)
{
    checkingResume = false;
    if (lastTime && (!staleUpTo || *lastTime > *staleUpTo))
        staleUpTo = lastTime;
    held.clear();
    last = 0;
    waiting = true;
    progressAt = nowMs;
    return Range{1, 0, false};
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
    checkingResume = false;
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
