#pragma once
// Passes over many independent items (elements compared or copied on their own) split over a few
// threads by ranges of items.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace kolmo {

// The race-test build (KOLMO_FORCE_PARALLEL) splits every pass over threads however few its items
// and however few the machine's cores, so that the tests' small fixtures run on several threads too.
#ifdef KOLMO_FORCE_PARALLEL
inline constexpr bool kForceParallel = true;
#else
inline constexpr bool kForceParallel = false;
#endif

// What a pass that chooses its own threads takes, a thread count, a least number of items or a
// block size: `usual`, or `forced` in the race-test build (as many threads as it may take, pieces as
// small as it may cut). Every such choice asks here, so that the race-test build reaches the pass.
template <typename T>
constexpr T unless_forced_parallel(T usual, T forced) {
    return kForceParallel ? forced : usual;
}

// Fewer elements are handled faster on one thread than a thread is started, in passes that
// copy, make or compare each element's nodes on its own.
constexpr size_t kLeastElementsPerThread = 2048;

// Passes that mostly wait on memory (making, copying or comparing the nodes of many elements)
// gain from more threads than the usual four, as far as the index's build goes.
constexpr size_t kMostMemoryBoundThreads = 8;

// Calls work(begin, end) over ranges covering [0, count) in order, each of at least `least` items,
// on up to `most_threads` threads (the calling one among them), and returns once every range is
// done. Work may only read what the ranges share and write what its own range owns. A Qt container
// (QList, QString, QHash...) shared between ranges is read through const access only: at(), a const
// reference, std::as_const. A non-const operator[], begin() or data() detaches it, copying what
// another range is reading at that moment (a heap corrupted on the first click on a large overview
// row was just that). The first exception a range threw (in range order) is thrown again here; a
// thread that cannot be started leaves its range to the calling thread. The race-test build takes
// `most_threads` ranges of any size, whatever the cores.
template <typename Work>
void for_each_range(size_t count, size_t least, Work&& work, size_t most_threads = 4) {
    const size_t cores = unless_forced_parallel(size_t(std::max(1u, std::thread::hardware_concurrency())), most_threads);
    const size_t per_range = std::max<size_t>(1, unless_forced_parallel(least, size_t(1)));
    const size_t parts = std::min({most_threads, cores, count / per_range});
    if (parts <= 1) {
        work(size_t(0), count);
        return;
    }
    std::vector<std::exception_ptr> errors(parts);
    auto run = [&](size_t k) {
        try {
            work(count * k / parts, count * (k + 1) / parts);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    size_t started = 1;
    for (; started < parts; ++started) {
        try {
            threads.emplace_back(run, started);
        } catch (...) {
            break;
        }
    }
    run(0);
    for (size_t k = started; k < parts; ++k)
        run(k);
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
}

} // namespace kolmo
