#pragma once
#include <exception>
#include <utility>

namespace kolmo {

// The failure of a view that threw while it was told of a change. While a change is being followed
// (inside a HeldViewFailures), the first such failure waits until the indexes and the filter are
// brought along, then passes on; outside one, it passes on at once.
struct ViewFailures {
    std::exception_ptr first;
    int depth = 0;
};

// Tells the views through `emit_signal`.
template <typename Emit>
void tell_views(ViewFailures& failures, Emit&& emit_signal) {
    if (failures.depth == 0)
        return emit_signal();
    try {
        emit_signal();
    } catch (...) {
        if (!failures.first)
            failures.first = std::current_exception();
    }
}

// One entry that follows a change; nested ones leave the failure to the outermost.
class HeldViewFailures {
public:
    explicit HeldViewFailures(ViewFailures& failures) : failures_(failures) { ++failures_.depth; }
    HeldViewFailures(const HeldViewFailures&) = delete;
    HeldViewFailures& operator=(const HeldViewFailures&) = delete;
    // An entry left by a failure of its own passes that one on: a view's is dropped with it.
    ~HeldViewFailures() {
        if (--failures_.depth == 0)
            failures_.first = nullptr;
    }
    // Once the entry has followed the change: the outermost passes the views' failure on.
    void pass_on() {
        if (failures_.depth == 1 && failures_.first)
            std::rethrow_exception(std::exchange(failures_.first, nullptr));
    }

private:
    ViewFailures& failures_;
};

} // namespace kolmo
