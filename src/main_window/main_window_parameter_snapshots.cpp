#include "main_window/xml_param_editor.h"
#include "dialogs/plain_message_box.h"

#include "app/error.h"
#include "main_window/parameter_edit_dialog.h"
#include "workspace/parameter_edit.h"

#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>
#include <QWidget>

#include <memory>

namespace kolmo {

xml::ElementPtr XMLParamEditor::_ensure_properties_node(const xml::ElementPtr& elem) {
    if (xml::ElementPtr props = elem->find(u"Properties"))
        return props;
    xml::ElementPtr props = elem->sub(QStringLiteral("Properties"));
    props->set(QStringLiteral("aType"), QStringLiteral("0"));
    return props;
}

ParameterSnapshotSet XMLParamEditor::_capture_parameter_snapshots(const QList<xml::ElementPtr>& elements) const {
    return _workspace->_capture_parameter_snapshots(elements);
}

bool XMLParamEditor::_record_parameter_change(const ParameterSnapshotSet& before, const QString& description) {
    return _workspace->_record_parameter_change(before, description);
}

void XMLParamEditor::_restore_parameter_snapshots(const ParameterSnapshotSet& snapshots) {
    _workspace->_restore_parameter_snapshots(snapshots);
}

void XMLParamEditor::_connect_parameter_edits() {
    connect(_workspace.get(), &LibraryWorkspace::parameter_step_recorded, this, [this](const QString& description) {
        statusBar()->showMessage(QStringLiteral("В историю добавлено: ") + description, 4000);
    });
    connect(_workspace.get(), &LibraryWorkspace::parameter_restore_failed, this, [this](const QString& message) {
        plain_box::critical(this, QStringLiteral("Ошибка"), message);
    });
}

std::optional<bool> XMLParamEditor::_commit_parameter_edit(ParameterEdit& edit) {
    try {
        return edit.commit();
    } catch (const std::exception& e) {
        // Every element is back as it was before the change; the panel shows them so.
        plain_box::critical(this, QStringLiteral("Ошибка"), exception_text(e));
        on_elem_selected();
        return std::nullopt;
    }
}

void XMLParamEditor::_abandon_parameter_edit(ParameterEdit& edit, const std::exception& error) {
    QString message = exception_text(error);
    try {
        edit.rollback();
    } catch (const std::exception& restore_error) {
        message += QLatin1Char('\n') + exception_text(restore_error);
    }
    plain_box::critical(this, QStringLiteral("Ошибка"), message);
    on_elem_selected();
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
