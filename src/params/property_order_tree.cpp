/*
 * Turns the properties of many elements into the groups and rows of an order tree, and rows read
 * back into an order or a template. The statistics are gathered first, by tag or, for untagged
 * properties, by normalised name; the tree is then laid out from them and an optional template.
 * Both readers take a row through the same helper, so they agree on its entry. The keys made here
 * have to equal those the reordering looks up, or an entry would match no property.
 */
#include "params/property_order_tree.h"

#include "app/constants.h"
#include "app/text.h"
#include "library/codepoint_order.h"
#include "library/property_walk.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kolmo {

namespace {

// Keeps the map's order, first met first, which the stable sorts below fall back on for ties.
QStringList keys_of(const OrderedMap<QString, bool>& set) {
    QStringList out;
    out.reserve(set.size());
    for (const auto& [key, present] : set)
        out.append(key);
    return out;
}

// Ordered by lower-cased text in code-point order; equal ones keep their order.
QStringList by_lower_text(const QStringList& texts) {
    // Lower-cased once per text rather than in each comparison; "b", "A", "a" come out as "A",
    // "a", "b".
    QList<std::pair<QString, QString>> keyed;
    keyed.reserve(texts.size());
    for (const QString& text : texts)
        keyed.append({lower(text), text});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return codepoint_less(a.first, b.first); });
    QStringList out;
    out.reserve(keyed.size());
    for (const auto& [key, text] : keyed)
        out.append(text);
    return out;
}

// The tag's most frequent group; equal counts by lower-cased title, then first met.
QString group_of(const TagKeyInfo& info) {
    QList<std::pair<QString, int>> groups;
    for (const auto& [title, count] : info.groups)
        groups.append({title, count});
    // With "B" twice, "a" twice and "C" once, "a" wins: the counts of the first two tie and "a"
    // sorts before "b".
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return codepoint_less(lower(a.first), lower(b.first));
    });
    return groups.isEmpty() ? NO_GROUP_TITLE : groups.first().first;
}

// Nothing is trimmed here, so a title of spaces stays a title.
QString group_title(const QString& cell) { return cell.isEmpty() ? NO_GROUP_TITLE : cell; }

// The entry a read row gives, if any.
std::optional<std::pair<QString, QString>> entry_of(const std::pair<QString, QString>& cells) {
    const QString tag = strip(cells.first);
    if (!tag.isEmpty())
        return std::pair{ORDER_KIND_TAG, tag};
    // The group the row stands under does not enter the key, so a row moved to another group still
    // names the same parameter.
    const QString name = strip(cells.second);
    if (!name.isEmpty())
        return std::pair{ORDER_KIND_NAME, _normalized_xml_prop_name(name)};
    return std::nullopt;
}

} // namespace

// Cuts at the first bar: "A|B|C" gives "A" and "B|C", "A|" gives "A" and an empty parameter, "|B"
// gives NO_GROUP_TITLE and "B".
std::pair<QString, QString> _split_name(const QString& xml_name) {
    if (xml_name.isEmpty())
        return {NO_GROUP_TITLE, QString()};
    const qsizetype bar = xml_name.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {NO_GROUP_TITLE, xml_name};
    const QString group = xml_name.left(bar);
    return {group.isEmpty() ? NO_GROUP_TITLE : group, xml_name.mid(bar + 1)};
}

PropertyKeyInfo _build_key_info(const QList<xml::ElementPtr>& elements) {
    PropertyKeyInfo info;
    OrderedMap<QString, NameKeyInfo> raw_names;
    for (const xml::ElementPtr& elem : elements)
        for_each_property(elem, [&](const xml::ElementPtr& prop) {
            const QString raw = prop->get(u"Name");
            // Trimmed as the reordering trims it, so that " T1 " and "T1" are counted as one tag
            // and the key is found there.
            const QString tag = strip(prop->get(u"Tag"));
            auto [group, param] = _split_name(raw);
            if (!tag.isEmpty()) {
                TagKeyInfo& t = info.tag_info[tag];
                ++t.groups[group];
                if (!param.isEmpty())
                    t.params[param] = true;
                t.xml_names[raw] = true;
            } else if (!raw_names.contains(raw)) {
                raw_names[raw] = {group, param};
            }
        });
    // Different raw names can meet in one key, as "X" and NO_GROUP_TITLE + "|X" do; the later
    // record stands. Untagged properties without a Name share the empty key, whose row gives no
    // entry when read back.
    for (const auto& [raw, record] : raw_names)
        info.name_info[_normalized_xml_prop_name(raw)] = record;
    return info;
}

