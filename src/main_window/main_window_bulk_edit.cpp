// "Правка" → "Массовое редактирование...": the bulk-edit dialog over the filtered elements, and
// the window's part in keeping its dialogs in step with the history.
#include "main_window/xml_param_editor.h"

#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/parameter_edit_dialog.h"

#include <QApplication>

namespace kolmo {

void XMLParamEditor::show_bulk_edit() {
    run_guarded(this, [this] {
        if (_workspace->filtered_elements().isEmpty()) {
            plain_box::warning(this, QStringLiteral("Внимание"), QStringLiteral("Сначала примените фильтр для выбора элементов"));
            return;
        }
        BulkEditDialog dialog(*this, _workspace->filtered_elements());
        dialog.exec();
    });
}

ParameterEditDialog* XMLParamEditor::_own_parameter_edit_dialog(QWidget* widget) const {
    auto* dialog = dynamic_cast<ParameterEditDialog*>(widget);
    if (!dialog || dialog->main_window() != static_cast<const EditorServices*>(this))
        return nullptr;
    return dialog;
}

void XMLParamEditor::_update_parameter_edit_dialog_history_buttons() {
    if (!qApp)
        return;
    // Hidden dialogs too: they show the right state when shown again.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        ParameterEditDialog* dialog = _own_parameter_edit_dialog(widget);
        if (!dialog)
            continue;
        try {
            dialog->update_history_buttons();
        } catch (...) {
            // One dialog's buttons must not keep the others from following the history.
        }
    }
}

} // namespace kolmo
