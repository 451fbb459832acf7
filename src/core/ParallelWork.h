// Work on many independent items spread over the machine's cores: big imports and exports
// convert hundreds of megabytes, which one core does several times slower than all of them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

// The cores this process may run on (fewer than the machine's under taskset or a container's
// limit).
inline size_t UsableCores() {
    static const size_t cores = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
            return static_cast<size_t>(CPU_COUNT(&set));
        return std::max<size_t>(1, std::thread::hardware_concurrency());
    }();
    return cores;
}

// How many threads work on count items when each should get at least grain of them; 1 on a
// one-core machine or for small work, so that small jobs start no thread at all.
inline size_t ParallelWorkers(size_t count, size_t grain) {
    const size_t cores = UsableCores();
    const size_t parts = grain ? (count + grain - 1) / grain : count;
    return std::max<size_t>(1, std::min(cores, parts));
}

// Calls work(begin, end) for consecutive ranges of [0, count), about grain items each, from
// ParallelWorkers threads (the calling one among them), and returns when all are done. The
// ranges are taken in order as threads become free, so uneven items balance out. The first
// exception thrown stops the handing out of ranges and is thrown again here.
template <class F> void ParallelFor(size_t count, size_t grain, F&& work) {
    grain = std::max<size_t>(1, grain);
    const size_t workers = ParallelWorkers(count, grain);
    if (workers <= 1) {
        if (count)
            work(size_t{0}, count);
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    const auto run = [&] {
        for (;;) {
            if (failed.load(std::memory_order_relaxed))
                return;
            const size_t begin = next.fetch_add(grain, std::memory_order_relaxed);
            if (begin >= count)
                return;
            try {
                work(begin, std::min(count, begin + grain));
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorLock);
                if (!error)
                    error = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    try {
        for (size_t i = 1; i < workers; ++i)
            threads.emplace_back(run);
    } catch (...) {
        // No thread to be had: the ones started and this one do the work.
    }
    run();
    for (std::thread& t : threads)
        t.join();
    if (error)
        std::rethrow_exception(error);
}
