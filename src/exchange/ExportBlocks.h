// The one-file exports convert blocks of sections on all cores and write them in order as
// they finish, so that the conversion hides behind the writing of the file. Standard library
// and core only.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ParallelWork.h"


// Calls produce(block, out) for each block of [0, count) on worker threads, each into an empty
// string of its own, and consume(block, out) on the calling thread for block 0, 1, 2... in
// order, each as soon as it is produced. Only a few blocks per worker are held at a time, so
// the memory stays small whatever the count; their strings are used again, so that their
// pages are touched once. threads 0 means one worker for each core but the one the calling
// thread writes on; never more workers than blocks, and none at all for one block, for
// threads 1 or on one core, where the calling thread does everything. An exception from
// either side stops the work and is thrown again here, after every worker has ended.
template <class Produce, class Consume>
void ExportInOrder(size_t count, size_t threads, Produce&& produce, Consume&& consume) {
    const auto alone = [&] {
        std::string out;
        for (size_t b = 0; b < count; ++b) {
            out.clear();
            produce(b, out);
            consume(b, out);
        }
    };
    const size_t cores = UsableCores();
    if (count <= 1 || (threads ? threads == 1 : cores == 1))
        return alone();
    const size_t workers = std::min(count, threads ? threads : cores - 1);
    struct TSlot {
        std::string Out;
        bool Ready = false;
    };
    const size_t window = workers + 4;
    std::vector<TSlot> slots(window);
    std::mutex lock;
    std::condition_variable readyCv, spaceCv;
    size_t next = 0;     // the next block a worker takes
    size_t consumed = 0; // blocks handed to consume
    bool stop = false;
    std::exception_ptr error;

    const auto fail = [&] {
        std::lock_guard<std::mutex> g(lock);
        if (!error)
            error = std::current_exception();
        stop = true;
        readyCv.notify_all();
        spaceCv.notify_all();
    };
    const auto work = [&] {
        for (;;) {
            size_t b;
            {
                std::unique_lock<std::mutex> g(lock);
                // Block b takes the slot of block b - window, free once that one is consumed.
                spaceCv.wait(g, [&] { return stop || next >= count || next < consumed + window; });
                if (stop || next >= count)
                    return;
                b = next++;
            }
            TSlot& slot = slots[b % window];
            try {
                produce(b, slot.Out);
            } catch (...) {
                fail();
                return;
            }
            std::lock_guard<std::mutex> g(lock);
            slot.Ready = true;
            if (b == consumed)
                readyCv.notify_one();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers);
    const auto finish = [&] {
        {
            std::lock_guard<std::mutex> g(lock);
            stop = true;
            spaceCv.notify_all();
        }
        for (std::thread& t : pool)
            t.join();
    };
    try {
        for (size_t i = 0; i < workers; ++i)
            pool.emplace_back(work);
    } catch (...) {
        // No more threads to be had: those started do the work; with none, this one does.
        if (pool.empty())
            return alone();
    }
    try {
        for (size_t c = 0; c < count; ++c) {
            TSlot& slot = slots[c % window];
            {
                std::unique_lock<std::mutex> g(lock);
                readyCv.wait(g, [&] { return slot.Ready || error; });
                if (error)
                    break;
            }
            consume(c, slot.Out);
            std::lock_guard<std::mutex> g(lock);
            slot.Ready = false;
            slot.Out.clear();
            consumed = c + 1;
            spaceCv.notify_all();
        }
    } catch (...) {
        fail();
    }
    finish();
    if (error)
        std::rethrow_exception(error);
}
