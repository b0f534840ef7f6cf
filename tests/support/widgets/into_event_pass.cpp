/*
 * Runs a change from inside the event loop once a condition holds, through a relay of queued
 * calls: each call tests the condition, then either queues the next or fires. The object and the
 * queued call share one State, so a call delivered after the object is gone still finds it and
 * reads stopped. Nothing runs until the caller's code processes events.
 */
#include "support/widgets/into_event_pass.h"

#include <QApplication>
#include <QProgressDialog>

namespace kolmo::test {

struct IntoEventPass::State {
    std::function<bool()> ready;
    std::function<void()> change;
    bool fired = false;
    bool stopped = false;
};

IntoEventPass::IntoEventPass(std::function<bool()> ready, std::function<void()> change)
    : state_(std::make_shared<State>(State{std::move(ready), std::move(change)})) {
    relay(state_);
}

IntoEventPass::~IntoEventPass() { state_->stopped = true; }

bool IntoEventPass::fired() const { return state_->fired; }

void IntoEventPass::relay(const std::shared_ptr<State>& state) {
    // Queued even for the first call: a direct one would recurse without end while ready is false.
    QMetaObject::invokeMethod(
        qApp,
        [state] {
            if (state->stopped || state->fired)
                return;
            if (!state->ready()) {
                relay(state);
                return;
            }
            // Set before the call, so fired() is already true for code that runs inside change.
            state->fired = true;
            state->change();
        },
        Qt::QueuedConnection);
}

IntoProgress::IntoProgress(const QString& label, std::function<void()> change)
    : IntoEventPass(
          [label] {
              // allWidgets lists hidden widgets too, so a dialog counts from the moment it bears
              // the label, shown or not.
              for (QWidget* w : QApplication::allWidgets())
                  if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->labelText().startsWith(label))
                      return true;
              return false;
          },
          std::move(change)) {}

} // namespace kolmo::test
