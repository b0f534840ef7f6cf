// A running verb's hold on the document: the changes that would take its targets away wait for
// its end, whatever event pass of its progress or boxes brought them.
#include "workspace/library_workspace.h"

namespace kolmo {

LibraryWorkspace::VerbHold::VerbHold(LibraryWorkspace& workspace) : workspace_(workspace) { ++workspace_.holds_; }

LibraryWorkspace::VerbHold::~VerbHold() { workspace_.let_go(); }

void LibraryWorkspace::let_go() {
    if (--holds_ == 0 && !waiting_.isEmpty())
        QMetaObject::invokeMethod(this, [this] { run_waiting_change(); }, Qt::QueuedConnection);
}

void LibraryWorkspace::after_verbs(QObject* context, std::function<void()> change) {
    if (!document_held()) {
        change();
        return;
    }
    waiting_.append({context, std::move(change)});
}

void LibraryWorkspace::run_waiting_change() {
    // A verb begun meanwhile hands them on at its own end.
    if (document_held() || waiting_.isEmpty())
        return;
    const WaitingChange next = waiting_.takeFirst();
    if (!waiting_.isEmpty())
        QMetaObject::invokeMethod(this, [this] { run_waiting_change(); }, Qt::QueuedConnection);
    if (next.context)
        next.change();
}

} // namespace kolmo
