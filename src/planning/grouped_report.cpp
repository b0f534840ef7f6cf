/*
 * Builds a table report over a set of elements, grouped by the values they hold for the chosen
 * parameter/tag pairs. Each element with a Guid gets a key of displayed values, and elements with
 * equal keys form a group. For each group the parameter records of its elements are gathered into
 * one entry per parameter and tag, or per tag when merging, and each entry becomes a row. Names
 * and tags are numbered once per build, so gathering works on integers while sorting and
 * exclusions use prepared lower-cased forms. The text helpers also serve to show a single
 * element's values.
 */
#include "planning/grouped_report.h"

#include "app/text.h"
#include "library/codepoint_order.h"
#include "planning/group_by_pairs.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>
#include <vector>

namespace kolmo {

namespace {

const QString VALUE_SEPARATOR = QStringLiteral(" | ");
const QString EMPTY_MARKER_NORM = _norm(REPORT_EMPTY_MARKER);

// Distinct shown values with the form they are ordered by. Values are gathered as met and made
// distinct once, when joined: a group repeats a few values many times, and a set per row costs
// more than the sort.
class ValueList {
public:
    // An empty raw text becomes the marker for an empty value, so it still counts as a value and
    // differs from having none at all.
    void add(const ValueTriple& t) {
        if (t.raw.isEmpty())
            values_.push_back({REPORT_EMPTY_MARKER, EMPTY_MARKER_NORM});
        else
            values_.push_back({t.raw, t.norm});
    }
    bool isEmpty() const { return values_.empty(); }

