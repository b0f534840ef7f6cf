// The grouped report's launcher on the filtered elements panel.
#include "main_window/xml_param_editor.h"

#include "dialogs/grouped_report/grouped_params_report_dialog.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/guarded_slot.h"
#include "params/value_queries.h"

namespace kolmo {

void XMLParamEditor::show_grouped_params_report() {
    run_guarded(this, [this] {
        const QString title = QStringLiteral("Внимание");
        // The loaded bodies are checked first, so that an empty workspace gets the advice to load
        // data and not the message about missing parameters.
        if (_workspace->bodies().isEmpty()) {
            plain_box::warning(this, title, QStringLiteral("Сначала загрузите данные"));
            return;
        }
        if (collect_all_params_with_tags(_workspace->params()).isEmpty()) {
            plain_box::warning(this, title, QStringLiteral("Не найдено параметров для группировки"));
            return;
        }
        // The dialog is a local run modally by exec, so it is gone before run_guarded returns.
        GroupedParamsReportDialog dialog(this, *this);
        dialog.exec();
    });
}

} // namespace kolmo
