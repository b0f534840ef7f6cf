#include "main_window/xml_param_editor.h"
#include "dialogs/plain_message_box.h"

#include "app/error.h"
#include "dialogs/about_dialog.h"

#include <QMessageBox>

namespace kolmo {

void XMLParamEditor::_show_about_dialog() {
    // Building the box handles nothing itself; a failure leaves no box and is shown here.
    try {
        AboutDialog box(this, about_links());
        box.exec();
    } catch (const std::exception& e) {
        plain_box::critical(this, QStringLiteral("Ошибка"), exception_text(e));
    }
}

} // namespace kolmo
