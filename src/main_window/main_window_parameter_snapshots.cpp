#include "main_window/xml_param_editor.h"

#include "app/error.h"
#include "main_window/parameter_edit_dialog.h"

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
    return capture_parameter_snapshots(elements);
}

bool XMLParamEditor::_record_parameter_change(const ParameterSnapshotSet& before, const QString& description) {
    QList<ParameterSnapshotChange> changes = changed_parameter_snapshots(before);
    if (changes.isEmpty())
        return false;
    // The XML already holds the after state: the step is recorded, not executed.
    auto command = std::make_shared<ParameterSnapshotCommand>(_workspace.get(), std::move(changes), description);
    if (!_workspace->undo_manager().record_executed_command(command))
        return false;
    statusBar()->showMessage(QStringLiteral("В историю добавлено: ") + description, 4000);
    return true;
}

void XMLParamEditor::_restore_parameter_snapshots(const ParameterSnapshotSet& snapshots) {
    restore_parameter_snapshots(snapshots, *_workspace);
}

void XMLParamEditor::_refresh_parameter_edit_dialogs() {
    if (!qApp)
        return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<ParameterEditDialog*>(widget);
        if (!dialog || dialog->main_window() != this || !widget->isVisible())
            continue;
        try {
            dialog->refresh_table();
        } catch (...) {
            // One dialog's stale table must not keep the others from refreshing.
        }
    }
}

void XMLParamEditor::_roll_back_parameter_change(const ParameterSnapshotSet& before, const std::exception& error) {
    try {
        _restore_parameter_snapshots(before);
    } catch (...) {
        // The change's own error is the one to report.
    }
    QMessageBox::critical(this, QStringLiteral("Ошибка"), exception_text(error));
    on_elem_selected();
}

} // namespace kolmo
