/*
 * Builds a table that groups elements by chosen parameter values and lists, for each group, the
 * distinct values its elements hold. A first pass over the scope turns each element into a key of
 * display texts and gathers GUIDs under it; the groups are then sorted by key. A second pass reads
 * the index records of each group's GUIDs, applies the exclusions and collects values into union
 * entries, which are ordered and written out as rows. Hash containers serve for lookup only, and
 * explicit sorts fix the order of what is shown.
 */
#include "params/grouped_report.h"

#include "app/text.h"
#include "library/codepoint_order.h"
#include "params/group_by_pairs.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace kolmo {

namespace {

const QString VALUE_SEPARATOR = QStringLiteral(" | ");
// The marker gets an ordering form of its own, so it sorts among the other values like an ordinary
// text.
const QString EMPTY_MARKER_NORM = _norm(REPORT_EMPTY_MARKER);

// Distinct shown values with the form they are ordered by.
class ValueList {
public:
    // Duplicates are judged by the shown text, so a second empty value, or a raw text equal to the
    // marker, adds nothing. The ordering form kept is that of the first triple with that text.
    void add(const ValueTriple& t) {
        const bool empty = t.raw.isEmpty();
        const QString& shown = empty ? REPORT_EMPTY_MARKER : t.raw;
        if (seen_.contains(shown))
            return;
        seen_.insert(shown);
        values_.push_back({shown, empty ? EMPTY_MARKER_NORM : t.norm});
    }
    bool isEmpty() const { return values_.empty(); }

    // Sorts values_ in place, so it is not const. With no values it returns an empty text; callers
    // that want the none marker go through value_text.
    QString joined() {
        if (values_.size() == 1)
            return values_.front().first;
        // Texts of one _norm form have no order of their own: the texts themselves decide.
        std::sort(values_.begin(), values_.end(), [](const auto& a, const auto& b) {
            // A non-zero result settles the order; zero means equal ordering forms and falls
            // through to the shown texts.
            if (const int c = codepoint_compare(a.second, b.second))
                return c < 0;
            return codepoint_less(a.first, b.first);
        });
        QString out;
        for (size_t i = 0; i < values_.size(); ++i) {
            if (i)
                out += VALUE_SEPARATOR;
            out += values_[i].first;
        }
        return out;
    }

private:
    QSet<QString> seen_;
    std::vector<std::pair<QString, QString>> values_;   // (shown, ordering form)
};

QString value_text(ValueList& values) { return values.isEmpty() ? REPORT_NONE_MARKER : values.joined(); }

// Returns null for an empty GUID. The record still belongs to the index, so the pointer must not
// outlive it.
const ItemRecord* record_of(const ParamIndex& index, const QString& guid) {
    return guid.isEmpty() ? nullptr : index.item_props.find(guid);
}

// Texts ordered by lower-cased form, ties by the texts, joined.
QString lower_sorted_joined(const QSet<QString>& texts, const QString& separator) {
    // QSet iterates in no defined order, so the sort is what makes the output repeatable. The
    // lowered form is computed once per text, not in every comparison. For example, {"b", "a",
    // "A"} with "; " gives "A; a; b": both forms of "a" tie, and "A" has the lower code point.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(size_t(texts.size()));
    for (const QString& t : texts)
        keyed.push_back({lower(t), t});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (const int c = codepoint_compare(a.first, b.first))
            return c < 0;
        return codepoint_less(a.second, b.second);
    });
    QString out;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i)
            out += separator;
        out += keyed[i].second;
    }
    return out;
}

// What one full name contributes: its split and whether the exclusions drop it.
struct NameInfo {
    QString group;
    QString name;
    bool excluded = false;
};

// Texts that differ only in case collapse into one, so lookups in the result must pass lowered
// text as well.
QSet<QString> lowered(const QSet<QString>& texts) {
    QSet<QString> out;
    for (const QString& t : texts)
        out.insert(lower(t));
    return out;
}

// One summary row of a group before it is written out: a merged tag or one (full name, tag).
struct UnionEntry {
    bool merged = false;
    QString full_name;   // empty when merged
    QString tag;
    ValueList values;
    QSet<QString> params;
    QString key_first;   // the ordering key, lower-cased
    QString key_second;
};

// Finds or creates the entries of one group. The entries sit in a vector and the two maps hold
// positions in it; separate maps keep a merged tag from ever meeting a (full name, tag) pair. All
// entry() calls must come before ordered().
class GroupUnion {
public:
    UnionEntry& entry(bool merged, const QString& full_name, const QString& tag) {
        // -1 stands for "not present", as real positions start at 0.
        const qsizetype at = merged ? by_tag_.value(tag, -1) : by_param_.value({full_name, tag}, -1);
        if (at >= 0)
            return entries_[size_t(at)];
        const qsizetype pos = qsizetype(entries_.size());
        if (merged)
            by_tag_.insert(tag, pos);
        else
            by_param_.insert({full_name, tag}, pos);
        // The returned reference is valid only until the next entry() call that adds one, because
        // the vector may reallocate then.
        UnionEntry& e = entries_.emplace_back();
        e.merged = merged;
        e.full_name = merged ? QString() : full_name;
        e.tag = tag;
        e.key_first = lower(merged ? tag : full_name);
        e.key_second = merged ? QString() : lower(tag);
        return e;
    }

