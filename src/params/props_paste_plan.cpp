#include "params/props_paste_plan.h"

#include "app/constants.h"
#include "params/ordered_map.h"
#include "params/tag_grammar.h"

#include <QHash>
#include <QSet>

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

PropsPastePlan _build_props_paste_plan(const QList<xml::ElementPtr>& elements, const PropsCopyBuffer& buf) {
    PropsPastePlan result;

    QSet<quint64> taken;
    for (const xml::ElementPtr& elem : elements) {
        if (!elem || elem->tag() != u"Item" || taken.contains(elem->id()))
            continue;
        taken.insert(elem->id());
        result.targets.append(elem);
    }

    // Each record with its tag key, worked out once for all targets.
    struct Source {
        PropertyAttributes record;
        QString key;
        xml::ElementPtr node;
    };
    OrderedMap<QString, QList<Source>> source_by_name;
    for (const PropertyAttributes& entry : buf.props) {
        const QString name = attribute(entry, u"Name").value_or(QString());
        if (name.isEmpty())
            continue;
        PropertyAttributes record = source_record(entry);
        xml::ElementPtr node = property_node(record);
        source_by_name[name].append({std::move(record), _property_tag_key(attribute(entry, u"Tag").value_or(QString())),
                                     std::move(node)});
    }

    PropsPasteStats& stats = result.stats;
    stats.targets = result.targets.size();
    const QString buffer_group = buf.is_group() ? buf.group_name.value_or(QString()) : QString();

    for (const xml::ElementPtr& target : result.targets) {
        QHash<QString, qsizetype> name_counts;
        bool holds_group = false;
        QSet<QString> outside_tags;
        if (const xml::ElementPtr props_node = target->find(u"Properties")) {
            for (const xml::ElementPtr& prop : props_node->children()) {
                if (prop->tag() != u"Property")
                    continue;
                const QString name = prop->get(u"Name");
                ++name_counts[name];
                if (!buffer_group.isEmpty() && !holds_group && _property_group_name(name) == buffer_group)
                    holds_group = true;
                if (source_by_name.contains(name))
                    continue;
                if (QString key = _property_tag_key(prop->get(u"Tag")); !key.isEmpty())
                    outside_tags.insert(std::move(key));
            }
        }
        if (holds_group)
            ++stats.existing_group_elements;

        QSet<QString> planned_tags;
        PropsPasteTarget planned{target, {}};
        bool replaces = false;
        for (const auto& [name, sources] : source_by_name) {
            PropsPasteOperation op{name, {}, {}};
            for (const Source& source : sources) {
                if (!source.key.isEmpty() && (outside_tags.contains(source.key) || planned_tags.contains(source.key))) {
                    ++stats.tag_conflicts;
                    continue;
                }
                if (!source.key.isEmpty())
                    planned_tags.insert(source.key);
                op.sources.append(source.record);
                op.nodes.append(source.node);
            }
            if (op.sources.isEmpty())
                continue;
            const qsizetype existing = name_counts.value(op.name);
            if (existing > 0) {
                replaces = true;
                stats.replaced_records += existing;
            } else {
                stats.added_records += op.sources.size();
            }
            stats.inserted_records += op.sources.size();
            planned.operations.append(std::move(op));
        }
        if (replaces)
            ++stats.existing_elements;
        if (!planned.operations.isEmpty())
            result.plan.append(std::move(planned));
    }
    return result;
}

} // namespace kolmo
