#pragma once
// Keeps the passings of one P3 decoder in the order of their numbers, each
// once. A decoder numbers every passing and keeps it; whatever the station
// missed (a dropped connection, a frame lost to line noise) shows as a gap
// in the numbers and is asked for again, and later passings wait until the
// gap is filled or the decoder has said it cannot fill it. The lap
// computation thus sees the sequence it would have seen without the outage.

#include "codec/P3Records.h"

#include <map>
#include <vector>

namespace codec {

class P3PassingOrder {
public:
    struct Range {
        uint32_t from = 0;
        uint32_t to = 0;
        bool hasTo = false; // an open range runs to the decoder's latest passing
    };
    enum class Verdict {
        Released,   // it and whatever it completed are in `released`
        Held,       // it waits for a gap below it
        Repeat,     // it was released (or given up) before: dropped
        Renumbered, // the numbers started afresh (memory cleared, another decoder)
    };
    struct Step {
        Verdict verdict = Verdict::Released;
        std::vector<P3Passing> released; // in order
        std::optional<Range> ask;        // the resend to send now
        std::vector<Range> lost;         // numbers the decoder could not resend
    };

    // A passing that carries its number, at PC time nowMs.
    Step Offer(const P3Passing &passing, uint32_t nowMs);
    // The connection is back: everything after the last released passing is
    // asked for. Before the first passing there is no number to resume
    // from; with the decoder time the session began at (sessionStartUs),
    // everything the decoder keeps is asked for and what it made before
    // that time is taken as seen, so the passings of the outage are not
    // lost. Without it, nothing is asked.
    Step Reconnected(uint32_t nowMs, std::optional<uint64_t> sessionStartUs = std::nullopt);
    // The station starts again from what it stored: `lastStored` was the
    // last passing taken, everything after it is asked for, and numbers up
    // to it are repeats. Whatever was released or held before is forgotten.
    // With its decoder time (a resume point of an earlier version has none)
    // that passing itself is asked for too: a decoder that no longer has it
    // counts afresh (its memory was cleared), and everything it has is new.
    // Passings at or before staleUpToUs are not taken, whatever their number.
    Step ResumeAfter(uint32_t lastStored, std::optional<uint64_t> lastStoredUs, std::optional<uint64_t> staleUpToUs,
                     uint32_t nowMs);
    // The decoder has sent what it had of a resend (or refused it): what is
    // still missing is given up and the waiting passings go out.
    Step ResendEnded(bool refused = false);
    // The same when a resend brought nothing for longer than patienceMs.
    Step Expire(uint32_t nowMs, uint32_t patienceMs);
    // A replay asked for on purpose: the passings from `from` on go out
    // again, in order; the numbers released before it are not asked for.
    void Replay(uint32_t from, uint32_t nowMs);

    bool Waiting() const { return waiting; }
    std::optional<uint32_t> Last() const { return last; }
    size_t HeldCount() const { return held.size(); }

private:
    void release(const P3Passing &passing, Step &step);
    void releaseFollowers(Step &step);
    void giveUp(Step &step);
    // The numbers start afresh: whatever the decoder has is newer than the
    // last passing released, and waits to be asked for; the range to ask.
    Range countAfresh(uint32_t nowMs);

    std::optional<uint32_t> last;     // number of the last passing released
    std::optional<uint64_t> lastTime; // its decoder time, unknown at the start of a replay
    struct Mark {
        uint32_t number;
        std::optional<uint64_t> time;
    };
    std::optional<Mark> beforeReplay; // the last passing released when a replay began
    std::map<uint32_t, P3Passing> held;
    bool waiting = false;
    uint32_t progressAt = 0;
    // A resume waits to hear the resume point's own passing again.
    bool checkingResume = false;
    // Decoder time up to which passings are no news: those of the count
    // before a fresh one, or made elsewhere before the station's start.
    std::optional<uint64_t> staleUpTo;
    // The whole memory is asked for after a drop before the first passing:
    // its numbers may start anywhere, and every stale one is taken as seen.
    bool fromSessionStart = false;
};

} // namespace codec
