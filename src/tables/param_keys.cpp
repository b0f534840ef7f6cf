/*
 * Translates a parameter between its header spelling, "Группа|Имя[[тег]]", and the Name and Tag
 * attributes of a Property element, so that sheet columns and stored properties can be compared.
 * Reading either form goes through split_name, and a parameter without a group is carried under
 * NO_GROUP_TITLE until it is written or reported.
 */
#include "tables/param_keys.h"

#include "app/constants.h"

namespace kolmo::tables {

namespace {
QString with_tag(QString base, const QString& tag) {
    if (!tag.isEmpty())
        base += QStringLiteral("[[") + tag + QStringLiteral("]]");
    return base;
}
} // namespace

std::pair<QString, QString> split_name(const QString& xml_name) {
    // The first bar splits, so "A|B|C" is group A and parameter "B|C".
    const qsizetype bar = xml_name.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {NO_GROUP_TITLE, xml_name};
    const QString group = xml_name.left(bar);
    return {group.isEmpty() ? NO_GROUP_TITLE : group, xml_name.mid(bar + 1)};
}

QString normalised_key(const HeaderParts& parts) {
    return with_tag(parts.group + QLatin1Char('|') + parts.param, parts.tag);
}

QString key_from_xml(const xml::Element& prop) {
    const auto [group, param] = split_name(prop.get(u"Name"));
    return normalised_key({group, param, prop.get(u"Tag")});
}

HeaderParts parse_header(const QString& header) {
    QString name = header;
    QString tag;
    if (header.contains(QLatin1String("[[")) && header.endsWith(QLatin1String("]]"))) {
        const QString body = header.left(header.size() - 2);
        // The tag is cut off before split_name runs, so a bar inside it is not taken for the group
        // separator.
        const qsizetype open = body.indexOf(QLatin1String("[["));
        if (open >= 0) {
            name = body.left(open);
            tag = body.mid(open + 2);
        }
    }
    const auto [group, param] = split_name(name);
    return {group, param, tag};
}

QString xml_name_from_group_param(const QString& group, const QString& param) {
    return group == NO_GROUP_TITLE ? param : group + QLatin1Char('|') + param;
}

PropMatcher::PropMatcher(const QString& group, const QString& param, const QString& tag)
    : name_(xml_name_from_group_param(group, param)), tag_(tag), no_group_(group == NO_GROUP_TITLE) {
    // A parameter without a group may be stored as "Длина", as "|Длина" or with the title in
    // front; all three match. The spellings are built once because find runs for many rows.
    if (no_group_) {
        full_ = NO_GROUP_TITLE + QLatin1Char('|') + param;
        empty_group_ = QLatin1Char('|') + param;
    }
}

xml::ElementPtr PropMatcher::find(const xml::ElementPtr& properties) const {
    if (!properties)
        return nullptr;
    for (const xml::ElementPtr& child : properties->children()) {
        if (child->tag() != u"Property" || child->get(u"Tag") != tag_)
            continue;
        const QString n = child->get(u"Name");
        if (n == name_ || (no_group_ && (n == full_ || n == empty_group_)))
            return child;
    }
    return nullptr;
}

xml::ElementPtr find_prop(const xml::ElementPtr& properties, const QString& group, const QString& param, const QString& tag) {
    return PropMatcher(group, param, tag).find(properties);
}

QString _mk_param_key_for_report(const QString& group, const QString& param, const QString& tag) {
    // Unlike normalised_key this drops the no-group title, so a report key does not serve for
    // lookups among normalised keys.
    const QString base = group.isEmpty() || group == NO_GROUP_TITLE ? param : group + QLatin1Char('|') + param;
    return with_tag(base, tag);
}

} // namespace kolmo::tables
