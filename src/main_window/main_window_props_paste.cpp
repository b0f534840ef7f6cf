/*
 * Pastes the copied parameters into the current element or into the filtered ones. Both entry
 * points check the copy buffer, gather their elements and hand over to one shared routine, which
 * builds a plan, asks the user and applies the plan inside a single ParameterEdit. No element is
 * touched before the question is answered with Yes. An exception while applying abandons the whole
 * edit, and the panel and dialogs are refreshed only once the commit has given a result.
 */
#include "main_window/xml_param_editor.h"
#include "dialogs/plain_message_box.h"
#include "workspace/parameter_edit.h"

#include "app/error.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/property_rows.h"
#include "main_window/tree_rows.h"
#include "params/props_paste_apply.h"
#include "params/props_paste_texts.h"

#include <QMessageBox>

#include <exception>

namespace kolmo {

namespace {

const QString ATTENTION = QStringLiteral("Внимание");

} // namespace

QString XMLParamEditor::_property_group_name(const QString& full_name) {
    // The leading :: picks the free function; without it the name would resolve to this member,
    // which would call itself forever.
    return ::kolmo::_property_group_name(full_name);
}

PropsPastePlan XMLParamEditor::_build_props_paste_plan(const QList<xml::ElementPtr>& elements,
                                                       const PropsCopyBuffer& buf) const {
    return ::kolmo::_build_props_paste_plan(elements, buf);
}

void XMLParamEditor::_paste_props_to_current() {
    if (!props_copy_buffer() || props_copy_buffer()->is_empty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Буфер параметров пуст. Сначала скопируйте параметр или группу."));
        return;
    }
    const QList<QTreeWidgetItem*> selected = tree_elems()->selectedItems();
    if (selected.isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Сначала выберите элемент в дереве"));
        return;
    }
    // With several rows selected, only the first of the selection list receives the parameters.
    const QTreeWidgetItem* current = selected.first();
    const QString kind = tree_row_kind(current);
    if (kind == ROW_KIND_FOLDER || kind == ROW_KIND_FILE) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Нельзя добавлять параметры к папкам/файлам"));
        return;
    }
    const xml::ElementPtr elem = tree_row_element(current);
    if (!elem)
        return;
    _paste_props_to_elements({elem}, QStringLiteral("текущий элемент"));
}

void XMLParamEditor::_paste_props_to_filtered() {
    if (!props_copy_buffer() || props_copy_buffer()->is_empty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Буфер параметров пуст"));
        return;
    }
    // Null entries are dropped before the check, so a filter that yields nothing but nulls gives
    // the same warning as an empty one.
    QList<xml::ElementPtr> targets;
    for (const xml::ElementPtr& elem : _workspace->filtered_elements())
        if (elem)
            targets.append(elem);
    if (targets.isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Нет отфильтрованных элементов"));
        return;
    }
    _paste_props_to_elements(targets, QStringLiteral("все отфильтрованные элементы"));
}

bool XMLParamEditor::_paste_props_to_elements(const QList<xml::ElementPtr>& elements, const QString& target_label) {
    if (!props_copy_buffer() || props_copy_buffer()->is_empty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Буфер параметров пуст. Сначала скопируйте параметр или группу."));
        return false;
    }
    // A local copy, so the plan, the question and the undo description all speak of the same
    // contents, whatever becomes of the window's buffer while the question is open.
    const PropsCopyBuffer buf = *props_copy_buffer();
    const PropsPastePlan plan = _build_props_paste_plan(elements, buf);
    if (plan.targets.isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Среди выбранных объектов нет элементов."));
        return false;
    }
    if (plan.plan.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Вставка невозможна"),
                             QStringLiteral("Все вставляемые параметры конфликтуют с тегами других параметров. "
                                            "Изменения не выполнены."));
        return false;
    }
    if (plain_box::question(this, QStringLiteral("Вставка и замена параметров"),
                              _props_paste_question(buf, target_label, plan.stats), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return false;

    // Taken from the plan, not from the elements passed in: if 10 were passed and the plan holds
    // 3, the edit covers 3, and both its description and the final message count 3.
    QList<xml::ElementPtr> affected;
    affected.reserve(plan.plan.size());
    for (const PropsPasteTarget& target : plan.plan)
        affected.append(target.element);

    // Captured before a missing <Properties> is created, so the step covers the new node too.
    ParameterEdit edit(*_workspace, affected, _props_paste_description(buf, affected.size()));
    try {
        PropsPasteApplier applier;
        for (const PropsPasteTarget& target : plan.plan)
            applier.apply(*_ensure_properties_node(target.element), target.operations);
    } catch (const std::exception& e) {
        // Never half a change: every element goes back to what it was before it.
        _abandon_parameter_edit(edit, e);
        return false;
    }
    // An empty result ends here, with no refresh and no success box. A result holding false still
    // goes through both and is merely handed back to the caller.
    const std::optional<bool> recorded = _commit_parameter_edit(edit);
    if (!recorded)
        return false;
    // Called by hand: the paste leaves the tree selection as it was, so no selection change would
    // bring the panel up to date.
    on_elem_selected();
    _refresh_parameter_edit_dialogs();
    plain_box::information(this, QStringLiteral("Готово"), _props_paste_result(affected.size(), plan.stats));
    return *recorded;
}

} // namespace kolmo