QList<OrderTreeGroup> _order_tree_groups(const PropertyKeyInfo& info, const std::optional<PropertyOrderTemplate>& order_template) {
    QList<OrderTreeGroup> groups;
    QHash<QString, qsizetype> group_at;
    // The reference holds only until the next group is appended, which can move the list's
    // storage. Callers therefore ask again for each row, and group_at keeps indexes, not pointers.
    auto ensure_group = [&](const QString& title) -> OrderTreeGroup& {
        if (const auto it = group_at.constFind(title); it != group_at.constEnd())
            return groups[*it];
        group_at.insert(title, groups.size());
        groups.append({title, {}});
        return groups.last();
    };
    auto add_tag = [&](OrderTreeGroup& group, const QString& tag) {
        const TagKeyInfo* t = info.tag_info.find(tag);
        if (!t)
            return;
        // Parameters "b" and "A" show as "A / b". The row gets the first raw name in the same
        // ordering, so an empty Name among the tag's uses wins.
        const QStringList params = by_lower_text(keys_of(t->params));
        const QStringList names = by_lower_text(keys_of(t->xml_names));
        group.rows.append({params.join(QStringLiteral(" / ")), tag, names.value(0)});
    };
    auto add_name = [&](OrderTreeGroup& group, const QString& key) {
        if (const NameKeyInfo* n = info.name_info.find(key))
            group.rows.append({n->param, QString(), key});
    };
    // These sets keep the later passes from repeating what the template placed. The template
    // itself is not checked against them: a key it lists twice gives two rows.
    QSet<QString> used_tags, used_names;
    if (order_template)
        for (const auto& [title, entries] : *order_template) {
            // Asked for before the entries so that a group without rows still appears; a title
            // repeated in the template continues its first group.
            ensure_group(title);
            for (const auto& [kind, key] : entries) {
                if (kind == ORDER_KIND_TAG) {
                    add_tag(ensure_group(title), key);
                    used_tags.insert(key);
                } else if (kind == ORDER_KIND_NAME) {
                    add_name(ensure_group(title), key);
                    used_names.insert(key);
                }
            }
        }
    QStringList tags;
    for (const auto& [tag, record] : info.tag_info)
        tags.append(tag);
    // A group the template lacks is created when its first key comes up, so new groups follow the
    // order of the sorted keys, not of their titles.
    for (const QString& tag : by_lower_text(tags))
        if (!used_tags.contains(tag))
            add_tag(ensure_group(group_of(*info.tag_info.find(tag))), tag);
    QStringList names;
    for (const auto& [key, record] : info.name_info)
        names.append(key);
    // Runs after the tags, so within a group these rows stand below the tag rows added just
    // before.
    for (const QString& key : by_lower_text(names))
        if (!used_names.contains(key))
            add_name(ensure_group(info.name_info.find(key)->group), key);
    return groups;
}

// An entry's index in this flat list becomes its position in OrderPositions. Rows without an entry
// take no number: T1, a blank row and, in the next group, T2 give 0 and 1.
QList<OrderEntry> _collect_order(const QList<OrderTreeReading>& tree) {
    QList<OrderEntry> order;
    for (const OrderTreeReading& group : tree) {
        const QString title = group_title(group.title);
        for (const auto& cells : group.cells)
            if (const auto entry = entry_of(cells))
                order.append({entry->first, entry->second, title});
    }
    return order;
}

// The result can go back to _order_tree_groups as its template, which restores empty groups too.
PropertyOrderTemplate _collect_template(const QList<OrderTreeReading>& tree) {
    PropertyOrderTemplate out;
    for (const OrderTreeReading& group : tree) {
        QList<std::pair<QString, QString>> entries;
        for (const auto& cells : group.cells)
            if (const auto entry = entry_of(cells))
                entries.append(*entry);
        out.append({group_title(group.title), entries});
    }
    return out;
}

} // namespace kolmo
