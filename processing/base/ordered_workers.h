#pragma once

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

// Runs make(i, worker) for each i in [0, count) on up to `threads` threads and
// hands each result to use(i, result) on the calling thread, in the order of
// i. `worker` (0 to threads - 1) tells which thread makes a result, so that it
// can reuse buffers of its own.
//
// The first exception, from make or use, ends the run: no later result is
// used, no new one is started, and it is rethrown once the threads are
// joined. So whatever `use` does (writing files, say) stops exactly where a
// sequential run would have stopped. Results are made at most `threads` ahead
// of the one being used.
template <class Result>
void run_in_order(int count, int threads, const std::function<Result(int index, int worker)>& make,
                  const std::function<void(int index, Result&& result)>& use) {
    threads = std::clamp(threads, 1, std::max(count, 1));
    if (threads == 1) {
        for (int i = 0; i < count; ++i)
            use(i, make(i, 0));
        return;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Result>> results(static_cast<size_t>(count));
    std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
    std::vector<char> done(static_cast<size_t>(count), 0);
    int next = 0;
    int used = 0;
    bool stop = false;

    const auto work = [&](int worker) {
        for (;;) {
            int i;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || next >= count || next < used + threads; });
                if (stop || next >= count)
                    return;
                i = next++;
            }
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(make(i, worker));
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex);
                results[size_t(i)] = std::move(result);
                errors[size_t(i)] = error;
                done[size_t(i)] = 1;
            }
            changed.notify_all();
        }
    };

    std::vector<std::thread> pool;
    for (int worker = 0; worker < threads; ++worker) {
        try {
            pool.emplace_back(work, worker);
        } catch (const std::system_error&) {
            break; // no more threads to be had: those running do the work
        }
    }
    if (pool.empty()) {
        for (int i = 0; i < count; ++i)
            use(i, make(i, 0));
        return;
    }

    std::exception_ptr failure;
    for (int i = 0; i < count && !failure; ++i) {
        std::optional<Result> result;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done[size_t(i)] != 0; });
            failure = errors[size_t(i)];
            result = std::move(results[size_t(i)]);
            results[size_t(i)].reset();
            used = i + 1;
        }
        changed.notify_all();
        if (!failure) {
            try {
                use(i, std::move(*result));
            } catch (...) {
                failure = std::current_exception();
            }
        }
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_all();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}
