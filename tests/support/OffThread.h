#pragma once
// Runs an operation that blocks its caller (a reader's StartSession waits
// for the decoder) on a thread of its own, while this thread goes on
// handling the events the reader delivers to it in the meantime.

#include <QTest>

#include <chrono>
#include <future>

template <typename F> auto OffThread(F f)
{
    auto result = std::async(std::launch::async, std::move(f));
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return result.get();
}
