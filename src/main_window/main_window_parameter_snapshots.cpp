#include "main_window/xml_param_editor.h"
#include "dialogs/plain_message_box.h"

#include "dialogs/parameter_edit_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>
#include <QWidget>

namespace kolmo {

void XMLParamEditor::_connect_parameter_edits() {
    connect(_workspace.get(), &LibraryWorkspace::parameter_step_recorded, this, [this](const QString& description) {
        statusBar()->showMessage(QStringLiteral("В историю добавлено: ") + description, 4000);
    });
    connect(_workspace.get(), &LibraryWorkspace::parameter_restore_failed, this, [this](const QString& message) {
        plain_box::critical(this, QStringLiteral("Ошибка"), message);
    });
}

void XMLParamEditor::_refresh_parameter_edit_dialogs() {
    if (!qApp)
        return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        ParameterEditDialog* dialog = _own_parameter_edit_dialog(widget);
        if (!dialog || !widget->isVisible())
            continue;
        try {
            dialog->refresh_table();
        } catch (...) {
            // One dialog's stale table must not keep the others from refreshing.
        }
    }
}

} // namespace kolmo
