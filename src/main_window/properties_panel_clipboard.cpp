// The parameter clipboard and the tag type set-up, both reached from the panel's context menu.
#include "main_window/properties_panel.h"
#include "dialogs/plain_message_box.h"
#include "workspace/parameter_edit.h"

#include "app/constants.h"
#include "app/error.h"
#include "app/text.h"
#include "dialogs/editor_services.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "main_window/property_rows.h"
#include "dialogs/tree_rows.h"
#include "params/props_paste_apply.h"
#include "params/props_paste_plan.h"
#include "params/props_paste_texts.h"
#include "params/tag_grammar.h"
#include "workspace/computed_parameter_application.h"
#include "workspace/library_workspace.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>

#include <exception>

namespace kolmo {

namespace {

const QString ATTENTION = QStringLiteral("Внимание");

// A property's tag and value read at one moment. _configure_property_tag_type takes two such
// readings, one to fill its dialog and one after the dialog has closed.
struct TagAndValue {
    QString tag;
    QString value;
};

// Both texts are stripped, so a stored value that differs from the dialog's answer just by its
// outer blanks does not count as a change.
TagAndValue current_tag_and_value(const xml::Element& prop) {
    return {strip(prop.get(u"Tag")), strip(prop.get(u"Value"))};
}

// Another property of the element's first <Properties> that already holds the key.
xml::ElementPtr other_holder_of_key(const xml::Element& elem, const xml::Element& prop, const QString& key) {
    const xml::ElementPtr props_node = elem.find(u"Properties");
    // Without <Properties> there is nothing to collide with, so the key is free.
    if (!props_node)
        return nullptr;
    // The property being set up is skipped by identity, not by name. Keys are compared instead of
    // whole tags, so two tags with different text still collide when they yield the same key. The
    // key must not be empty, or it would match properties whose tags yield none.
    for (const xml::ElementPtr& other : props_node->children())
        if (other.get() != &prop && other->tag() == u"Property" && _property_tag_key(other->get(u"Tag")) == key)
            return other;
    return nullptr;
}

} // namespace

void PropertiesPanel::_on_props_context_menu(const QPoint& pos) {
    // Built from the selection, not from the row under the cursor.
    // The property itself is kept, not its row: the row may not outlive the menu.
    xml::ElementPtr param_prop;
    QString group_name;
    // The first selected row decides. A row with an element is a property; one without gives its
    // text as the group name. So the menu offers copying a parameter or copying a group, not both.
    if (const QList<QTreeWidgetItem*> rows = _tree_props->selectedItems(); !rows.isEmpty()) {
        param_prop = _row_element(rows.first());
        if (!param_prop)
            group_name = rows.first()->text(0);
    }

    QMenu menu(this);
    // An action that is not offered stays null. The dispatch below runs after the null check on
    // the chosen action, so a null one cannot match there.
    QAction* tag_type_action = nullptr;
    QAction* copy_param_action = nullptr;
    QAction* copy_group_action = nullptr;
    if (param_prop) {
        tag_type_action = menu.addAction(QStringLiteral("Настроить тип тега…"));
        menu.addSeparator();
        copy_param_action = menu.addAction(QStringLiteral("Скопировать параметр"));
    }
    if (!group_name.isEmpty())
        copy_group_action = menu.addAction(QStringLiteral("Скопировать группу параметров"));
    if (copy_param_action || copy_group_action)
        menu.addSeparator();
    QAction* paste_action = menu.addAction(
        props_copy_buffer() ? QStringLiteral("Вставить параметры (") + props_copy_buffer()->label.value_or(QString()) +
                                 QLatin1Char(')')
                           : QStringLiteral("Вставить параметры"));
    // Enabled as soon as a buffer exists, even one with nothing in it; that case is answered by
    // the warning in _paste_props_to_current.
    paste_action->setEnabled(props_copy_buffer().has_value());

    // The position is in viewport coordinates, so it is mapped through the viewport and not
    // through the tree, whose header would shift the menu.
    QAction* chosen = _exec_context_menu(menu, _tree_props->viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    if (chosen == tag_type_action)
        _configure_property_tag_type(param_prop);
    else if (chosen == copy_param_action)
        _copy_property(param_prop);
    else if (chosen == copy_group_action)
        _copy_property_group(group_name);
    else if (chosen == paste_action)
        _paste_props_to_current();
}

// Checks the buffer and the selection, then hands one element to _paste_props_to_elements, which
// plans, asks and writes.
void PropertiesPanel::_paste_props_to_current() {
    if (!props_copy_buffer() || props_copy_buffer()->is_empty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Буфер параметров пуст. Сначала скопируйте параметр или группу."));
        return;
    }
    const QList<QTreeWidgetItem*> selected = _element_tree->selectedItems();
    if (selected.isEmpty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Сначала выберите элемент в дереве"));
        return;
    }
    const QTreeWidgetItem* current = selected.first();
    const QString kind = tree_row_kind(current);
    // Folder and library rows are built with an XML element of their own, so a test for a null
    // element would not refuse them. The kind has to be checked first.
    if (kind == ROW_KIND_FOLDER || kind == ROW_KIND_FILE) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Нельзя добавлять параметры к папкам/файлам"));
        return;
    }
    const xml::ElementPtr elem = tree_row_element(current);
    if (!elem)
        return;
    _paste_props_to_elements({elem}, QStringLiteral("текущий элемент"));
}

void PropertiesPanel::_paste_props_to_filtered() {
    if (!props_copy_buffer() || props_copy_buffer()->is_empty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Буфер параметров пуст"));
        return;
    }
    QList<xml::ElementPtr> targets;
    // Null entries are dropped here, so the emptiness check below counts real elements.
    for (const xml::ElementPtr& elem : _workspace.filtered_elements())
        if (elem)
            targets.append(elem);
    if (targets.isEmpty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Нет отфильтрованных элементов"));
        return;
    }
    _paste_props_to_elements(targets, QStringLiteral("все отфильтрованные элементы"));
}

// Returns false when the paste is refused, declined or fails, otherwise what the commit returned.
// The plan is made before the question, so the box can show its statistics; what left the
// libraries while the box was open is sorted out afterwards.
bool PropertiesPanel::_paste_props_to_elements(const QList<xml::ElementPtr>& elements, const QString& target_label) {
    if (!props_copy_buffer() || props_copy_buffer()->is_empty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Буфер параметров пуст. Сначала скопируйте параметр или группу."));
        return false;
    }
    // A copy, because the question below runs an event loop in which the shared buffer may change.
    // The plan, the question and the step's description then speak of the same contents.
    const PropsCopyBuffer buf = *props_copy_buffer();
    const PropsPastePlan plan = ::kolmo::_build_props_paste_plan(elements, buf);
    if (plan.targets.isEmpty()) {
        plain_box::warning(_box_parent(), ATTENTION, QStringLiteral("Среди выбранных объектов нет элементов."));
        return false;
    }
    // Here there were targets, but no operation was left for them, which is a different message
    // from having no targets.
    if (plan.plan.isEmpty()) {
        plain_box::warning(_box_parent(), QStringLiteral("Вставка невозможна"),
                             QStringLiteral("Все вставляемые параметры конфликтуют с тегами других параметров. "
                                            "Изменения не выполнены."));
        return false;
    }
    if (plain_box::question(_box_parent(), QStringLiteral("Вставка и замена параметров"),
                              _props_paste_question(buf, target_label, plan.stats), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return false;

    // From its door to its report: the changes handed on meanwhile wait for the box's answer.
    const LibraryWorkspace::VerbHold hold(_workspace);
    // Taken from the plan, not from the elements passed in: just those with something to write
    // need to be checked.
    QList<xml::ElementPtr> held;
    held.reserve(plan.plan.size());
    for (const PropsPasteTarget& target : plan.plan)
        held.append(target.element);
    // The question let the events through: an element that left the libraries meanwhile is not written.
    StandingTargets standing = _workspace.standing_targets(held);
    QSet<quint64> gone;
    for (const xml::ElementPtr& element : std::as_const(standing.gone))
        gone.insert(element->id());
    // Moves out one member; the count of those that left is still read from the same struct for
    // the result line.
    const QList<xml::ElementPtr> affected = std::move(standing.standing);

    // Captured before a missing <Properties> is created, so the step covers the new node too.
    ParameterEdit edit(_workspace, affected, _props_paste_description(buf, affected.size()));
    // The result tells what went in, not what was planned for elements that left since.
    PropsPasteStats written;
    // Conflicts were settled while planning and the applier does not report them, so this number
    // comes from the plan; the record counts are added up in the loop.
    written.tag_conflicts = plan.stats.tag_conflicts;
    qsizetype written_elements = 0;
    try {
        PropsPasteApplier applier;
        for (const PropsPasteTarget& target : plan.plan) {
            // The plan still lists the elements that left. Skipping them keeps the writes within
            // the elements the edit has captured: with 5 planned and 2 gone, the step covers 3 and
            // 3 are written.
            if (gone.contains(target.element->id()))
                continue;
            const PropsPasteWritten put = applier.apply(*_ensure_properties_node(target.element), target.operations);
            written.inserted_records += put.inserted;
            written.replaced_records += put.replaced;
            ++written_elements;
        }
    } catch (const std::exception& e) {
        // Never half a change: every element goes back to what it was before it.
        _abandon_parameter_edit(edit, e);
        return false;
    }
    // Outside the try on purpose: a failing commit is reported by _commit_parameter_edit. Nothing
    // returned means the error was already shown, so no result box follows. A false is not a
    // failure and still gets its result.
    const std::optional<bool> recorded = _commit_refilling(edit);
    if (!recorded)
        return false;
    QString result = _props_paste_result(written_elements, written);
    result += skipped_line(LEFT_DOCUMENT_LINE, standing.left);
    plain_box::information(_box_parent(), QStringLiteral("Готово"), result);
    return *recorded;
}

// Asks for a new tag and value, then checks for a key clash before the edit is opened, so a
// refusal leaves nothing to roll back.
void PropertiesPanel::_configure_property_tag_type(const xml::ElementPtr& prop) {
    if (!prop)
        return;
    const TagAndValue shown = current_tag_and_value(*prop);
    QString new_tag;
    QString new_value;
    {
        KolmoTagDefinitionDialog dialog(_box_parent(), shown.tag, {shown.value, true});
        if (dialog.exec() != QDialog::Accepted)
            return;
        new_tag = dialog.get_tag();
        new_value = dialog.get_value();
    }
    // Read again, because the property may have changed while the dialog was open. The answer is
    // compared with what is stored now, so no step is made when it already matches.
    const TagAndValue current = current_tag_and_value(*prop);
    if (new_tag == current.tag && new_value == current.value)
        return;
    const xml::ElementPtr elem = _first_selected_element(_element_tree);
    if (!elem)
        return;

    // A tag that yields no key cannot clash, so it skips the search.
    if (const QString key = _property_tag_key(new_tag); !key.isEmpty()) {
        if (const xml::ElementPtr holder = other_holder_of_key(*elem, *prop, key)) {
            plain_box::warning(_box_parent(), QStringLiteral("Тег уже используется"),
                                 QStringLiteral("Смысловой тег «") + key + QStringLiteral("» уже назначен параметру «") +
                                     holder->get(u"Name") + QStringLiteral("» этого элемента."));
            return;
        }
    }

    ParameterEdit edit(_workspace, {elem}, QStringLiteral("Настройка типа тега: ") + prop->get(u"Name"));
    try {
        prop->set(QStringLiteral("Tag"), new_tag);
        prop->set(QStringLiteral("Value"), new_value);
    } catch (const std::exception& e) {
        // Never half a change: every element goes back to what it was before it.
        _abandon_parameter_edit(edit, e);
        return;
    }
    // The result is not needed: a success refills the panel and a failure has been reported by
    // then.
    _commit_refilling(edit);
}

} // namespace kolmo
