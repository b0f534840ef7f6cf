#pragma once
#include <QElapsedTimer>
#include <QtGlobal>

namespace kolmo {

// When a long loop on the GUI thread looks at its cancel button: before every tenth step, and
// before any step that follows 50 ms without a look, so a few slow steps cannot hold the answer
// to a click back.
class CheckpointPace {
public:
    bool due(qsizetype step) {
        if (step % 10 != 0 && !(since_.isValid() && since_.elapsed() >= 50))
            return false;
        since_.start();
        return true;
    }

private:
    QElapsedTimer since_;
};

} // namespace kolmo
