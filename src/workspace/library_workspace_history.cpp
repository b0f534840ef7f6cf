// The workspace's history: every step it runs is followed by the rebuild or the signal that brings
// the indexes and the views along, so no caller has to remember one.
#include "workspace/library_workspace.h"

#include "app/error.h"
#include "app/progress_sink.h"

#include <exception>

namespace kolmo {

void LibraryWorkspace::follow_structural_step(const Command& command, bool undone) {
    if (command.changes_structure())
        rebuild(command.index_update(undone), command.element_move(undone));
}

bool LibraryWorkspace::execute_command(const CommandPtr& command) {
    if (!command || !undo_manager_.execute_command(command))
        return false;
    follow_structural_step(*command, false);
    return true;
}

bool LibraryWorkspace::delete_elements(QList<DeletionRecord> records, ProgressSink* progress) {
    if (document_held())
        return false;
    // Its progress lets events through between the removal and the rebuild.
    const VerbHold hold(*this);
    const qsizetype count = records.size();
    QList<xml::ElementPtr> held;
    held.reserve(records.size());
    for (const DeletionRecord& record : std::as_const(records))
        held.append(record.elem);
    // Those that left meanwhile (deleted already, their library closed) are not the history's to put back.
    if (const StandingTargets standing = standing_targets(held); standing.left > 0) {
        QSet<quint64> gone;
        for (const xml::ElementPtr& elem : standing.gone)
            gone.insert(elem->id());
        records.removeIf([&](const DeletionRecord& r) { return !r.elem || gone.contains(r.elem->id()); });
        // All gone already: no step to make, no index to follow.
        if (records.isEmpty())
            return false;
    }
    const auto command = std::make_shared<DeleteElementsCommand>(this, std::move(records));
    const bool executed = undo_manager_.execute_command(command);
    if (progress)
        progress->step(count, count, QStringLiteral("Обновление интерфейса…"));
    if (executed)
        follow_structural_step(*command, false);
    else
        rebuild(ParamIndexUpdate::rebuild());
    return executed;
}

bool LibraryWorkspace::record_executed_command(const CommandPtr& command) {
    if (!command)
        return false;
    // The change is in the documents whether or not the manager keeps the step; when the manager
    // fails, its caller decides what becomes of the change.
    const bool recorded = undo_manager_.record_executed_command(command);
    follow_structural_step(*command, false);
    return recorded;
}

bool LibraryWorkspace::undo() { return step_history(false); }

bool LibraryWorkspace::redo() { return step_history(true); }

bool LibraryWorkspace::step_history(bool forward) {
    if (document_held())
        return false;
    const VerbHold hold(*this);
    const QList<CommandPtr>& stack = forward ? undo_manager_.redo_stack() : undo_manager_.undo_stack();
    const CommandPtr command = stack.isEmpty() ? nullptr : stack.last();
    if (!(forward ? undo_manager_.redo() : undo_manager_.undo()))
        return false;
    // A manager takes no step from an empty stack.
    if (command->changes_structure())
        follow_structural_step(*command, !forward);
    else
        emit parameters_changed(command->touched_elements());
    return true;
}

MoveToResult LibraryWorkspace::move_to(std::optional<int> entry_id) {
    if (document_held())
        return {false, 0, DOCUMENT_HELD};
    const VerbHold hold(*this);
    const qsizetype start = undo_manager_.undo_stack().size();
    MoveToResult result;
    try {
        result = undo_manager_.move_to(entry_id);
    } catch (const std::exception& e) {
        // The manager stopped where the error struck: the documents may already have moved.
        result = {false, int(qAbs(undo_manager_.undo_stack().size() - start)), exception_text(e)};
    }
    if (result.steps != 0)
        rebuild(ParamIndexUpdate::rebuild());
    return result;
}

void LibraryWorkspace::clear_history(const QString& reason, bool reset_journal) {
    undo_manager_.clear(reason, reset_journal);
}

} // namespace kolmo