    // Sorts in place, so the order of adding is lost. Values b, a, b whose ordering forms equal
    // their texts come out as "a | b".
    QString joined() {
        // Texts of one _norm form have no order of their own: the texts themselves decide.
        std::sort(values_.begin(), values_.end(), [](const auto& a, const auto& b) {
            if (const int c = codepoint_compare(a.second, b.second))
                return c < 0;
            return codepoint_less(a.first, b.first);
        });
        QString out;
        for (size_t i = 0; i < values_.size(); ++i) {
            // Equal texts with equal ordering forms are neighbours after the sort, so comparing
            // with the one before is enough. The first value is always written, which keeps the
            // separator test on i correct.
            if (i && values_[i].first == values_[i - 1].first)
                continue;
            if (i)
                out += VALUE_SEPARATOR;
            out += values_[i].first;
        }
        return out;
    }

private:
    std::vector<std::pair<QString, QString>> values_;   // (shown, ordering form)
};

// No values at all give the none marker, where joined() would give an empty text.
QString value_text(ValueList& values) { return values.isEmpty() ? REPORT_NONE_MARKER : values.joined(); }

// Gives null for an empty Guid as well as for one the lookup does not find, so callers test a
// single pointer.
const ItemRecord* record_of(const ParamIndex& index, const QString& guid) {
    return guid.isEmpty() ? nullptr : index.item_props.find(guid);
}

// Texts ordered by lower-cased form, ties by the texts, joined.
QString lower_sorted_joined(const QSet<QString>& texts, const QString& separator) {
    // A set has no dependable order; sorting with the text itself as tie-break makes the cell the
    // same on each run.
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

// Texts that differ only in case collapse into one.
QSet<QString> lowered(const QSet<QString>& texts) {
    QSet<QString> out;
    for (const QString& t : texts)
        out.insert(lower(t));
    return out;
}

// What one full name contributes: its split, lower-cased forms and whether the exclusions drop it.
struct NameInfo {
    QString group;
    QString name;
    QString lowered;        // the full name, for the row order
    QString lowered_name;   // the name, for the order of merged names
    bool excluded = false;
};

struct TagInfo {
    QString lowered;
    bool dropped = false;
};

// The names and tags one build meets, each worked out once and numbered.
class BuildTexts {
public:
    // The exclusions are lower-cased once here, because names and tags are lower-cased before they
    // are looked up in them.
    explicit BuildTexts(const ReportExclusions& exclusions)
        : groups_(lowered(exclusions.groups)), params_(lowered(exclusions.params)), tags_(lowered(exclusions.tags)) {}

    int name_id(const QString& full_name) {
        return id_of(full_name, name_by_text_, [&] {
            auto [group, name] = report_split_name(full_name);
            // Either the group or the bare name is enough to exclude; the full name is not
            // compared with the exclusions.
            const bool excluded = (!groups_.isEmpty() && groups_.contains(lower(group))) ||
                                  (!params_.isEmpty() && params_.contains(lower(name)));
            QString lowered_name = lower(name);
            names_.push_back({std::move(group), std::move(name), lower(full_name), std::move(lowered_name), excluded});
            return int(names_.size() - 1);
        });
    }
    int tag_id(const QString& tag) {
        return id_of(tag, tag_by_text_, [&] {
            QString lowered_tag = lower(tag);
            // An untagged value is kept even if the excluded tags contain an empty text.
            const bool dropped = !tag.isEmpty() && tags_.contains(lowered_tag);
            tag_infos_.push_back({std::move(lowered_tag), dropped});
            return int(tag_infos_.size() - 1);
        });
    }
    const NameInfo& name(int id) const { return names_[size_t(id)]; }
    const TagInfo& tag(int id) const { return tag_infos_[size_t(id)]; }

private:
    // Runs make only for a text not met before. It must append the info and return its index,
    // which from then on is the text's number.
    template <class Make>
    static int id_of(const QString& text, QHash<QString, int>& by_text, Make&& make) {
        auto it = by_text.constFind(text);
        if (it == by_text.cend())
            it = by_text.insert(text, make());
        return *it;
    }

    QSet<QString> groups_, params_, tags_;
    // Deques keep references from name() and tag() valid when further entries are appended, which
    // a vector would not.
    std::deque<NameInfo> names_;
    std::deque<TagInfo> tag_infos_;
    QHash<QString, int> name_by_text_, tag_by_text_;
};

// One summary row of a group before it is written out: a merged tag or one (full name, tag).
struct UnionEntry {
    bool merged = false;
    int name = -1;       // the parameter's; -1 when merged
    int tag = -1;
    QString tag_text;
    ValueList values;
    QList<int> params;   // merged only: the distinct full names carrying the tag
};

// Gathers the values of one group, with one entry per merged tag or per (full name, tag). Entries
// are found through a packed integer key and keep the order in which they were first met.
class GroupUnion {
public:
    GroupUnion(bool merge_by_tag, BuildTexts& texts) : merge_(merge_by_tag), texts_(texts) {}

    void add(int name, int tag, const ValueTriple& t) {
        const bool merged = merge_ && !t.tag.isEmpty();
        // Ids are non-negative ints, so an unmerged key never reaches the top bit, and that bit
        // marks merged ones. Name 2 with tag 3 gives 0x0000000200000003, merged tag 3 gives
        // 0x8000000000000003.
        const quint64 key = merged ? (quint64(1) << 63) | quint64(tag) : (quint64(name) << 32) | quint64(tag);
        auto it = at_.constFind(key);
        if (it == at_.cend()) {
            it = at_.insert(key, entries_.size());
            UnionEntry& e = entries_.emplace_back();
            e.merged = merged;
            e.name = merged ? -1 : name;
            e.tag = tag;
            e.tag_text = t.tag;
        }
        UnionEntry& e = entries_[size_t(*it)];
        e.values.add(t);
        // A name can bring the same tag in many elements of the group; the set lets it into params
        // once without searching the list.
        if (merged && !merged_params_.contains((quint64(tag) << 32) | quint64(name))) {
            merged_params_.insert((quint64(tag) << 32) | quint64(name));
            e.params.append(name);
        }
    }

    // Merged tags first by tag, then parameters by full name and tag, case ignored; stable.
    std::vector<UnionEntry*> ordered() {
        std::vector<UnionEntry*> out;
        out.reserve(entries_.size());
        for (UnionEntry& e : entries_)
            out.push_back(&e);
        // Sorts pointers, so the entries with their value lists are not moved. Tags that differ
        // only in case compare equal here and stay in the order met.
        std::stable_sort(out.begin(), out.end(), [this](const UnionEntry* a, const UnionEntry* b) {
            if (a->merged != b->merged)
                return a->merged;
            const QString& a_tag = texts_.tag(a->tag).lowered;
            const QString& b_tag = texts_.tag(b->tag).lowered;
            if (a->merged)
                return codepoint_less(a_tag, b_tag);
            if (const int c = codepoint_compare(texts_.name(a->name).lowered, texts_.name(b->name).lowered))
                return c < 0;
            return codepoint_less(a_tag, b_tag);
        });
        return out;
    }

private:
    bool merge_;
    BuildTexts& texts_;
    std::deque<UnionEntry> entries_;
    QHash<quint64, size_t> at_;
    QSet<quint64> merged_params_;   // (tag, full name) of the merged entries
};

// Группа and Параметр of a merged row: the one group of its parameters or "Разные", and their
// distinct names in lower-cased order joined by " / ".
std::pair<QString, QString> merged_names(const QList<int>& params, const BuildTexts& texts) {
    // The list is never empty: add() appends the first name in the same call that creates the
    // merged entry.
    const NameInfo& first = texts.name(params.front());
    if (params.size() == 1)
        return {first.group, first.name};
    QString group = first.group;
    std::vector<const NameInfo*> names;
    for (const int id : params) {
        const NameInfo& info = texts.name(id);
        // One differing group is enough for the mixed text, and groups are compared with case.
        if (info.group != first.group)
            group = REPORT_MIXED_GROUPS;
        names.push_back(&info);
    }
    std::sort(names.begin(), names.end(), [](const NameInfo* a, const NameInfo* b) {
        if (const int c = codepoint_compare(a->lowered_name, b->lowered_name))
            return c < 0;
        return codepoint_less(a->name, b->name);
    });
    QString joined;
    for (size_t i = 0; i < names.size(); ++i) {
        // The same name can come from full names in different groups; it is shown once.
        if (i && names[i]->name == names[i - 1]->name)
            continue;
        if (i)
            joined += QStringLiteral(" / ");
        joined += names[i]->name;
    }
    return {group, joined};
}

// Compares part by part, and the first difference decides: (a, z) comes before (b, a). Where one
// key begins the other, the shorter is first.
bool key_less(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (const int c = codepoint_compare(a[i], b[i]))
            return c < 0;
    return a.size() < b.size();
}

} // namespace

// Keeps a missing value, shown as nothing, apart from a present but empty one, shown as the
// marker.
QString _display_value(const std::optional<QString>& v) {
    if (!v)
        return QString();
    return v->isEmpty() ? REPORT_EMPTY_MARKER : *v;
}

QString _get_element_group_value(const ParamIndex& index, const QString& guid, const QString& param, const QString& tag) {
    ValueList values;
    if (const ItemRecord* record = record_of(index, guid))
        if (const std::optional<TripleList> triples = record->find(param))
            for (const ValueTriple& t : *triples)
                if (tag.isEmpty() || t.tag == tag)
                    values.add(t);
    return value_text(values);
}

QString _get_element_value_by_tag_any_param(const ParamIndex& index, const QString& guid, const QString& tag) {
    if (tag.isEmpty())
        return REPORT_NONE_MARKER;
    // Looks through every parameter of the element, since a merged tag may sit under any of them;
    // tags are compared with case.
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
    // A chosen filter that holds no elements falls back to all items rather than giving an empty
    // report.
    return filtered_chosen && !filtered.isEmpty() ? filtered : all_items;
}

GroupedReport build_grouped_report(const ParamIndex& index, const QList<xml::ElementPtr>& scope,
                                   const QHash<QString, QString>& paths, const GroupedReportOptions& options) {
    const bool merge = options.merge_by_tag;
    GroupedReport report;
    // Counts the whole scope, including elements without a Guid that join no group.
    report.elements = scope.size();
    for (const auto& [p, t] : options.group_by)
        report.headers.append(merge && !t.isEmpty() ? QStringLiteral("Tag[[") + t + QStringLiteral("]]") : _pair_to_label(p, t));
    // The column order here must match the order in which the row cells are appended below,
    // optional columns included.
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
        // The parts are joined texts, so elements holding b, a and a, b under one pair land in the
        // same group. With no pairs chosen the key is empty and all elements with a Guid form one
        // group.
        for (const auto& [p, t] : options.group_by)
            key.append(merge && !t.isEmpty() ? _get_element_value_by_tag_any_param(index, guid, t)
                                             : _get_element_group_value(index, guid, p, t));
        auto it = group_at.constFind(key);
        if (it == group_at.cend()) {
            it = group_at.insert(key, qsizetype(groups.size()));
            groups.push_back({key, {}});
        }
        groups[size_t(*it)].second.append(guid);
    }
    // This ends the use of group_at, whose indices refer to the unsorted order. Keys are distinct,
    // so there are no ties to keep stable.
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return key_less(a.first, b.first); });
    // Taken before exclusions apply: a group left without entries gives no rows but is still
    // counted.
    report.groups = qsizetype(groups.size());

    // Shared by all groups, so a name or tag that recurs in later groups keeps its number and is
    // not worked out again.
    BuildTexts texts(options.exclusions);
    for (auto& [key, guids] : groups) {
        // Fresh for each group, so values do not carry over from one group to the next.
        GroupUnion group_union(merge, texts);
        for (const QString& guid : guids) {
            const ItemRecord* record = index.item_props.find(guid);
            // Such an element adds no values but stays in its group, and so in the GUID and path
            // cells.
            if (!record)
                continue;
            for (const auto& [full_name, triples] : *record) {
                const int name = texts.name_id(full_name);
                if (texts.name(name).excluded)
                    continue;
                for (const ValueTriple& t : triples) {
                    const int tag = texts.tag_id(t.tag);
                    if (!texts.tag(tag).dropped)
                        group_union.add(name, tag, t);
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
                const QString path = paths.value(guid);
                // A Guid that has no path, or an empty one, is left out of the cell.
                if (!path.isEmpty())
                    items.insert(options.include_guids ? guid + QLatin1Char('=') + path : path);
            }
            path_cell = lower_sorted_joined(items, QStringLiteral(";"));
        }

        for (UnionEntry* e : group_union.ordered()) {
            const auto [group, name] = e->merged ? merged_names(e->params, texts)
                                                 : std::pair{texts.name(e->name).group, texts.name(e->name).name};
            QStringList row;
            row.reserve(report.headers.size());
            // Appending the key list adds each of its parts as a separate cell, one per group-by
            // header. The values are not tested for emptiness, since an entry is created together
            // with its first value.
            row << key << group << name << e->tag_text << e->values.joined();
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
    return QStringLiteral("Групп: %1; строк в отчёте: %2; элементов в анализе: %3")
        .arg(report.groups)
        .arg(report.rows.size())
        .arg(report.elements);
}

} // namespace kolmo
