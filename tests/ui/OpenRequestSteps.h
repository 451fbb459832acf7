// Open requests sent while the test's thread keeps serving the window's socket: the sender
// waits for the window's answer, so it runs on a thread of its own.
#pragma once

#include <QTest>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <utility>

#include "core/OpenRequest.h"

// Runs work (which returns a value) on another thread and lets this thread's events run until
// it is done.
template <class F> auto WhileServing(F work) {
    auto result = std::async(std::launch::async, std::move(work));
    // The sender gives up by itself; this bound only catches one that never returns.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        3 * OpenRequestAckMilliseconds));
    return result.get();
}

// SendOpenRequest on another thread.
inline bool SendServed(const std::string& path, std::string* error = nullptr,
                       int ackMilliseconds = OpenRequestAckMilliseconds) {
    const auto [taken, message] = WhileServing([&] {
        std::string e;
        const bool ok = SendOpenRequest(path, &e, ackMilliseconds);
        return std::pair(ok, e);
    });
    if (error)
        *error = message;
    return taken;
}
