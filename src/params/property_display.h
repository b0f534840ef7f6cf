#pragma once
#include "library/xml_element.h"
#include "params/value_editor_spec.h"

#include <QString>

#include <optional>

// How the properties panel names and describes one <Property>.
namespace kolmo {

struct PropertyNameParts {
    QString group;
    QString parameter;
};

// "Группа|Параметр" read back: split at the first "|"; a name without "|" belongs to
// NO_GROUP_TITLE, and an empty name shows as "(без имени)". Nothing is trimmed.
PropertyNameParts _split_property_name(const QString& name);

// The Name to write: "group|parameter", or the parameter alone when the group is empty or
// exactly NO_GROUP_TITLE.
QString _compose_property_full_name(const QString& group, const QString& parameter);

// The tooltip of a property row as the panel builds it.
QString _property_row_tooltip(const xml::ElementPtr& prop, const std::optional<KolmoValueEditorSpec>& spec);

// The tooltip after the host lock was switched in place: no hint about choosing values.
QString _property_tooltip_after_lock(const xml::ElementPtr& prop, const std::optional<KolmoValueEditorSpec>& spec);

// The tooltip after a value was picked from the value menu: the stored value always shown,
// no lock hint.
QString _property_tooltip_after_pick(const xml::ElementPtr& prop, const std::optional<KolmoValueEditorSpec>& spec);

} // namespace kolmo