    // Merged tags first by tag, then parameters by full name and tag, case ignored; stable.
    std::vector<UnionEntry>& ordered() {
        // Sorting moves entries while by_tag_ and by_param_ keep the old positions, so entry()
        // would return wrong entries after this.
        std::stable_sort(entries_.begin(), entries_.end(), [](const UnionEntry& a, const UnionEntry& b) {
            if (a.merged != b.merged)
                return a.merged;
            if (const int c = codepoint_compare(a.key_first, b.key_first))
                return c < 0;
            return codepoint_less(a.key_second, b.key_second);
        });
        return entries_;
    }

private:
    std::vector<UnionEntry> entries_;
    QHash<QString, qsizetype> by_tag_;
    QHash<ParamTagPair, qsizetype> by_param_;
};

// Compares cell by cell, and the first difference decides; if one key is a prefix of the other,
// the shorter comes first. Keys of one report all have the same length, one cell per group_by
// pair.
bool key_less(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (const int c = codepoint_compare(a[i], b[i]))
            return c < 0;
    return a.size() < b.size();
}

} // namespace

// An absent value gives an empty text, while a present but empty one gives the marker, so the two
// stay distinguishable.
QString _display_value(const std::optional<QString>& v) {
    if (!v)
        return QString();
    return v->isEmpty() ? REPORT_EMPTY_MARKER : *v;
}

// An empty tag accepts the values of every tag. A missing record, parameter or matching tag all
// end in the none marker.
QString _get_element_group_value(const ParamIndex& index, const QString& guid, const QString& param, const QString& tag) {
    ValueList values;
    if (const ItemRecord* record = record_of(index, guid))
        if (const QList<ValueTriple>* triples = record->find(param))
            for (const ValueTriple& t : *triples)
                if (tag.isEmpty() || t.tag == tag)
                    values.add(t);
    return value_text(values);
}

QString _get_element_value_by_tag_any_param(const ParamIndex& index, const QString& guid, const QString& tag) {
    // Without this check an empty tag would match the untagged values of every parameter.
    if (tag.isEmpty())
        return REPORT_NONE_MARKER;
    ValueList values;
    if (const ItemRecord* record = record_of(index, guid))
        for (const auto& entry : *record)
            for (const ValueTriple& t : entry.second)
                if (t.tag == tag)
                    values.add(t);
    return value_text(values);
}

QList<xml::ElementPtr> report_scope(const QList<xml::ElementPtr>& all_items, const QList<xml::ElementPtr>& filtered,
                                    bool filtered_chosen) {
    // A chosen filter that matched nothing falls back to all items rather than giving an empty
    // scope.
    return filtered_chosen && !filtered.isEmpty() ? filtered : all_items;
}

