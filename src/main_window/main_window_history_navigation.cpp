#include "main_window/xml_param_editor.h"
#include "main_window/element_tree_panel.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/plain_message_box.h"

#include "app/error.h"
#include "dialogs/change_history_dialog.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"

#include <QMessageBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeWidgetItem>

#include <exception>

namespace kolmo {

namespace {

constexpr int HISTORY_MESSAGE_MS = 7000;

QTreeWidgetItem* row_of_guid(const XMLParamEditor& window, const QString& guid) {
    return guid.isEmpty() ? nullptr : window.tree_panel().guid_to_itemwidget().value(guid);
}

// Rows of the elements a step changed, in the step's order; repeats are left to the flash.
QList<QTreeWidgetItem*> changed_rows(const XMLParamEditor& window, const Command* command) {
    QList<QTreeWidgetItem*> rows;
    if (!command)
        return rows;
    for (const xml::ElementPtr& element : command->touched_elements())
        if (QTreeWidgetItem* row = row_of_guid(window, element->get(QStringLiteral("Guid"))))
            rows.append(row);
    return rows;
}

} // namespace

void XMLParamEditor::_finish_history_navigation(const HistoryAnchor& anchor, const QString& message,
                                                bool rebuild_tree, const Command* command,
                                                const ParamIndexUpdate& update,
                                                const std::optional<ElementMove>& move) {
    QTreeWidgetItem* restored = nullptr;
    if (rebuild_tree) {
        // The properties panel and the preview follow the selection once, below, not at each of the
        // selection changes the rebuild and the restore go through (each resolves the model file).
        QSignalBlocker quiet(_tree_panel->tree_elems());
        try {
            _rebuild_tree_and_indexes_preserve_filter(true, update, move);
            restored = _tree_panel->_restore_history_selection(anchor);
        } catch (...) {
            quiet.unblock();
            on_elem_selected();
            throw;
        }
    } else {
        restored = _tree_panel->tree_elems()->currentItem();
    }
    on_elem_selected();
    _refresh_parameter_edit_dialogs();
    const QList<QTreeWidgetItem*> changed = changed_rows(*this, command);
    _tree_panel->_flash_history_items(changed.isEmpty() ? QList<QTreeWidgetItem*>{restored} : changed);
    statusBar()->showMessage(message, HISTORY_MESSAGE_MS);
}

bool XMLParamEditor::_jump_to_history_state(std::optional<int> entry_id) {
    const HistoryAnchor anchor = _tree_panel->_capture_history_selection();
    const qsizetype start = _workspace->undo_manager().undo_stack().size();
    MoveToResult result;
    try {
        result = _workspace->undo_manager().move_to(entry_id);
    } catch (const std::exception& e) {
        // The manager stopped where the error struck: the libraries may already have moved.
        result = {false, int(qAbs(_workspace->undo_manager().undo_stack().size() - start)), exception_text(e)};
    }
    if (result.steps != 0) {
        const QString text = result.success ? QStringLiteral("Выполнен переход по истории: ") +
                                                  QString::number(result.steps) + QStringLiteral(" шаг(а)")
                                            : result.message;
        run_guarded(this, [&] { _finish_history_navigation(anchor, text); });
    }
    if (!result.success)
        plain_box::warning(this, QStringLiteral("Переход не выполнен"), result.message);
    return result.success;
}

void XMLParamEditor::show_change_history() {
    ChangeHistoryDialog dialog(this);
    dialog.exec();
}

} // namespace kolmo
