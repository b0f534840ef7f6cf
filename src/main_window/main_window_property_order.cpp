// "Правка" → "Порядок параметров...": the property order dialog over the filtered elements, opened
// with the arrangement of the last apply.
#include "main_window/xml_param_editor.h"

#include "dialogs/plain_message_box.h"
#include "dialogs/property_order/property_order_dialog.h"
#include "dialogs/guarded_slot.h"

namespace kolmo {

void XMLParamEditor::show_property_order() {
    run_guarded(this, [this] {
        if (_workspace->filtered_elements().isEmpty()) {
            plain_box::warning(this, QStringLiteral("Внимание"), QStringLiteral("Сначала примените фильтр для выбора элементов"));
            return;
        }
        PropertyOrderDialog dialog(this, this, _workspace->filtered_elements(), _property_order_template);
        dialog.exec();
    });
}

void XMLParamEditor::set_property_order_template(const PropertyOrderTemplate& order_template) {
    _property_order_template = order_template;
}

} // namespace kolmo
