/*
 * Reads the tags that elements carry in their Properties, and turns them into choices for a level
 * and back. The catalogue is collected in document order, sorted by level_choices for display, and
 * written out by level_choice_text in the form that level_tag can parse again. Tags are trimmed on
 * collection and on lookup, so get_tag_value expects a tag that is already trimmed.
 */
#include "library/organize_tags.h"

#include "app/text.h"
#include "library/codepoint_order.h"

#include <QHash>

#include <algorithm>

namespace kolmo::organize {

namespace {

// Only the first bar divides: "A | B | C" gives "A" and "B | C".
std::pair<QString, QString> split_xml_name(const QString& name) {
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {QString(), strip(name)};
    return {strip(QStringView(name).left(bar)), strip(QStringView(name).mid(bar + 1))};
}

} // namespace

QList<OrganizeTag> collect_available_tags(const QList<xml::ElementPtr>& elements) {
    QList<OrganizeTag> catalogue;
    QHash<QString, qsizetype> known;
    for (const xml::ElementPtr& elem : elements) {
        const xml::ElementPtr props = elem ? elem->find(u"Properties") : nullptr;
        if (!props)
            continue;
        for (const xml::ElementPtr& prop : props->children()) {
            if (prop->tag() != u"Property")
                continue;
            const QString tag = strip(prop->get(u"Tag"));
            if (tag.isEmpty() || known.contains(tag))
                continue;
            const QString name = strip(prop->get(u"Name"));
            auto [group, param] = split_xml_name(name);
            // A name such as "Size|" has an empty part after the bar, so the whole name is shown,
            // while the group is still "Size".
            const QString display = !param.isEmpty() ? param : !name.isEmpty() ? name : tag;
            known.insert(tag, catalogue.size());
            catalogue.append({tag, group, display});
        }
    }
    return catalogue;
}

QString get_tag_value(const xml::ElementPtr& elem, const QString& tag) {
    const xml::ElementPtr props = elem ? elem->find(u"Properties") : nullptr;
    if (!props)
        return QString();
    for (const xml::ElementPtr& prop : props->children())
        if (prop->tag() == u"Property" && strip(prop->get(u"Tag")) == tag)
            return strip(prop->get(u"Value"));
    return QString();
}

QList<OrganizeTag> level_choices(QList<OrganizeTag> catalogue) {
    std::stable_sort(catalogue.begin(), catalogue.end(), [](const OrganizeTag& a, const OrganizeTag& b) {
        // Names that differ only in case compare equal here and fall to the tag; if that ties too,
        // the stable sort keeps catalogue order.
        if (const int c = codepoint_compare(lower(a.display_name), lower(b.display_name)); c != 0)
            return c < 0;
        return codepoint_less(lower(a.tag), lower(b.tag));
    });
    return catalogue;
}

QString level_choice_text(const OrganizeTag& tag) {
    return tag.display_name + QStringLiteral(" - [") + tag.tag + QLatin1Char(']');
}

std::optional<QString> level_tag(const QString& current_data, const QString& current_text) {
    if (!current_data.isEmpty())
        return current_data;
    const QString marker = QStringLiteral(" - [");
    // The last marker counts, as a display name may hold one itself: "a - [b] - [c]" gives "c".
    const qsizetype at = current_text.lastIndexOf(marker);
    if (at < 0 || !current_text.endsWith(QLatin1Char(']')))
        return std::nullopt;
    const qsizetype from = at + marker.size();
    // The final 1 drops the closing bracket. In "Size - [x]" the marker is at 4, from is 8 and the
    // length is 10, which leaves one character, "x".
    const QString tag = current_text.mid(from, current_text.size() - from - 1);
    if (tag.isEmpty())
        return std::nullopt;
    return tag;
}

} // namespace kolmo::organize
