#pragma once
// Large structures that nobody else holds any more (a replaced library's tree, a cleared index)
// freed on a thread of their own, so that the operation that let them go need not wait for it.

#include <memory>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>

namespace kolmo {

// One release at a time: each runs on a thread of its own that first joins the thread of the
// release before it, and the owner's destructor joins the last, so nothing handed over outlives
// its owner and the caller never waits. What is handed over must be held by nothing else, and
// must free nothing that another thread may still read.
class BackgroundRelease {
public:
    BackgroundRelease() = default;
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;
    ~BackgroundRelease() { wait(); }

    // Takes `what` over (moved in: a copy would leave the caller holding it too) and frees it on
    // the release thread.
    template <typename T>
        requires(!std::is_lvalue_reference_v<T>)
    void release(T&& what) noexcept {
        std::unique_ptr<Payload> payload;
        try {
            payload = std::make_unique<Held<T>>(std::move(what));
        } catch (const std::bad_alloc&) {
            return;   // `what` stays with the caller, freed there as it would have been
        }
        start(std::move(payload));
    }
    // Returns once every release handed over so far has freed everything.
    void wait() noexcept;

private:
    struct Payload {
        virtual ~Payload() = default;
    };
    template <typename T>
    struct Held final : Payload {
        explicit Held(T&& v) : value(std::move(v)) {}
        T value;
    };
    void start(std::unique_ptr<Payload> payload) noexcept;

    std::thread thread_;
};

} // namespace kolmo
