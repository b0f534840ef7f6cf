#include "app/background_release.h"

#include <exception>

namespace kolmo {

namespace {

// A thread joined when it goes.
struct Joined {
    std::thread thread;
    Joined(std::thread t) noexcept : thread(std::move(t)) {}
    Joined(Joined&&) noexcept = default;
    ~Joined() { join(); }
    void join() noexcept {
        if (thread.joinable())
            thread.join();
    }
};

} // namespace

void BackgroundRelease::wait() noexcept { Joined(std::move(thread_)).join(); }

void BackgroundRelease::start(std::unique_ptr<Payload> payload) noexcept {
    // Members go in reverse order: should the thread not start, the release before is joined
    // before the payload is freed here.
    struct Job {
        std::unique_ptr<Payload> payload;
        Joined before;
        void operator()() {
            before.join();
            payload.reset();
        }
    };
    try {
        thread_ = std::thread(Job{std::move(payload), Joined(std::move(thread_))});
    } catch (const std::exception&) {
        // No thread to be had: what was handed over has been freed here, after the release before.
    }
}

} // namespace kolmo
