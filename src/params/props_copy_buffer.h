#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>

#include <optional>

// The parameter clipboard: copies of <Property> attribute records taken from one element, kept in
// memory only. It holds no XML node, so later edits, undo steps and loads leave it as it was.
namespace kolmo {

using PropertyAttributes = QList<xml::Attribute>;   // every attribute of one property, stored order

inline const QString PROPS_BUFFER_PARAMETER = QStringLiteral("parameter");
inline const QString PROPS_BUFFER_GROUP = QStringLiteral("group");

struct PropsCopyBuffer {
    QList<PropertyAttributes> props;
    std::optional<QString> label;        // what menus and messages call the buffer
    QString kind;                        // PROPS_BUFFER_PARAMETER or PROPS_BUFFER_GROUP
    std::optional<QString> group_name;   // a group copy only

    // A record with nothing in it counts as no buffer at all.
    bool is_empty() const { return props.isEmpty() && !label && kind.isEmpty() && !group_name; }
    bool is_group() const { return kind == PROPS_BUFFER_GROUP; }
};

// One property: its full name is the label, "(параметр)" when it has no Name.
PropsCopyBuffer _props_buffer_for_parameter(const xml::Element& prop);

// A group's properties in row order; nothing when there is none to copy.
std::optional<PropsCopyBuffer> _props_buffer_for_group(const QString& group_name,
                                                       const QList<xml::ElementPtr>& props);

} // namespace kolmo
