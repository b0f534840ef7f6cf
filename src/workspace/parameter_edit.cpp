#include "workspace/parameter_edit.h"

#include "app/error.h"
#include "workspace/library_workspace.h"

#include <QMetaObject>

namespace kolmo {

namespace {

const QString RESTORE_FAILED = QStringLiteral("Не удалось восстановить параметры: ");

// The changed elements' snapshots only: putting back an unchanged element would replace its nodes
// for nothing and leave views pointing at the old ones.
ParameterSnapshotSet captured_before(const QList<ParameterSnapshotChange>& changes) {
    ParameterSnapshotSet changed;
    for (const ParameterSnapshotChange& change : changes)
        changed.add_captured(change.element, change.before);
    return changed;
}

} // namespace

ParameterEdit::ParameterEdit(LibraryWorkspace& workspace, const QList<xml::ElementPtr>& elements, QString description)
    : workspace_(workspace), before_(workspace._capture_parameter_snapshots(elements)),
      description_(std::move(description)) {}

ParameterEdit::~ParameterEdit() {
    if (done_)
        return;
    QString failure;
    try {
        workspace_._restore_parameter_snapshots(captured_before(changed_parameter_snapshots(before_)));
        return;
    } catch (const std::exception& e) {
        failure = RESTORE_FAILED + exception_text(e);
    } catch (...) {
        failure = RESTORE_FAILED + QStringLiteral("неизвестная ошибка");
    }
    // Dropped with the workspace should it go first.
    LibraryWorkspace* const workspace = &workspace_;
    QMetaObject::invokeMethod(
        workspace, [workspace, failure] { emit workspace->parameter_restore_failed(failure); }, Qt::QueuedConnection);
}

void ParameterEdit::rollback() {
    done_ = true;
    try {
        workspace_._restore_parameter_snapshots(captured_before(changed_parameter_snapshots(before_)));
    } catch (const std::exception& e) {
        throw Error(RESTORE_FAILED + exception_text(e));
    }
}

bool ParameterEdit::commit() {
    done_ = true;
    QList<ParameterSnapshotChange> changes = changed_parameter_snapshots(before_);
    if (changes.isEmpty())
        return false;
    // Shares the list with the step; the set to restore is made only should it be needed.
    const QList<ParameterSnapshotChange> kept = changes;
    QList<xml::ElementPtr> touched;
    touched.reserve(changes.size());
    for (const ParameterSnapshotChange& change : changes)
        touched.append(change.element);
    bool recorded = false;
    try {
        UndoContext& context = workspace_;
        context._reindex_elements(touched);
        recorded = workspace_._record_parameter_changes(std::move(changes), description_);
    } catch (const std::exception& e) {
        const QString reason = exception_text(e);
        try {
            workspace_._restore_parameter_snapshots(captured_before(kept));
        } catch (const std::exception& restore_error) {
            throw Error(reason + QStringLiteral("\n") + RESTORE_FAILED + exception_text(restore_error));
        }
        throw;
    }
    // The change stands, a step of it or not: the views show it.
    emit workspace_.parameters_changed(touched);
    return recorded;
}

} // namespace kolmo
