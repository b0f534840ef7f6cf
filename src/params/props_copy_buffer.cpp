/*
 * Builds the copy buffer from one property or from a group's; both set the kind that is_group()
 * tests, and only the group variant can return nothing.
 */
#include "params/props_copy_buffer.h"

namespace kolmo {

PropsCopyBuffer _props_buffer_for_parameter(const xml::Element& prop) {
    PropsCopyBuffer buf;
    buf.props.append(prop.attributes());
    // A Name that is present but empty stays an empty label.
    buf.label = prop.attr(u"Name").value_or(QStringLiteral("(параметр)"));
    buf.kind = PROPS_BUFFER_PARAMETER;
    return buf;
}

std::optional<PropsCopyBuffer> _props_buffer_for_group(const QString& group_name,
                                                       const QList<xml::ElementPtr>& props) {
    PropsCopyBuffer buf;
    for (const xml::ElementPtr& prop : props)
        if (prop)
            buf.props.append(prop->attributes());
    // Null pointers were skipped, so the label counts the copied records.
    if (buf.props.isEmpty())
        return std::nullopt;
    buf.label = QStringLiteral("группа «") + group_name + QStringLiteral("» (") + QString::number(buf.props.size()) +
                QStringLiteral(" пар.)");
    buf.kind = PROPS_BUFFER_GROUP;
    buf.group_name = group_name;
    return buf;
}

} // namespace kolmo
