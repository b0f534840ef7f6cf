// The window's side of computed parameters: opening the one dialog over the filtered elements,
// checking a hand-over, writing the results, and showing a tested element.
#include "main_window/xml_param_editor.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"

#include "app/constants.h"
#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "dialogs/paced_progress_dialog_sink.h"
#include "dialogs/plain_message_box.h"
#include "main_window/main_elements_tree_widget.h"
#include "workspace/computed_parameter_application.h"

#include <QApplication>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTreeWidget>

namespace kolmo {

void XMLParamEditor::create_computed_parameter() {
    if (workspace().filtered_elements().isEmpty()) {
        plain_box::warning(this, QStringLiteral("Внимание"), QStringLiteral("Сначала примените фильтр для выбора элементов"));
        return;
    }
    if (_computed_parameter_dialog) {
        _computed_parameter_dialog->showNormal();
        _computed_parameter_dialog->raise();
        _computed_parameter_dialog->activateWindow();
        return;
    }
    auto* dialog = new ComputedParameterDialog(*this, workspace().filtered_elements());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    _computed_parameter_dialog = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

std::optional<ComputedApplyOutcome> XMLParamEditor::apply_computed_parameter_from_dialog(
    const ComputedParameterInfo& info, QWidget* ui_parent) {
    return _apply_computed_parameter_from_dialog(info, ui_parent);
}

ComputedApplyOutcome XMLParamEditor::_apply_computed_parameter_from_dialog(const ComputedParameterInfo& info,
                                                                          QWidget* ui_parent) {
    QWidget* parent = ui_parent ? ui_parent : QApplication::activeModalWidget();
    if (!parent)
        parent = this;
    if (!info.apply_to_caption && info.name.isEmpty()) {
        plain_box::warning(parent, QStringLiteral("Ошибка"), QStringLiteral("Введите название параметра"));
        return {};
    }
    if (info.formula.isEmpty()) {
        plain_box::warning(parent, QStringLiteral("Ошибка"), QStringLiteral("Введите формулу"));
        return {};
    }
    QStringList warnings;
    if (!info.apply_to_caption) {
        if (info.group.isEmpty() || info.group == NO_GROUP_TITLE)
            warnings.append(QStringLiteral("Группа не указана, будет использована '") + NO_GROUP_TITLE + u'\'');
        if (info.tag.isEmpty())
            warnings.append(QStringLiteral("Тег не указан, параметр будет без тега"));
    }
    if (!warnings.isEmpty()) {
        const QString text = QStringLiteral("Предупреждения:\n• ") + warnings.join(QStringLiteral("\n• ")) +
                             QStringLiteral("\n\nПродолжить?");
        if (plain_box::question(parent, QStringLiteral("Предупреждения"), text, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes) == QMessageBox::No)
            return {};
    }
    return _apply_computed_parameter(info, parent);
}

ComputedApplyOutcome XMLParamEditor::_apply_computed_parameter(const ComputedParameterInfo& info, QWidget* ui_parent) {
    QWidget* parent = ui_parent ? ui_parent : this;
    LibraryWorkspace& ws = workspace();
    const QList<xml::ElementPtr> entries = info.target_elements.value_or(ws.filtered_elements());
    QList<xml::ElementPtr> targets = ws.standing_targets(entries, HeldBy::Guid).standing;
    if (targets.isEmpty()) {
        plain_box::warning(parent, QStringLiteral("Нет элементов"),
                           QStringLiteral("В выбранной части рабочего набора не осталось доступных элементов."));
        return {};
    }
    const std::optional<QList<FilterCondition>> current_filter = ws.last_filter_conditions();
    QStringList prev_order_guids;
    for (const auto& element : ws.filtered_elements())
        if (element)
            prev_order_guids.append(element->get(u"Guid"));

    ComputedParameterApplication application(info, std::move(targets));
    bool replace_on_tag_conflict = false;
    if (const QList<xml::ElementPtr> conflicts = application.tag_conflict_elements(); !conflicts.isEmpty()) {
        const auto answer = plain_box::question(
            parent, QStringLiteral("Конфликт тега"),
            computed_tag_conflict_question(info.tag, application.target_name(), conflicts),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
        if (answer == QMessageBox::Cancel)
            return {};
        replace_on_tag_conflict = answer == QMessageBox::Yes;
    }

    // To its report, the filter set before it: the changes handed on meanwhile wait for the box's answer.
    const LibraryWorkspace::VerbHold hold(ws);
    const int n = int(application.targets().size());
    QProgressDialog progress(QStringLiteral("Применение вычисляемого параметра..."), QStringLiteral("Отмена"), 0, n, parent);
    progress.setWindowTitle(QStringLiteral("В процессе"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    ComputedApplyReport report;
    {
        const auto close_progress = qScopeGuard([&progress] { progress.reset(); });
        PacedProgressDialogSink sink(progress);
        report = application.run(ws, replace_on_tag_conflict, &sink);
        progress.setValue(n);
    }

    ActiveFilter filter = ws.filter();
    if (!prev_order_guids.isEmpty()) {
        QList<xml::ElementPtr> kept;
        kept.reserve(prev_order_guids.size());
        for (const QString& guid : prev_order_guids)
            if (const xml::ElementPtr element = ws.guid_to_element().value(guid))
                kept.append(element);
        filter.elements = std::move(kept);
    }
    if (current_filter)
        filter.conditions = current_filter;
    ws.set_filter(std::move(filter));
    if (!report.failure.isEmpty())
        plain_box::critical(parent, QStringLiteral("Ошибка"), report.failure);
    plain_box::information(parent, QStringLiteral("Результат"), computed_apply_report_text(report));
    return {true, report.reached};
}

void XMLParamEditor::focus_computed_test_element(const QString& guid) {
    _focus_computed_test_element(guid);
}

void XMLParamEditor::_focus_computed_test_element(const QString& guid) {
    if (guid.isEmpty())
        return;
    QTreeWidget* filtered = filtered_group().filtered_tree;
    for (int i = 0; i < filtered->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = filtered->topLevelItem(i);
        if (row->text(1) != guid)
            continue;
        filtered->clearSelection();
        row->setSelected(true);
        filtered->setCurrentItem(row);
        filtered->scrollToItem(row, QAbstractItemView::PositionAtCenter);
        break;
    }
    if (QTreeWidgetItem* item = _tree_panel->guid_to_itemwidget().value(guid)) {
        _tree_panel->tree_elems()->clearSelection();
        _tree_panel->_expand_item_and_parents(item);
        item->setSelected(true);
        _tree_panel->tree_elems()->setCurrentItem(item);
        _tree_panel->tree_elems()->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    }
    showNormal();
    raise();
    activateWindow();
    statusBar()->showMessage(QStringLiteral("Проблемный элемент выделен в дереве и списке отфильтрованных"), 5000);
}

} // namespace kolmo
