#include "params/props_paste_plan.h"

#include "app/constants.h"
#include "app/parallel_ranges.h"
#include "params/ordered_map.h"
#include "params/props_paste_reading.h"
#include "params/tag_grammar.h"
#include "params/tag_key_cache.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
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

// What one target's properties make of the plan: the Name of each <Property> in order, the Tag
// of those whose tag key could conflict (the others' tags do not matter), and the outcome.
struct Layout {
    std::vector<QString> names;
    std::vector<std::optional<QString>> outside_tags;
    QList<PropsPasteOperation> operations;
    PropsPasteStats counts;   // this target's share of the statistics

    // Whether the target's properties are listed the same way.
    bool matches(const xml::Element* props_node, const PropertyReader& reader) const {
        size_t j = 0;
        if (props_node) {
            for (const xml::ElementPtr& prop : props_node->children()) {
                if (!reader.is_property(*prop))
                    continue;
                if (j == names.size() || reader.name(*prop) != names[j])
                    return false;
                if (outside_tags[j] && reader.tag(*prop) != *outside_tags[j])
                    return false;
                ++j;
            }
        }
        return j == names.size();
    }
};

// Works out the layouts of the targets one after the other. Targets that list the same property
// names in the same order (and, where tags can conflict, the same tags beside them) come to the
// same operations and counts, so each is compared with the layout worked out last and only a
// different one is worked out anew.
class LayoutPlanner {
public:
    LayoutPlanner(const std::vector<NamedSources>& names, const QSet<QString>& source_keys, const QString& group)
        : names_(names), source_keys_(source_keys), group_(group), name_counts_(names.size()) {
        for (size_t i = 0; i < names.size(); ++i)
            name_at_.insert(names[i].first, i);
        shared_ = operations_for(names, {}, shared_conflicts_, shared_names_);
    }

    const Layout& layout_of(const xml::Element* props_node) {
        if (!have_ || !layout_.matches(props_node, reader_))
            work_out(props_node);
        have_ = true;
        return layout_;
    }

private:
    void work_out(const xml::Element* props_node) {
        layout_.names.clear();
        layout_.outside_tags.clear();
        std::fill(name_counts_.begin(), name_counts_.end(), 0);
        bool holds_group = false;
        QSet<QString> outside_tags;   // only the keys a record holds matter
        if (props_node) {
            for (const xml::ElementPtr& prop : props_node->children()) {
                if (!reader_.is_property(*prop))
                    continue;
                const QString& name = reader_.name(*prop);
                layout_.names.push_back(name);
                if (!group_.isEmpty() && !holds_group && in_group(name, group_))
                    holds_group = true;
                std::optional<QString> tag;
                if (auto at = name_at_.constFind(name); at != name_at_.cend()) {
                    ++name_counts_[*at];
                } else if (!source_keys_.isEmpty()) {
                    tag = reader_.tag(*prop);
                    if (QString key = tag_keys_.key(*tag); !key.isEmpty() && source_keys_.contains(key))
                        outside_tags.insert(std::move(key));
                }
                layout_.outside_tags.push_back(std::move(tag));
            }
        }

        PropsPasteStats& counts = layout_.counts;
        counts = {};
        // A target whose other properties hold none of the records' tag keys gets the same
        // operations as every such target: only the buffer's own records can then conflict.
        const std::vector<size_t>* name_of_operation = &shared_names_;
        if (outside_tags.isEmpty()) {
            layout_.operations = shared_;
            counts.tag_conflicts = shared_conflicts_;
        } else {
            layout_.operations = operations_for(names_, outside_tags, counts.tag_conflicts, own_names_);
            name_of_operation = &own_names_;
        }
        bool replaces = false;
        for (qsizetype i = 0; i < layout_.operations.size(); ++i) {
            const qsizetype records = layout_.operations.at(i).sources.size();
            const qsizetype existing = name_counts_[(*name_of_operation)[size_t(i)]];
            if (existing > 0) {
                replaces = true;
                counts.replaced_records += existing;
            } else {
                counts.added_records += records;
            }
            counts.inserted_records += records;
        }
        counts.existing_elements = replaces ? 1 : 0;
        counts.existing_group_elements = holds_group ? 1 : 0;
    }

    const std::vector<NamedSources>& names_;
    const QSet<QString>& source_keys_;
    const QString group_;
    QHash<QString, size_t> name_at_;
    qsizetype shared_conflicts_ = 0;
    std::vector<size_t> shared_names_;
    QList<PropsPasteOperation> shared_;
    const PropertyReader reader_;
    TagKeyCache tag_keys_;
    std::vector<qsizetype> name_counts_;
    std::vector<size_t> own_names_;
    Layout layout_;
    bool have_ = false;
};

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
    for (const auto& [name, sources] : source_by_name)
        names.emplace_back(name, sources);

    PropsPasteStats& stats = result.stats;
    stats.targets = result.targets.size();
    const QString group = buf.is_group() ? buf.group_name.value_or(QString()) : QString();
    // The targets are planned over threads by ranges, a planner each (its layout memory is a cache
    // of its own; the sources and the targets are only read), each target's outcome in its slot.
    std::vector<std::pair<QList<PropsPasteOperation>, PropsPasteStats>> outcomes(size_t(result.targets.size()));
    for_each_range(outcomes.size(), kLeastElementsPerThread, [&](size_t begin, size_t end) {
        LayoutPlanner planner(names, source_keys, group);
        for (size_t i = begin; i < end; ++i) {
            const Layout& layout = planner.layout_of(result.targets.at(qsizetype(i))->find(u"Properties").get());
            outcomes[i] = {layout.operations, layout.counts};
        }
    });
    result.plan.reserve(result.targets.size());
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const auto& [operations, counts] = outcomes[i];
        stats += counts;   // a layout's counts hold no targets of their own
        if (!operations.isEmpty())
            result.plan.append({result.targets[qsizetype(i)], operations});
    }
    return result;
}

} // namespace kolmo
