#include "decoders/DecoderControl.h"

#include "decoders/Seriale.h"

#include <exception>
#include <future>

DecoderControl::DecoderControl() : worker([this] { Serve(); }) {}

DecoderControl::~DecoderControl()
{
    {
        std::lock_guard guard(lock);
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    worker.join();
}

void DecoderControl::Post(Job job)
{
    {
        std::lock_guard guard(lock);
        jobs.push_back(std::move(job));
    }
    wake.notify_all();
}

void DecoderControl::Run(const Job &job)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    Post([&job, done] {
        job();
        done->set_value();
    });
    // A job dropped by the destructor never runs; its promise then breaks.
    try {
        ran.get();
    } catch (const std::future_error &) {
    }
}

bool DecoderControl::Busy() const
{
    std::lock_guard guard(lock);
    return working || !jobs.empty();
}

void DecoderControl::Serve()
{
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return stopping || !jobs.empty(); });
        if (stopping)
            return;
        Job job = std::move(jobs.front());
        jobs.pop_front();
        working = true;
        guard.unlock();
        // One failed operation never stops the ones asked for after it.
        try {
            job();
        } catch (const std::exception &e) {
            qCWarning(lcDecoder) << "decoder operation failed:" << e.what();
        }
        guard.lock();
        working = false;
    }
}
