#pragma once
#include <QObject>

namespace kolmo {

// An object's signals off for a block and on again on every exit, also when the block throws.
// Unlike QSignalBlocker it does not put back an earlier blocked state: afterwards they are on.
class SignalsOff {
public:
    explicit SignalsOff(QObject* o) : o_(o) { o_->blockSignals(true); }
    ~SignalsOff() { o_->blockSignals(false); }
    SignalsOff(const SignalsOff&) = delete;
    SignalsOff& operator=(const SignalsOff&) = delete;

private:
    QObject* o_;
};

} // namespace kolmo
