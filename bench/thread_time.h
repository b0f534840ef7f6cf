#pragma once
// The thread's processor time of one step: on a shared machine the wall clock mostly measures the
// others.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>

#include <sys/resource.h>

namespace kolmo::bench {

// clock: CLOCK_MONOTONIC for the wall time of steps that hand work to other threads.
inline double ms_of(const std::function<void()>& step, clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec start{}, end{};
    clock_gettime(clock, &start);
    step();
    clock_gettime(clock, &end);
    return double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
}

// One step's wall time, processor time of every thread of the process, and minor page faults.
struct Timed {
    double wall_ms = 1e300;
    double cpu_ms = 1e300;
    long faults = 0;
};

inline Timed timed(const std::function<void()>& step) {
    rusage before{}, after{};
    timespec cpu_start{}, cpu_end{};
    getrusage(RUSAGE_SELF, &before);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_start);
    const auto wall_start = std::chrono::steady_clock::now();
    step();
    const auto wall_end = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_end);
    getrusage(RUSAGE_SELF, &after);
    return {std::chrono::duration<double, std::milli>(wall_end - wall_start).count(),
            double(cpu_end.tv_sec - cpu_start.tv_sec) * 1e3 + double(cpu_end.tv_nsec - cpu_start.tv_nsec) / 1e6,
            after.ru_minflt - before.ru_minflt};
}

// Each clock's fastest of the rounds so far (the faults of the last).
inline void keep_fastest(Timed& best, const Timed& t) {
    best.wall_ms = std::min(best.wall_ms, t.wall_ms);
    best.cpu_ms = std::min(best.cpu_ms, t.cpu_ms);
    best.faults = t.faults;
}

} // namespace kolmo::bench
