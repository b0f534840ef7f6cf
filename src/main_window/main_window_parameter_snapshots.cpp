#include "main_window/xml_param_editor.h"
#include "dialogs/plain_message_box.h"

#include <QMessageBox>
#include <QStatusBar>

namespace kolmo {

void XMLParamEditor::_connect_parameter_edits() {
    connect(_workspace.get(), &LibraryWorkspace::parameter_step_recorded, this, [this](const QString& description) {
        statusBar()->showMessage(QStringLiteral("В историю добавлено: ") + description, 4000);
    });
    connect(_workspace.get(), &LibraryWorkspace::parameter_restore_failed, this, [this](const QString& message) {
        plain_box::critical(this, QStringLiteral("Ошибка"), message);
    });
}

} // namespace kolmo
