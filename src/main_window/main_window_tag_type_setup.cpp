/*
 * Edits the tag and value of one property through a dialog and stores both as a single
 * ParameterEdit. The answer is first compared with the property's present state, then its key is
 * checked against the other properties of the selected element, and only after that is the edit
 * opened. The panel and dialogs are refreshed once the commit has given a result.
 */
#include "main_window/xml_param_editor.h"
#include "dialogs/plain_message_box.h"
#include "workspace/parameter_edit.h"

#include "app/error.h"
#include "app/text.h"
#include "dialogs/kolmo_tag_definition_dialog.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/property_rows.h"
#include "params/tag_grammar.h"

#include <QMessageBox>

#include <exception>

namespace kolmo {

namespace {

struct TagAndValue {
    QString tag;
    QString value;
};

TagAndValue current_tag_and_value(const xml::Element& prop) {
    return {strip(prop.get(u"Tag")), strip(prop.get(u"Value"))};
}

// Another property of the element's first <Properties> that already holds the key.
xml::ElementPtr other_holder_of_key(const xml::Element& elem, const xml::Element& prop, const QString& key) {
    const xml::ElementPtr props_node = elem.find(u"Properties");
    if (!props_node)
        return nullptr;
    // The property itself is skipped by address, so keeping its own key is no clash. Keys are
    // compared, not raw tags, so tags spelled differently still collide if they yield the same
    // key.
    for (const xml::ElementPtr& other : props_node->children())
        if (other.get() != &prop && other->tag() == u"Property" && _property_tag_key(other->get(u"Tag")) == key)
            return other;
    return nullptr;
}

} // namespace

void XMLParamEditor::_configure_property_tag_type(const xml::ElementPtr& prop) {
    if (!prop)
        return;
    const TagAndValue shown = current_tag_and_value(*prop);
    QString new_tag;
    QString new_value;
    {
        // The block destroys the dialog before any warning or change below; just the two strings
        // outlive it.
        KolmoTagDefinitionDialog dialog(this, shown.tag, {shown.value, true});
        if (dialog.exec() != QDialog::Accepted)
            return;
        new_tag = dialog.get_tag();
        new_value = dialog.get_value();
    }
    // Read again because the dialog ran its own event loop, during which the property may have
    // changed. An answer equal to the present state opens no edit.
    const TagAndValue current = current_tag_and_value(*prop);
    if (new_tag == current.tag && new_value == current.value)
        return;
    const xml::ElementPtr elem = _first_selected_element(tree_elems());
    if (!elem)
        return;

    // A tag that yields an empty key is not checked, so several properties may carry one.
    if (const QString key = _property_tag_key(new_tag); !key.isEmpty()) {
        if (const xml::ElementPtr holder = other_holder_of_key(*elem, *prop, key)) {
            plain_box::warning(this, QStringLiteral("Тег уже используется"),
                                 QStringLiteral("Смысловой тег «") + key + QStringLiteral("» уже назначен параметру «") +
                                     holder->get(u"Name") + QStringLiteral("» этого элемента."));
            return;
        }
    }

    // Must exist before the two sets, since it captures the state that an abandoned edit returns
    // to.
    ParameterEdit edit(*_workspace, {elem}, QStringLiteral("Настройка типа тега: ") + prop->get(u"Name"));
    try {
        prop->set(QStringLiteral("Tag"), new_tag);
        prop->set(QStringLiteral("Value"), new_value);
    } catch (const std::exception& e) {
        // Never half a change: every element goes back to what it was before it.
        _abandon_parameter_edit(edit, e);
        return;
    }
    // Tests only whether there is a result; one that holds false still leads to the refresh.
    if (!_commit_parameter_edit(edit))
        return;
    on_elem_selected();
    _refresh_parameter_edit_dialogs();
}

} // namespace kolmo
