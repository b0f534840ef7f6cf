// Adding, editing and deleting a property, and the commit every edit of the panel ends with.
#include "main_window/properties_panel.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/editor_services.h"
#include "workspace/parameter_edit.h"

#include "dialogs/edit_property_dialog.h"
#include "main_window/property_rows.h"
#include "dialogs/tree_rows.h"
#include "planning/assignment_plan.h"
#include "params/property_display.h"
#include "app/error.h"
#include "workspace/computed_parameter_application.h"
#include "workspace/library_workspace.h"

#include <QMessageBox>
#include <QTreeWidget>

#include <exception>

namespace kolmo {

namespace {

const QString ATTENTION = QStringLiteral("Внимание");

// The dialog's answer, or nothing when it was not accepted.
std::optional<PropertyEditData> ask_property(QWidget* parent, const QSet<QString>& groups,
                                             const xml::ElementPtr& current) {
    EditPropertyDialog dialog(parent, QStringList(groups.cbegin(), groups.cend()), current);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.getData();
}

bool confirmed(QWidget* parent, const QString& title, const QString& text) {
    return plain_box::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace

void PropertiesPanel::add_property() {
    const QList<QTreeWidgetItem*> selected = _element_tree->selectedItems();
    if (selected.isEmpty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Сначала выберите элемент"));
        return;
    }
    const QString kind = tree_row_kind(selected.first());
    if (kind == ROW_KIND_FOLDER) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Нельзя добавлять параметры к папкам"));
        return;
    }
    if (kind == ROW_KIND_FILE) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Нельзя добавлять параметры к файлам"));
        return;
    }
    // Read before the dialog: a change from outside while it is open may take the row away.
    const xml::ElementPtr elem = _row_element(selected.first());
    const std::optional<PropertyEditData> data = ask_property(_box_parent(), collect_groups(), nullptr);
    if (!data)
        return;
    if (data->name.isEmpty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Параметр обязателен"));
        return;
    }
    if (!elem) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Выбранный узел не является элементом"));
        return;
    }
    if (elem->tag() != u"Item") {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Параметры можно добавлять только к элементам <Item>"));
        return;
    }
    // No longer the selected element (deleted, its library closed meanwhile): the parameter would
    // go where nothing shows it.
    if (_first_selected_element(_element_tree) != elem) {
        _services.refresh_properties();
        return;
    }

    const QString full_name = _compose_property_full_name(data->group, data->name);
    ParameterEdit edit(_workspace, {elem}, QStringLiteral("Добавление параметра: ") + full_name);
    // A detached node stands in for a missing <Properties>, so a refusal or a No adds none.
    const xml::ElementPtr existing = elem->find(u"Properties");
    const xml::ElementPtr planning_node = existing ? existing : xml::Element::create(QStringLiteral("Properties"));
    const auto plan = _plan_property_assignment(planning_node, full_name, data->value, data->tag);
    if (!plan) {
        plain_box::warning(_box_parent(), QStringLiteral("Параметр не добавлен"), plan.error());
        return;
    }
    if (plan->survivor &&
        !confirmed(_box_parent(), QStringLiteral("Тег уже существует"),
                   QStringLiteral("Тег «") + data->tag + QStringLiteral("» уже используется параметром «") +
                       plan->survivor->get(u"Name") +
                       QStringLiteral("».\n\nСуществующая запись будет перенесена под новое имя, заполненное "
                                      "значение сохранится, совместимые дубли будут удалены. Продолжить?")))
        return;
    _apply_property_assignment_plan(existing ? existing : _ensure_properties_node(elem), *plan);
    _commit_refilling(edit);
}

