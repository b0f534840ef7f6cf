// "Правка" → "Массовое редактирование...": the bulk-edit dialog over the filtered elements, and
// which of the top-level dialogs are this window's own.
#include "main_window/xml_param_editor.h"

#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/parameter_edit_dialog.h"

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

} // namespace kolmo
