#include "params/props_paste_plan.h"

#include "app/constants.h"
#include "params/ordered_map.h"
#include "params/tag_grammar.h"
#include "params/tag_key_cache.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace kolmo {

namespace {

// The record a paste writes: the entry's attributes as they are, with Value always present.
PropertyAttributes source_record(const PropertyAttributes& entry) {
    PropertyAttributes record = entry;
    bool has_value = false;
    for (const xml::Attribute& a : record)
        has_value = has_value || a.first == u"Value";
    if (!has_value)
        record.append({QStringLiteral("Value"), QString()});
    return record;
}

// The record as the paste writes it: an empty Tag is left out.
xml::ElementPtr property_node(const PropertyAttributes& record) {
    xml::ElementPtr prop = xml::Element::create(QStringLiteral("Property"));
    prop->reserveAttributes(record.size());
    for (const xml::Attribute& a : record)
        if (a.first != u"Tag" || !a.second.isEmpty())
            prop->addAttribute(a.first, a.second);
    return prop;
}

std::optional<QString> attribute(const PropertyAttributes& record, QStringView name) {
    for (const xml::Attribute& a : record)
        if (a.first == name)
            return a.second;
    return std::nullopt;
}

} // namespace

QString _property_group_name(const QString& full_name) {
    const qsizetype bar = full_name.indexOf(QLatin1Char('|'));
    return bar < 0 ? NO_GROUP_TITLE : full_name.left(bar);
}

namespace {

// The records of one name in buffer order, each with its tag key (worked out once for all
// targets) and its node.
struct Source {
    PropertyAttributes record;
    QString key;
    xml::ElementPtr node;
};
using NamedSources = std::pair<QString, QList<Source>>;

// Whether a full name lies in the group, as _property_group_name tells, without making the text.
bool in_group(const QString& full_name, const QString& group) {
    const qsizetype bar = full_name.indexOf(QLatin1Char('|'));
    return bar < 0 ? group == NO_GROUP_TITLE : QStringView(full_name).left(bar) == group;
}

// One target's operations, in the order of the buffer's names, and the position in `names` of
// each. A record whose tag key the target holds outside the pasted names (`outside`) or an earlier
// record took is left out and counted.
QList<PropsPasteOperation> operations_for(const std::vector<NamedSources>& names, const QSet<QString>& outside,
                                          qsizetype& conflicts, std::vector<size_t>& name_of_operation) {
    QList<PropsPasteOperation> operations;
    name_of_operation.clear();
    QSet<QString> planned_tags;
    for (size_t i = 0; i < names.size(); ++i) {
        PropsPasteOperation op{names[i].first, {}, {}};
        for (const Source& source : names[i].second) {
            if (!source.key.isEmpty() && (outside.contains(source.key) || planned_tags.contains(source.key))) {
                ++conflicts;
                continue;
            }
            if (!source.key.isEmpty())
                planned_tags.insert(source.key);
            op.sources.append(source.record);
            op.nodes.append(source.node);
        }
        if (op.sources.isEmpty())
            continue;
        operations.append(std::move(op));
        name_of_operation.push_back(i);
    }
    return operations;
}

} // namespace

PropsPastePlan _build_props_paste_plan(const QList<xml::ElementPtr>& elements, const PropsCopyBuffer& buf) {
    PropsPastePlan result;

    QSet<quint64> taken;
    for (const xml::ElementPtr& elem : elements) {
        if (!elem || elem->tag() != u"Item" || taken.contains(elem->id()))
            continue;
        taken.insert(elem->id());
        result.targets.append(elem);
    }

    OrderedMap<QString, QList<Source>> source_by_name;
    QSet<QString> source_keys;
    for (const PropertyAttributes& entry : buf.props) {
        const QString name = attribute(entry, u"Name").value_or(QString());
        if (name.isEmpty())
            continue;
        PropertyAttributes record = source_record(entry);
        xml::ElementPtr node = property_node(record);
        QString key = _property_tag_key(attribute(entry, u"Tag").value_or(QString()));
        if (!key.isEmpty())
            source_keys.insert(key);
        source_by_name[name].append({std::move(record), std::move(key), std::move(node)});
    }
    std::vector<NamedSources> names;
    QHash<QString, size_t> name_at;
    for (const auto& [name, sources] : source_by_name) {
        name_at.insert(name, names.size());
        names.emplace_back(name, sources);
    }

    PropsPasteStats& stats = result.stats;
    stats.targets = result.targets.size();
    const QString buffer_group = buf.is_group() ? buf.group_name.value_or(QString()) : QString();

    // A target whose other properties hold none of the records' tag keys gets the same operations
    // as every such target: only the buffer's own records can then conflict.
    qsizetype shared_conflicts = 0;
    std::vector<size_t> shared_names;
    const QList<PropsPasteOperation> shared = operations_for(names, {}, shared_conflicts, shared_names);

    TagKeyCache tag_keys;
    std::vector<qsizetype> name_counts(names.size());
    std::vector<size_t> own_names;
    for (const xml::ElementPtr& target : result.targets) {
        std::fill(name_counts.begin(), name_counts.end(), 0);
        bool holds_group = false;
        QSet<QString> outside_tags;   // only the keys a record holds matter
        if (const xml::ElementPtr props_node = target->find(u"Properties")) {
            for (const xml::ElementPtr& prop : props_node->children()) {
                if (prop->tag() != u"Property")
                    continue;
                const QString name = prop->get(u"Name");
                if (!buffer_group.isEmpty() && !holds_group && in_group(name, buffer_group))
                    holds_group = true;
                if (auto at = name_at.constFind(name); at != name_at.cend()) {
                    ++name_counts[*at];
                    continue;
                }
                if (source_keys.isEmpty())
                    continue;
                if (QString key = tag_keys.key(prop->get(u"Tag")); !key.isEmpty() && source_keys.contains(key))
                    outside_tags.insert(std::move(key));
            }
        }
        if (holds_group)
            ++stats.existing_group_elements;

        PropsPasteTarget planned{target, {}};
        const std::vector<size_t>* name_of_operation = &shared_names;
        if (outside_tags.isEmpty()) {
            planned.operations = shared;
            stats.tag_conflicts += shared_conflicts;
        } else {
            planned.operations = operations_for(names, outside_tags, stats.tag_conflicts, own_names);
            name_of_operation = &own_names;
        }
        bool replaces = false;
        for (qsizetype i = 0; i < planned.operations.size(); ++i) {
            const PropsPasteOperation& op = planned.operations[i];
            const qsizetype existing = name_counts[(*name_of_operation)[size_t(i)]];
            if (existing > 0) {
                replaces = true;
                stats.replaced_records += existing;
            } else {
                stats.added_records += op.sources.size();
            }
            stats.inserted_records += op.sources.size();
        }
        if (replaces)
            ++stats.existing_elements;
        if (!planned.operations.isEmpty())
            result.plan.append(std::move(planned));
    }
    return result;
}

} // namespace kolmo