GroupedReport build_grouped_report(const ParamIndex& index, const QList<xml::ElementPtr>& scope,
                                   const GuidPathLookup& path_of, const GroupedReportOptions& options) {
    const bool merge = options.merge_by_tag;
    GroupedReport report;
    // Counts the whole scope, including elements skipped below for an empty Guid.
    report.elements = scope.size();
    for (const auto& [p, t] : options.group_by)
        report.headers.append(merge && !t.isEmpty() ? QStringLiteral("Tag[[") + t + QStringLiteral("]]") : _pair_to_label(p, t));
    // The header order here must match the order in which cells are appended to each row at the
    // end.
    report.headers << QStringLiteral("Группа") << QStringLiteral("Параметр") << QStringLiteral("Tag") << QStringLiteral("Значения");
    if (options.include_guids)
        report.headers << QStringLiteral("GUIDs");
    if (options.include_paths)
        report.headers << QStringLiteral("Пути");

    // Group map: key -> GUIDs in scope order.
    QHash<QStringList, qsizetype> group_at;
    std::vector<std::pair<QStringList, QStringList>> groups;
    for (const xml::ElementPtr& element : scope) {
        const QString guid = element->get(u"Guid");
        if (guid.isEmpty())
            continue;
        QStringList key;
        key.reserve(options.group_by.size());
        // Uses the same merge test as the headers, so heading and cell agree. Several values form
        // one cell: an element with values A and B gets the key "A | B" and is grouped apart from
        // elements with only A or only B. With no group_by pairs every key is empty and all
        // elements share one group.
        for (const auto& [p, t] : options.group_by)
            key.append(merge && !t.isEmpty() ? _get_element_value_by_tag_any_param(index, guid, t)
                                             : _get_element_group_value(index, guid, p, t));
        auto it = group_at.constFind(key);
        if (it == group_at.cend()) {
            // The position is taken before the push_back, so it is the index the new group is
            // about to get.
            it = group_at.insert(key, qsizetype(groups.size()));
            groups.push_back({key, {}});
        }
        groups[size_t(*it)].second.append(guid);
    }
    // From here on the positions in group_at no longer match; the map is not read again.
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return key_less(a.first, b.first); });
    report.groups = qsizetype(groups.size());

    const QSet<QString> excluded_groups = lowered(options.exclusions.groups);
    const QSet<QString> excluded_params = lowered(options.exclusions.params);
    const QSet<QString> excluded_tags = lowered(options.exclusions.tags);
    QHash<QString, NameInfo> names;       // full name -> split and verdict, worked out once
    QHash<QString, bool> tag_excluded;    // tag -> dropped
    // The reference points into the hash, and a later insert can rehash it, so use the result
    // before calling name_info with another name.
    const auto name_info = [&](const QString& full_name) -> const NameInfo& {
        auto it = names.find(full_name);
        if (it == names.end()) {
            auto [group, name] = report_split_name(full_name);
            const bool excluded = (!excluded_groups.isEmpty() && excluded_groups.contains(lower(group))) ||
                                  (!excluded_params.isEmpty() && excluded_params.contains(lower(name)));
            it = names.insert(full_name, {std::move(group), std::move(name), excluded});
        }
        return *it;
    };
    // Untagged values are never dropped by tag, even if the exclusions contain an empty text.
    const auto drops_tag = [&](const QString& tag) {
        if (tag.isEmpty() || excluded_tags.isEmpty())
            return false;
        auto it = tag_excluded.find(tag);
        if (it == tag_excluded.end())
            it = tag_excluded.insert(tag, excluded_tags.contains(lower(tag)));
        return *it;
    };

    // Exclusions act only on the rows below. Keys were built without them, so an excluded
    // parameter can still be a grouping column, and a group with everything excluded yields no
    // rows though report.groups counts it.
    for (auto& [key, guids] : groups) {
        GroupUnion group_union;
        for (const QString& guid : guids) {
            const ItemRecord* record = index.item_props.find(guid);
            if (!record)
                continue;
            for (const auto& [full_name, triples] : *record) {
                const NameInfo* info = nullptr;
                for (const ValueTriple& t : triples) {
                    if (drops_tag(t.tag))
                        continue;
                    // The name is looked up only once a value passes the tag check, and at most
                    // once per parameter of a record.
                    if (!info)
                        info = &name_info(full_name);
                    // The verdict holds for the full name, so its remaining triples are skipped
                    // too.
                    if (info->excluded)
                        break;
                    // When merging, tag T under parameters X and Y fills one entry with both names
                    // in params; untagged values still get one entry per full name.
                    UnionEntry& e = group_union.entry(merge && !t.tag.isEmpty(), full_name, t.tag);
                    e.values.add(t);
                    e.params.insert(full_name);
                }
            }
        }

        // Both cells describe the whole group, so they are built once and repeated on each of its
        // rows.
        QString guid_cell, path_cell;
        if (options.include_guids)
            guid_cell = guids.join(QLatin1Char(';'));
        if (options.include_paths) {
            QSet<QString> items;
            for (const QString& guid : guids) {
                const QString path = path_of ? path_of(guid) : QString();
                // Without GUIDs, elements with the same path collapse into one item; the
                // "guid=path" form keeps them apart. Elements with no path are left out.
                if (!path.isEmpty())
                    items.insert(options.include_guids ? guid + QLatin1Char('=') + path : path);
            }
            path_cell = lower_sorted_joined(items, QStringLiteral(";"));
        }

        for (UnionEntry& e : group_union.ordered()) {
            QString group, name;
            if (e.merged) {
                QSet<QString> group_set, name_set;
                for (const QString& full_name : e.params) {
                    const NameInfo& info = name_info(full_name);
                    group_set.insert(info.group);
                    name_set.insert(info.name);
                }
                // Parameters from one group show its name; two or more different groups show the
                // mixed marker instead.
                group = group_set.size() == 1 ? *group_set.cbegin() : REPORT_MIXED_GROUPS;
                name = lower_sorted_joined(name_set, QStringLiteral(" / "));
            } else {
                const NameInfo& info = name_info(e.full_name);
                group = info.group;
                name = info.name;
            }
            QStringList row = key;
            // The values cell has at least one value, since each entry is given a triple as soon
            // as it is created.
            row << group << name << e.tag << e.values.joined();
            if (options.include_guids)
                row << guid_cell;
            if (options.include_paths)
                row << path_cell;
            report.rows.append(std::move(row));
        }
    }
    return report;
}

QString grouped_report_summary(const GroupedReport& report) {
    // Each arg() fills the lowest-numbered place left, so the calls must keep the order groups,
    // rows, elements.
    return QStringLiteral("Групп: %1; строк в отчёте: %2; элементов в анализе: %3")
        .arg(report.groups)
        .arg(report.rows.size())
        .arg(report.elements);
}

} // namespace kolmo
