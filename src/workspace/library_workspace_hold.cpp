// A running verb's hold on the document: the changes that would take its targets away wait for
// its end, whatever event pass of its progress or boxes brought them, and then run one at a time.
#include "workspace/library_workspace.h"

#include <QScopeGuard>

namespace kolmo {

LibraryWorkspace::VerbHold::VerbHold(LibraryWorkspace& workspace) : workspace_(workspace) { ++workspace_.holds_; }

LibraryWorkspace::VerbHold::~VerbHold() { workspace_.let_go(); }

void LibraryWorkspace::let_go() {
    --holds_;
    post_waiting_change();
}

void LibraryWorkspace::after_verbs(QObject* context, std::function<void()> change) {
    // Behind what already waits, and never inside another change's questions and dialogs.
    if (document_held() || change_running_ || !waiting_.isEmpty()) {
        waiting_.append({context, std::move(change)});
        post_waiting_change();
        return;
    }
    run_change(change);
}

void LibraryWorkspace::post_waiting_change() {
    if (change_posted_ || change_running_ || document_held() || waiting_.isEmpty())
        return;
    change_posted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            change_posted_ = false;
            // A verb begun meanwhile hands them on at its own end.
            if (document_held() || change_running_ || waiting_.isEmpty())
                return;
            const WaitingChange next = waiting_.takeFirst();
            if (next.context)
                run_change(next.change);
            else
                post_waiting_change();
        },
        Qt::QueuedConnection);
}

void LibraryWorkspace::run_change(const std::function<void()>& change) {
    change_running_ = true;
    // The next waits until this one has returned, its boxes answered; a throw ends it as well.
    const auto done = qScopeGuard([this] {
        change_running_ = false;
        post_waiting_change();
    });
    change();
}

} // namespace kolmo
