#include "main_window/xml_param_editor.h"
#include "dialogs/plain_message_box.h"

#include "library/console.h"
#include "library/save_guard.h"
#include "undo/confirmable_deletions.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <memory>

namespace kolmo {

bool XMLParamEditor::_validate_source_before_save(const SourceMeta& meta, const xml::ElementPtr& body,
                                                  bool show_dialog) {
    const bool confirmed = body && _history_delete_bodies_pending.contains(body->id());
    const auto reason = _save_guard_reason(meta, body, confirmed);
    if (!reason)
        return true;
    const QString message = _save_guard_message(meta, *reason);
    console_line(QStringLiteral("[Save safety] ") + message);
    if (show_dialog)
        plain_box::critical(this, SAVE_GUARD_TITLE, message);
    return false;
}

bool XMLParamEditor::_check_deletions_before_save(const xml::ElementPtr& filter_body) {
    const ConfirmableDeletions found = _deletions_on_undo_stack(_workspace->undo_manager(), _workspace->_xml_parent_by_id(), filter_body);
    if (found.records == 0)
        return true;
    const auto answer = plain_box::warning(this, DELETION_QUESTION_TITLE, _deletion_question_text(found.captions),
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    _history_delete_bodies_pending = found.bodies;
    return true;
}

void XMLParamEditor::_purge_delete_history_after_successful_save(
    const std::optional<QList<xml::ElementPtr>>& saved_bodies) {
    if (_history_delete_bodies_pending.isEmpty())
        return;
    if (saved_bodies) {
        bool covered = false;
        for (const xml::ElementPtr& body : *saved_bodies)
            covered = covered || (body && _history_delete_bodies_pending.contains(body->id()));
        if (!covered)
            return;
    }
    _workspace->clear_history(HISTORY_REASON_SAVED_DELETIONS, false);
    _history_delete_bodies_pending.clear();
}

bool XMLParamEditor::_resolve_unsaved_changes(const QString& question) {
    if (!_has_unsaved_library_changes())
        return true;
    const auto answer = plain_box::warning(this, QStringLiteral("Есть несохранённые изменения"), question,
                                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                             QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Discard)
        return true;
    // The save reports its own refusals and failures; whatever it left unsaved stops the caller.
    // Asked inside a change's turn, it saves now, not behind the waiting ones.
    _save_now();
    return !_has_unsaved_library_changes();
}

void XMLParamEditor::closeEvent(QCloseEvent* event) {
    // Its own turn came and its question was answered.
    if (_close_answered) {
        event->accept();
        return;
    }
    event->ignore();
    if (_close_waiting)
        return;
    _close_waiting = true;
    // Behind a running verb and the changes handed on before it, as the other commands are; with
    // nothing running, at once, in this very event.
    const auto in_this_event = std::make_shared<bool>(true);
    _workspace->after_verbs(this, [this, event, in_this_event] {
        // A close asked for again while its question is open is this one.
        const auto asked = qScopeGuard([this] { _close_waiting = false; });
        if (!_resolve_unsaved_changes(QStringLiteral(
                "В открытых библиотеках есть несохранённые изменения.\n\nСохранить их перед закрытием программы?")))
            return;
        if (*in_this_event) {
            event->accept();
            return;
        }
        const QScopedValueRollback answered(_close_answered, true);
        close();
    });
    *in_this_event = false;
}

} // namespace kolmo