void PropertiesPanel::edit_property() {
    const QList<QTreeWidgetItem*> rows = _tree_props->selectedItems();
    if (rows.isEmpty())
        return;
    const xml::ElementPtr prop = _row_element(rows.first());
    if (!prop)
        return;
    const std::optional<PropertyEditData> data = ask_property(_box_parent(), collect_groups(), prop);
    if (!data)
        return;
    if (data->name.isEmpty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Параметр обязателен"));
        return;
    }
    const QList<QTreeWidgetItem*> selected = _element_tree->selectedItems();
    if (selected.isEmpty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Сначала выберите элемент"));
        return;
    }
    const xml::ElementPtr elem = _row_element(selected.first());
    if (!elem) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Выбранный узел не является элементом"));
        return;
    }

    const QString full_name = _compose_property_full_name(data->group, data->name);
    ParameterEdit edit(_workspace, {elem}, QStringLiteral("Редактирование параметра: ") + full_name);
    // Planned against a stand-in when the element has no <Properties>: the plan then refuses, as
    // the edited property is no child of it, and nothing is added.
    const xml::ElementPtr existing = elem->find(u"Properties");
    const xml::ElementPtr planning_node = existing ? existing : xml::Element::create(QStringLiteral("Properties"));
    const auto plan = _plan_property_assignment(planning_node, full_name, data->value, data->tag, prop, true);
    if (!plan) {
        plain_box::warning(_box_parent(), QStringLiteral("Параметр не изменён"), plan.error());
        return;
    }
    if (!plan->removals.isEmpty() &&
        !confirmed(_box_parent(), QStringLiteral("Объединить одинаковый тег"),
                   QStringLiteral("Тег «") + data->tag + QStringLiteral("» уже используется параметром «") +
                       (plan->survivor ? plan->survivor->get(u"Name") : QString()) +
                       QStringLiteral("».\n\nЗаполненное значение будет перенесено в целевую запись, а повторный "
                                      "параметр удалён. Продолжить?")))
        return;
    _apply_property_assignment_plan(existing ? existing : _ensure_properties_node(elem), *plan);
    _commit_refilling(edit);
}

void PropertiesPanel::delete_property() {
    const QList<QTreeWidgetItem*> rows = _tree_props->selectedItems();
    if (rows.isEmpty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Сначала выберите свойство"));
        return;
    }
    // Read before the question: a change from outside while it is open may refill both trees.
    const xml::ElementPtr elem = _first_selected_element(_element_tree);
    QList<xml::ElementPtr> to_remove;
    for (const QTreeWidgetItem* row : rows)
        if (xml::ElementPtr prop = _row_element(row))
            to_remove.append(prop);
    if (plain_box::question(_box_parent(), QStringLiteral("Удалить?"), QStringLiteral("Удалить выбранное?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (elem && _first_selected_element(_element_tree) == elem) {
        ParameterEdit edit(_workspace, {elem},
                           QStringLiteral("Удаление параметров (") + QString::number(to_remove.size()) + QLatin1Char(')'));
        // Only the very node the row shows is removed, and only from the first <Properties>.
        if (const xml::ElementPtr props_node = elem->find(u"Properties"))
            for (const xml::ElementPtr& prop : to_remove)
                if (prop->parent() == props_node)
                    props_node->remove(prop.get());
        _commit_refilling(edit);
    } else {
        _services.refresh_properties();
    }
}

std::optional<bool> PropertiesPanel::_commit_refilling(ParameterEdit& edit) {
    const std::optional<bool> recorded = _commit_parameter_edit(edit);
    if (recorded)
        _services.refresh_properties();
    return recorded;
}

std::optional<bool> PropertiesPanel::_commit_parameter_edit(ParameterEdit& edit) {
    // To its failure's box: the changes handed on meanwhile wait for its answer.
    const LibraryWorkspace::VerbHold hold(_workspace);
    try {
        return edit.commit();
    } catch (const std::exception& e) {
        // Every element is back as it was before the change; the panel shows them so.
        _services.report_error(QStringLiteral("Ошибка"), exception_text(e));
        _services.refresh_properties();
        return std::nullopt;
    }
}

void PropertiesPanel::_abandon_parameter_edit(ParameterEdit& edit, const std::exception& error) {
    const LibraryWorkspace::VerbHold hold(_workspace);
    QString message = exception_text(error);
    try {
        edit.rollback();
    } catch (const std::exception& restore_error) {
        message += QLatin1Char('\n') + exception_text(restore_error);
    }
    _services.report_error(QStringLiteral("Ошибка"), message);
    _services.refresh_properties();
}

} // namespace kolmo
