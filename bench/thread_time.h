#pragma once
// The thread's processor time of one step: on a shared machine the wall clock mostly measures the
// others.
#include <ctime>
#include <functional>

namespace kolmo::bench {

inline double ms_of(const std::function<void()>& step) {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    step();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
}

} // namespace kolmo::bench
