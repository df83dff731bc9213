#pragma once
// The window's and the operator's questions to the database (the lap
// pages, the race grid, the drivers' names, the blacklist) and the
// operator's changes (delete laps, name a driver, disable a transponder):
// run in the order asked on a thread with a connection of its own, each
// answer handed back as a value on the asker's thread. A silent server holds
// this thread, never the one that times passings and paints the window;
// that one shows what it had meanwhile.
//
// The asker waits for an answer a moment only (a database that answers at
// once shows its answer without a flicker); an answer that comes later is
// given through the asker's event loop, still in the order asked.

#include "store/StoreReader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

class StoreQueries : public QObject {
    Q_OBJECT
public:
    // What the asker waits at most for an answer before it goes on.
    static constexpr int AnswerWaitMs = 100;
    // A question without an answer this long means the database is not
    // answering (Silent).
    static constexpr int SilentAfterMs = 2000;

    explicit StoreQueries(QObject *parent = nullptr);
    // Waits a bounded time for what is asked to be done; a question that a
    // silent server holds is left to end with its connection.
    ~StoreQueries() override;

    // Where the tables are; the connection opens at the first question (and
    // again at each while the server cannot be reached).
    void Open(const StoreAccess &access);

    // Runs work on the queries' thread; answer gets its result on this
    // object's thread, failed (or a log line) the reason a StoreError gave;
    // neither once context (when given) is gone.
    template <class Work, class Answer>
    void Ask(QObject *context, Work work, Answer answer, std::function<void(const QString &)> failed = {},
             int waitMs = AnswerWaitMs)
    {
        const QPointer<QObject> guard(context);
        using Result = std::invoke_result_t<Work, StoreReader &>;
        auto result = std::make_shared<std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>>>();
        auto error = std::make_shared<QString>();
        Post(
            [work = std::move(work), result, error](StoreReader &reader) mutable {
                try {
                    if constexpr (std::is_void_v<Result>) {
                        work(reader);
                        *result = true;
                    } else {
                        *result = work(reader);
                    }
                } catch (const std::exception &e) {
                    *error = QString::fromUtf8(e.what());
                }
            },
            [guard, bound = context != nullptr, answer = std::move(answer), failed = std::move(failed), result, error] {
                if (bound && !guard)
                    return;
                if (!*result) {
                    Failed(failed, *error);
                } else if constexpr (std::is_void_v<Result>) {
                    answer();
                } else {
                    answer(std::move(**result));
                }
            },
            waitMs);
    }

    // Waits until every question asked so far has its answer given; false
    // after timeoutMs.
    bool WaitAnswered(int timeoutMs = 30000);

    // A question has waited longer than SilentAfterMs for the database.
    bool Silent() const;

private:
    struct Job {
        std::function<void(StoreReader &)> run;
        std::function<void()> give;
        bool done = false; // under the shared mutex
    };
    // What the thread shares with this object; the thread keeps it alive,
    // so a thread a silent server still holds at the end is let go safely.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable answered;
        std::deque<std::shared_ptr<Job>> queue;
        std::optional<StoreAccess> access;
        bool stopping = false;
        bool ended = false;
        std::function<void()> tell; // cleared when this object goes
        std::atomic<qint64> busySinceMs = 0; // 0 while idle
        QElapsedTimer clock;
    };
    void Post(std::function<void(StoreReader &)> run, std::function<void()> give, int waitMs);
    static void Failed(const std::function<void(const QString &)> &failed, const QString &why);
    // Gives the answers that are in, in the order asked.
    void GiveAnswers();
    static void Run(const std::shared_ptr<Shared> &shared);

    static constexpr int StopWithinMs = 5000;

    std::deque<std::shared_ptr<Job>> asked_; // this object's thread only
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
