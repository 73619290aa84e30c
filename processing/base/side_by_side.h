#pragma once

#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

// Runs work(i) for each i in [0, count) at once: 0 on the calling thread,
// each other on a thread of its own, and returns when all are done. The
// exception of the lowest i that threw, if any, is rethrown then, as a run
// one after the other would have thrown it first. Work no thread can be had
// for is done on the calling thread.
inline void run_side_by_side(int count, const std::function<void(int)>& work) {
    std::vector<std::exception_ptr> errors(size_t(std::max(count, 0)));
    const auto guarded = [&](int i) {
        try {
            work(i);
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    int spawned = 1;
    for (; spawned < count; ++spawned) {
        try {
            others.emplace_back(guarded, spawned);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (count > 0)
        guarded(0);
    for (int i = spawned; i < count; ++i)
        guarded(i);
    for (std::thread& thread : others)
        thread.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}
