#pragma once
// The thread's processor time of one step: on a shared machine the wall clock mostly measures the
// others.
#include <ctime>
#include <functional>

namespace kolmo::bench {

// clock: CLOCK_MONOTONIC for the wall time of steps that hand work to other threads.
inline double ms_of(const std::function<void()>& step, clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec start{}, end{};
    clock_gettime(clock, &start);
    step();
    clock_gettime(clock, &end);
    return double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
}

} // namespace kolmo::bench
