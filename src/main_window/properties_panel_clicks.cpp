// The clicks on a property row: the type column locks or unlocks it in KOLMO, the value column
// offers the choices of its editor.
#include "main_window/properties_panel.h"
#include "workspace/parameter_edit.h"

#include "app/text.h"
#include "workspace/library_workspace.h"
#include "main_window/properties_panel.h"
#include "main_window/property_rows.h"
#include "params/editor_glyphs.h"
#include "params/property_display.h"
#include "params/tag_lock.h"
#include "params/value_conversion.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTreeWidget>

namespace kolmo {

namespace {

// A row may outlive its property's place (an undo, another command): then nothing is written.
bool still_shown_property(const xml::ElementPtr& elem, const xml::ElementPtr& prop) {
    const xml::ElementPtr props_node = elem->find(u"Properties");
    return props_node && prop->parent() == props_node;
}

} // namespace

void PropertiesPanel::_on_property_type_clicked(QTreeWidgetItem* item, int column) {
    if (column != 1 || !item || _is_property_group_row(item))
        return;
    const xml::ElementPtr prop = _row_element(item);
    if (!prop)
        return;
    const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(prop);
    if (!spec)
        return;
    const xml::ElementPtr elem = _first_selected_element(_element_tree);
    if (!elem || !still_shown_property(elem, prop))
        return;
    const bool new_locked = !_effective_kolmo_locked(spec);
    const QString old_tag = strip(prop->get(u"Tag"));
    const QString new_tag = _kolmo_tag_with_locked_state(old_tag, new_locked, prop);
    if (new_tag.isEmpty() || new_tag == old_tag)
        return;

    const QString state = new_locked ? QStringLiteral("заблокировано") : QStringLiteral("разблокировано");
    ParameterEdit edit(_workspace, {elem},
                       QStringLiteral("Доступность параметра в KOLMO: ") + prop->get(u"Name") + QStringLiteral(" — ") +
                           state);
    prop->set(QStringLiteral("Tag"), new_tag);
    {
        const QScopedValueRollback patching(_patching_rows, true);
        if (!_commit_parameter_edit(edit))   // failed: the panel was refilled
            return;
    }
    // Only the row changes: its tag, its lock and a tooltip that tells what the click did.
    const std::optional<KolmoValueEditorSpec> updated_spec = _property_editor_spec(prop);
    if (QTreeWidgetItem* row = _row_showing(prop)) {
        row->setText(3, new_tag);
        row->setIcon(1, _kolmo_editor_icon(updated_spec));
    }
    _show_row_tooltip(prop, _property_tooltip_after_lock(prop, updated_spec));
    emit status_message(QStringLiteral("Свойство в KOLMO ") + state + QStringLiteral(": ") +
                                 _split_property_name(prop->get(u"Name")).parameter,
                             3500);
}

void PropertiesPanel::_on_property_value_clicked(QTreeWidgetItem* item, int column) {
    if (column != 2 || !item || _is_property_group_row(item))
        return;
    const xml::ElementPtr prop = _row_element(item);
    if (!prop)
        return;
    const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(prop);
    const QString current_value = strip(prop->get(u"Value"));
    // Only properties with a choice editor offer a menu.
    const std::optional<QString> picked = _pick_value(item, prop);
    if (!picked)
        return;
    item = _row_showing(prop);   // the clicked row may be gone by now
    if (!item)
        return;
    const QString new_value = *picked;
    if (new_value == current_value)
        return;
    const xml::ElementPtr elem = _first_selected_element(_element_tree);
    if (!elem || !still_shown_property(elem, prop))
        return;

    const QString display = _kolmo_display_value(new_value, std::nullopt, prop);
    ParameterEdit edit(_workspace, {elem},
                       QStringLiteral("Изменение значения: ") + prop->get(u"Name") + QStringLiteral(" — ") + display);
    prop->set(QStringLiteral("Value"), new_value);
    {
        const QScopedValueRollback patching(_patching_rows, true);
        if (!_commit_parameter_edit(edit))   // failed: the panel was refilled
            return;
    }
    if (QTreeWidgetItem* row = _row_showing(prop))
        row->setText(2, display);
    _show_row_tooltip(prop, _property_tooltip_after_pick(prop, spec));
    emit status_message(QStringLiteral("Значение параметра изменено: ") + display, 3500);
}

} // namespace kolmo
