// The signals that ask the program to end reach its event loop, and leave as they came.
#include "recovery/ExitSignals.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

sighandler_t HandlerOf(int signal) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(ExitSignalsTest, EachSignalIsHeardInTheEventLoopAndTheFormerHandlingComesBack) {
    const sighandler_t before[] = {HandlerOf(SIGTERM), HandlerOf(SIGHUP), HandlerOf(SIGINT)};
    std::vector<int> heard;
    {
        TExitSignals exits([&](int s) { heard.push_back(s); });
        EXPECT_NE(HandlerOf(SIGTERM), before[0]);
        for (const int s : {SIGTERM, SIGHUP, SIGINT})
            ASSERT_EQ(::raise(s), 0);
        // Nothing happens inside the handler: the program hears of them from its event loop.
        EXPECT_TRUE(heard.empty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() == 3; }, 5000));
        EXPECT_EQ(heard, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
    }
    EXPECT_EQ(HandlerOf(SIGTERM), before[0]);
    EXPECT_EQ(HandlerOf(SIGHUP), before[1]);
    EXPECT_EQ(HandlerOf(SIGINT), before[2]);
}

} // namespace
