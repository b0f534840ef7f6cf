#pragma once
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

namespace kolmo {

// When a long loop on the GUI thread looks at its cancel button: before every tenth step, and
// before any step that follows 50 ms without a look, so a few slow steps cannot hold the answer
// to a click back. The clock is read once per step; a test gives its own to decide which steps
// took their time.
class CheckpointPace {
public:
    using Clock = std::function<qint64()>;    // milliseconds, never going back

    static qint64 steady_ms() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    explicit CheckpointPace(Clock clock = &steady_ms) : clock_(std::move(clock)) {}

    bool due(qsizetype step) {
        const qint64 now = clock_();
        if (step % 10 != 0 && !(last_look_ && now - *last_look_ >= 50))
            return false;
        last_look_ = now;
        return true;
    }

private:
    Clock clock_;
    std::optional<qint64> last_look_;
};

} // namespace kolmo
