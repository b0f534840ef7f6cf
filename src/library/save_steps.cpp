/*
 * Keeps one process-wide callback and hands it each reported save step; an exception it throws
 * reaches the reporter's caller.
 */
#include "library/save_steps.h"

namespace kolmo {

namespace {
std::function<void(SaveStep)>& observer() {
    static std::function<void(SaveStep)> o;
    return o;
}
} // namespace

void set_save_step_observer(std::function<void(SaveStep)> o) { observer() = std::move(o); }

void _save_step_done(SaveStep step) {
    if (observer())
        observer()(step);
}

} // namespace kolmo
