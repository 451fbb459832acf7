/*
 * Runs ParallelFor with bodies that record the ranges they were handed, then checks the record on
 * the calling thread. The bodies may run on several threads at once, so what they share is atomic,
 * except in the last test, where a single thread is the expected result. ParallelWorkers tells the
 * tests how many threads to expect.
 */
#include "core/ParallelWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Every item is worked on exactly once, in ranges no larger than asked, whatever the grain.
TEST(ParallelWorkTest, EveryItemOnce) {
    for (const size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{1000}, size_t{100003}}) {
        for (const size_t grain : {size_t{1}, size_t{3}, size_t{64}, size_t{5000}}) {
            std::vector<std::atomic<int>> seen(count);
            std::atomic<size_t> biggest{0};
            ParallelFor(count, grain, [&](size_t begin, size_t end) {
                ASSERT_LT(begin, end);
                ASSERT_LE(end, count);
                size_t was = biggest.load();
                // Keeps the maximum without a lock: a failed exchange reloads was, and the loop
                // ends once a range at least as large is recorded.
                while (end - begin > was && !biggest.compare_exchange_weak(was, end - begin)) {
                }
                for (size_t i = begin; i < end; ++i)
                    ++seen[i];
            });
            for (size_t i = 0; i < count; ++i) {
                ASSERT_EQ(seen[i].load(), 1) << "item " << i << " of " << count << ", grain " << grain;
            }
            if (count) {
                // With one worker the work may arrive as a single range of all items, so the grain
                // is no limit then.
                EXPECT_LE(biggest.load(), ParallelWorkers(count, grain) > 1 ? grain : count);
            }
        }
    }
}

// A failing range stops the work and its exception reaches the caller, after every thread ended.
TEST(ParallelWorkTest, ExceptionReachesCaller) {
    std::atomic<int> running{0};
    EXPECT_THROW(ParallelFor(100000, 10,
                             [&](size_t begin, size_t) {
                                 ++running;
                                 if (begin == 500)
                                     throw std::runtime_error("bad item");
                                 --running;
                             }),
                 std::runtime_error);
    // The throwing call skips its decrement, so exactly 1 is left once the other started calls
    // have finished.
    EXPECT_EQ(running.load(), 1);
}

TEST(ParallelWorkTest, SmallWorkStaysOnTheCallingThread) {
    EXPECT_EQ(ParallelWorkers(10, 100), 1u);
    EXPECT_EQ(ParallelWorkers(0, 100), 1u);
    const std::thread::id caller = std::this_thread::get_id();
    std::set<std::thread::id> ids;
    ParallelFor(50, 100, [&](size_t, size_t) { ids.insert(std::this_thread::get_id()); });
    EXPECT_EQ(ids, std::set<std::thread::id>{caller});
    EXPECT_LE(ParallelWorkers(1000000, 1), std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(ParallelWorkers(1000000, 1), UsableCores());
}

} // namespace
