#include "main_window/xml_param_editor.h"
#include "main_window/element_tree_panel.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/plain_message_box.h"

#include "dialogs/change_history_dialog.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"

#include <QMessageBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeWidgetItem>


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
                                                const Command* command) {
    QTreeWidgetItem* restored = nullptr;
    // The workspace has rebuilt the rows after a step that changed structure, and after a jump.
    if (!command || command->changes_structure()) {
        // As over the step: the panels follow the restored selection once, below.
        QSignalBlocker quiet(_tree_panel->tree_elems());
        try {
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
    const QList<QTreeWidgetItem*> changed = changed_rows(*this, command);
    _tree_panel->_flash_history_items(changed.isEmpty() ? QList<QTreeWidgetItem*>{restored} : changed);
    statusBar()->showMessage(message, HISTORY_MESSAGE_MS);
}

bool XMLParamEditor::_jump_to_history_state(std::optional<int> entry_id) {
    const HistoryAnchor anchor = _tree_panel->_capture_history_selection();
    MoveToResult result;
    bool rebuilt = true;
    {
        const QSignalBlocker quiet(_tree_panel->tree_elems());
        rebuilt = run_guarded(this, [&] { result = _workspace->move_to(entry_id); });
    }
    // A jump refuses while held: the hold is taken after it, to its report, as a verb's.
    const LibraryWorkspace::VerbHold hold(*_workspace);
    if (!rebuilt) {
        // The rebuild after the steps failed; the manager's own outcome is lost with it.
        run_guarded(this, [&] { on_elem_selected(); });
        return false;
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
