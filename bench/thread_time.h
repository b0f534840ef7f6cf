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

// The wall clock and the processor time of all the process's threads of one step, for a step
// that runs on several threads.
struct StepTimes {
    double wall_ms = 0;
    double cpu_ms = 0;
};

inline StepTimes times_of(const std::function<void()>& step) {
    timespec wall0{}, wall1{}, cpu0{}, cpu1{};
    auto ms = [](const timespec& a, const timespec& b) {
        return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
    };
    clock_gettime(CLOCK_MONOTONIC, &wall0);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    step();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    clock_gettime(CLOCK_MONOTONIC, &wall1);
    return {ms(wall0, wall1), ms(cpu0, cpu1)};
}

} // namespace kolmo::bench
