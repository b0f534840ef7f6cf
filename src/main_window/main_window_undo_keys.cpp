#include "main_window/xml_param_editor.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/plain_message_box.h"

#include "app/error.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QApplication>
#include <QKeySequence>
#include <QMessageBox>

#include <exception>
#include <optional>

namespace kolmo {

namespace {

// The two directions of one history step, so that undo and redo share one path.
struct StepDirection {
    bool redo;
    const char16_t* done_prefix;
    const char16_t* done_plain;
    const char16_t* refused_title;
};

const QString STEP_REFUSED_WITHOUT_REASON = QStringLiteral("Шаг истории не удалось применить");

constexpr StepDirection UNDO_STEP{false, u"Отменено: ", u"Действие отменено", u"Отмена не выполнена"};
constexpr StepDirection REDO_STEP{true, u"Повторено: ", u"Действие повторено", u"Повтор не выполнен"};

void step_history(XMLParamEditor& window, const StepDirection& direction) {
    const HistoryAnchor anchor = window.tree_panel()._capture_history_selection();
    const UndoManager& manager = window.workspace().undo_manager();
    const QList<CommandPtr>& stack = direction.redo ? manager.redo_stack() : manager.undo_stack();
    const CommandPtr command = stack.isEmpty() ? nullptr : stack.last();
    const QString description = command ? command->get_description() : QString();

    bool done = false;
    std::optional<QString> failure;
    {
        // The properties panel and the preview follow the selection once, after the step, not at
        // each of the selection changes its rebuild goes through (each resolves the model file).
        const QSignalBlocker quiet(window.tree_panel().tree_elems());
        run_guarded_or([&] { done = direction.redo ? window.workspace().redo() : window.workspace().undo(); },
                       [&](const std::exception& e) { failure = exception_text(e); });
    }
    if (failure) {
        run_guarded(&window, [&] { window.on_elem_selected(); });
        plain_box::warning(&window, QString::fromUtf16(direction.refused_title), *failure);
        return;
    }
    if (!done) {
        // A refused step always says why; one that keeps no reason gets the general one. With no
        // step at all there is nothing to say.
        if (command) {
            const QString reason = command->last_error();
            plain_box::warning(&window, QString::fromUtf16(direction.refused_title),
                                 reason.isEmpty() ? STEP_REFUSED_WITHOUT_REASON : reason);
        }
        return;
    }

    const QString message = description.isEmpty() ? QString::fromUtf16(direction.done_plain)
                                                   : QString::fromUtf16(direction.done_prefix) + description;
    run_guarded(&window, [&] { window._finish_history_navigation(anchor, message, command.get()); });
}

} // namespace

void XMLParamEditor::setup_undo_redo_shortcuts() {
    connect(_workspace.get(), &LibraryWorkspace::history_changed, this, [this] { _update_undo_redo_actions(); });
    connect(_menu_actions.undo_history_action, &QAction::triggered, this, [this] { undo_action(); });
    connect(_menu_actions.redo_history_action, &QAction::triggered, this, [this] { redo_action(); });
    connect(_menu_actions.show_history_action, &QAction::triggered, this, [this] { show_change_history(); });
    // The keys come through the event filter, so neither action may claim them as a shortcut.
    _menu_actions.undo_history_action->setShortcut(QKeySequence());
    _menu_actions.redo_history_action->setShortcuts(QList<QKeySequence>());
    _update_undo_redo_actions();
}

XMLParamEditor::HistoryKeyDirection XMLParamEditor::_history_shortcut_direction(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier) || (modifiers & Qt::MetaModifier))
        return HistoryKeyDirection::None;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (event.key() == Qt::Key_Z)
        return shift ? HistoryKeyDirection::Redo : HistoryKeyDirection::Undo;
    if (event.key() == Qt::Key_Y)
        return shift ? HistoryKeyDirection::None : HistoryKeyDirection::Redo;
    return HistoryKeyDirection::None;
}

bool XMLParamEditor::_history_shortcut_scope_active() const {
    if (!qApp)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return isActiveWindow();
    QWidget* window = focus->window();
    return window == this || _own_parameter_edit_dialog(window);
}

bool XMLParamEditor::eventFilter(QObject* watched, QEvent* event) {
    // Every event of the application passes here: only the type is looked at for all others.
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const HistoryKeyDirection direction = _history_shortcut_direction(*key);
    if (direction == HistoryKeyDirection::None || !_history_shortcut_scope_active())
        return QMainWindow::eventFilter(watched, event);

    key->accept();
    // An accepted override keeps any widget or action from taking the keys as a shortcut; the press
    // that follows is consumed here, so a text field's own undo never runs.
    if (type == QEvent::ShortcutOverride)
        return false;
    if (key->isAutoRepeat() || _history_shortcut_dispatching)
        return true;
    const QScopedValueRollback dispatching(_history_shortcut_dispatching, true);
    if (direction == HistoryKeyDirection::Undo)
        undo_action();
    else
        redo_action();
    return true;
}

void XMLParamEditor::_update_undo_redo_actions() {
    if (_menu_actions.undo_history_action) {
        const QList<CommandPtr>& stack = _workspace->undo_manager().undo_stack();
        const QString description = stack.isEmpty() ? QString() : stack.last()->get_description();
        _menu_actions.undo_history_action->setEnabled(_workspace->undo_manager().can_undo());
        _menu_actions.undo_history_action->setText(
            (description.isEmpty() ? QStringLiteral("Отменить") : QStringLiteral("Отменить: ") + description) +
            QStringLiteral("\tCtrl+Z"));
    }
    if (_menu_actions.redo_history_action) {
        const QList<CommandPtr>& stack = _workspace->undo_manager().redo_stack();
        const QString description = stack.isEmpty() ? QString() : stack.last()->get_description();
        _menu_actions.redo_history_action->setEnabled(_workspace->undo_manager().can_redo());
        _menu_actions.redo_history_action->setText(
            (description.isEmpty() ? QStringLiteral("Повторить") : QStringLiteral("Повторить: ") + description) +
            QStringLiteral("\tCtrl+Y / Ctrl+Shift+Z"));
    }
    if (_menu_actions.show_history_action)
        _menu_actions.show_history_action->setEnabled(!_workspace->undo_manager().journal().isEmpty() ||
                                               _workspace->undo_manager().can_undo() || _workspace->undo_manager().can_redo());
}

void XMLParamEditor::undo_action() {
    _workspace->after_verbs(this, [this] { step_history(*this, UNDO_STEP); });
}

void XMLParamEditor::redo_action() {
    _workspace->after_verbs(this, [this] { step_history(*this, REDO_STEP); });
}

} // namespace kolmo
