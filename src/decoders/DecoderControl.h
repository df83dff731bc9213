#pragma once
// The operations that wait for a decoder's answers (the initialisation, a
// session start that asks the decoder its time, the receiver settings) run
// on a thread of their own, one after another in the order they were asked
// for. The window and the timing never wait for a decoder that does not
// answer: a P3 point that stays mute takes about 9 s to give up.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class DecoderControl {
public:
    using Job = std::function<void()>;

    DecoderControl();
    // Jobs not begun are dropped; the one under way is waited for, so the
    // owner first cuts the reader's waits short (TThSeriale::CancelWaits).
    ~DecoderControl();
    DecoderControl(const DecoderControl &) = delete;
    DecoderControl &operator=(const DecoderControl &) = delete;

    // Runs `job` after everything asked for before it; returns at once.
    void Post(Job job);
    // The same, and waits until it ran: for callers that need its result and
    // may wait (never the window's thread).
    void Run(const Job &job);
    // A job is waiting or under way.
    bool Busy() const;

private:
    void Serve();

    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool working = false;
    bool stopping = false;
    std::thread worker; // last: it starts serving at once
};
