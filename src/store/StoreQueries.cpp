#include "store/StoreQueries.h"

#include "store/StoreLog.h"

#include <QPointer>

#include <chrono>

StoreQueries::StoreQueries(QObject *parent) : QObject(parent), shared_(std::make_shared<Shared>())
{
    shared_->clock.start();
    QPointer<StoreQueries> self(this);
    shared_->tell = [self] {
        // Called under the shared mutex, which the destructor takes before
        // this object goes: self is alive here.
        QMetaObject::invokeMethod(self.data(), &StoreQueries::GiveAnswers, Qt::QueuedConnection);
    };
    thread_ = std::thread([shared = shared_] { Run(shared); });
}

StoreQueries::~StoreQueries()
{
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->tell = nullptr;
    shared_->wake.notify_all();
    const bool ended =
        shared_->answered.wait_for(lock, std::chrono::milliseconds(StopWithinMs), [this] { return shared_->ended; });
    lock.unlock();
    if (ended) {
        thread_.join();
    } else {
        // Held by a server that does not answer: it ends with its
        // connection's own bounds, or with the process.
        qCWarning(lcStore) << "the database did not answer the last question in" << StopWithinMs << "ms; left to end";
        thread_.detach();
    }
}

void StoreQueries::Open(const StoreAccess &access)
{
    std::lock_guard lock(shared_->mutex);
    shared_->access = access;
}

void StoreQueries::Post(std::function<void(StoreReader &)> run, std::function<void()> give, int waitMs)
{
    auto job = std::make_shared<Job>();
    job->run = std::move(run);
    job->give = std::move(give);
    asked_.push_back(job);
    {
        std::unique_lock lock(shared_->mutex);
        shared_->queue.push_back(job);
        shared_->wake.notify_all();
        // Behind a question the database already holds, waiting is no use.
        if (waitMs > 0 && !Silent())
            shared_->answered.wait_for(lock, std::chrono::milliseconds(waitMs), [&job] { return job->done; });
    }
    // An asker that does not wait (the timing path) gets no answer inside
    // its own call, however fast the thread was: a passing goes by the lists
    // as they stood when it asked, not by what a race between threads gave.
    if (waitMs > 0)
        GiveAnswers();
}

void StoreQueries::Failed(const std::function<void(const QString &)> &failed, const QString &why)
{
    if (failed)
        failed(why);
    else
        qCWarning(lcStore) << "the database did not answer:" << why;
}

void StoreQueries::GiveAnswers()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(shared_->mutex);
            if (asked_.empty() || !asked_.front()->done)
                return;
            job = asked_.front();
        }
        // Taken off before it is given: an answer may ask again.
        asked_.pop_front();
        job->give();
    }
}

bool StoreQueries::WaitAnswered(int timeoutMs)
{
    if (asked_.empty())
        return true;
    const std::shared_ptr<Job> last = asked_.back();
    bool done = false;
    {
        std::unique_lock lock(shared_->mutex);
        done = shared_->answered.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&last] { return last->done; });
    }
    GiveAnswers();
    return done;
}

bool StoreQueries::Silent() const
{
    const qint64 since = shared_->busySinceMs;
    return since > 0 && shared_->clock.elapsed() - since > SilentAfterMs;
}

void StoreQueries::Run(const std::shared_ptr<Shared> &shared)
{
    StoreReader reader;
    bool open = false;
    for (;;) {
        std::shared_ptr<Job> job;
        std::optional<StoreAccess> access;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return !shared->queue.empty() || shared->stopping; });
            // Changes still queued are made before the end (their answers
            // have nobody left to take them).
            if (shared->queue.empty() && shared->stopping)
                break;
            job = shared->queue.front();
            shared->queue.pop_front();
            access = shared->access;
        }
        shared->busySinceMs = std::max<qint64>(1, shared->clock.elapsed());
        if (!open && access) {
            // Tried again at each question while the server cannot be
            // reached; until then they fail with "no database".
            QString error;
            open = reader.Open(*access, &error);
            if (!open)
                qCWarning(lcStore) << "the window's connection to the database not opened:" << error;
        }
        job->run(reader);
        shared->busySinceMs = 0;
        {
            std::lock_guard lock(shared->mutex);
            job->done = true;
            if (shared->tell)
                shared->tell();
        }
        shared->answered.notify_all();
    }
    std::lock_guard lock(shared->mutex);
    shared->ended = true;
    shared->answered.notify_all();
}
