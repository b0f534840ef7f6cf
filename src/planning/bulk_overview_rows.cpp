#include "planning/bulk_overview_rows.h"

#include "app/constants.h"
#include "app/parallel_ranges.h"
#include "app/text.h"
#include "library/codepoint_order.h"
#include "planning/assignment_plan.h"
#include "params/tag_grammar.h"
#include "params/tag_key_cache.h"
#include "params/value_conversion.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <deque>
#include <mutex>

namespace kolmo {

QStringList TextCounts::non_empty() const {
    QStringList out;
    for (const auto& [text, n] : items())
        if (!text.isEmpty())
            out.append(text);
    return out;
}

ParamRowKey param_row_key(const QString& name) {
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {NO_GROUP_TITLE, name};
    return {name.left(bar), name.mid(bar + 1)};
}

QString param_row_full_name(const ParamRowKey& key) {
    if (key.group == NO_GROUP_TITLE)
        return key.param_name;
    return key.group + QLatin1Char('|') + key.param_name;
}

bool holds_same_lists(const ParamRowData& a, const ParamRowData& b) {
    const auto same = [](const auto& x, const auto& y) { return x.constData() == y.constData() && x.size() == y.size(); };
    return same(a.elements, b.elements) && same(a.values.items(), b.values.items()) && same(a.tags.items(), b.tags.items());
}

ParamRowNames::ParamRowNames(const ParamRowKey& key) : grouped_(key.group + QLatin1Char('|') + key.param_name) {
    if (key.group == NO_GROUP_TITLE && !key.param_name.contains(QLatin1Char('|')))
        bare_ = key.param_name;
}

size_t qHash(const ParamRowKey& key, size_t seed) noexcept {
    return qHashMulti(seed, key.group, key.param_name);
}

namespace {

// A property whose only attributes are Name, Value and Tag takes its editor from its tag alone,
// so the editors of a walk are worked out once per tag text.
bool standard_attribute(const QString& name) {
    if (name == u"Name" || name == u"Value" || name == u"Tag")
        return true;
    return name.compare(u"Name", Qt::CaseInsensitive) == 0 || name.compare(u"Value", Qt::CaseInsensitive) == 0 ||
           name.compare(u"Tag", Qt::CaseInsensitive) == 0;
}

// Only the list and yes/no editors show anything but the trimmed value.
bool shown_as_stored(const std::optional<KolmoValueEditorSpec>& s) {
    return !s || (s->kind() != u"bool" && s->kind() != u"combo");
}

} // namespace

bool editor_from_tag_alone(const xml::Element& prop) {
    for (const auto& a : prop.attributes())
        if (!standard_attribute(a.first))
            return false;
    return true;
}

bool EditorCache::same_as_last(const xml::ElementPtr& prop) const {
    if (!has_last_)
        return false;
    const QString* tag = nullptr;
    for (const auto& a : prop->attributes()) {
        if (!tag && a.first == u"Tag")
            tag = &a.second;
        else if (!standard_attribute(a.first))
            return false;
    }
    static const QString none;
    const QString& text = tag ? *tag : none;
    return text.constData() == last_tag_.constData() && text.size() == last_tag_.size();
}

std::optional<KolmoValueEditorSpec> EditorCache::spec(const xml::ElementPtr& prop) {
    static const QString none;
    const QString* tag = nullptr;
    for (const auto& a : prop->attributes()) {   // in place: no copies of the texts
        if (!tag && a.first == u"Tag")
            tag = &a.second;
        else if (!standard_attribute(a.first))
            return _property_editor_spec(prop);
    }
    const QString& text = tag ? *tag : none;
    // Runs of properties share one stored tag text: the same characters, held here, are not
    // looked up again.
    if (has_last_ && text.constData() == last_tag_.constData() && text.size() == last_tag_.size())
        return last_spec_;
    auto it = by_tag_.constFind(text);
    if (it == by_tag_.cend())
        it = by_tag_.insert(text, _property_editor_spec(prop));
    last_tag_ = text;
    last_spec_ = *it;
    has_last_ = true;
    return last_spec_;
}

QString EditorCache::display(const xml::ElementPtr& prop, const QString& stored,
                             const std::optional<KolmoValueEditorSpec>& s) {
    if (shown_as_stored(s))
        return stored;
    return _kolmo_display_value(stored, std::nullopt, prop);
}

QString EditorCache::display(const xml::ElementPtr& prop) {
    return display(prop, strip(prop->get(u"Value")), spec(prop));
}

QString EditorCache::storage(const xml::ElementPtr& prop, const QString& value) {
    const std::optional<KolmoValueEditorSpec> s = spec(prop);
    if (shown_as_stored(s))
        return strip(value);
    return _kolmo_storage_value(value, std::nullopt, prop);
}

namespace {

// Stored texts counted, trimmed, into a TextCounts. A document keeps one copy of a repeated value,
// so they are first counted by the copy itself (its address in the tree): most occurrences then
// cost a pointer look-up, and each copy is trimmed and hashed once, when the counts are handed on.
// Texts that are not shared (elements made one by one) are counted by their characters instead.
class StoredCounts {
public:
    explicit StoredCounts(TextCounts& out) : out_(&out) {}
    void add(const QString* text) {   // null: the attribute is absent
        if (!by_copy_) {
            out_->add(text ? strip(*text) : QString());
            return;
        }
        ++occurrences_;
        copies_.add(text);
        if (occurrences_ >= 256 && copies_.size() * 2 > occurrences_)
            by_characters();
    }
    // Hands the counts so far on, in order of first occurrence; later texts are counted there directly.
    void by_characters() {
        flush();
        by_copy_ = false;
    }
    void flush() {
        for (const auto& [text, n] : copies_.items())
            out_->add(text ? strip(*text) : QString(), n);
        copies_.clear();
    }

private:
    TextCounts* out_;
    bool by_copy_ = true;
    qsizetype occurrences_ = 0;
    OrderedCounts<const QString*> copies_;
};

struct Collected {
    QList<std::shared_ptr<ParamRowData>> rows;
    // The distinct editors of each row's occurrences, at most two (two already mean none).
    QHash<const ParamRowData*, QList<KolmoValueEditorSpec>> specs;
    EditorCache editors;
    // Rows with an occurrence whose display value is not its stored one; every other row's
    // stored values are its display values, counted once.
    QSet<const ParamRowData*> shown_differently;
    // Whether every element of the walk is a node of its own with a Guid of its own (or none):
    // then the occurrences of one element in a row are next to each other.
    bool elements_distinct = true;
};

// Files occurrences into their rows, one at a time.
class Collector {
public:
    // Rows built before over the same elements, looked up by their first property.
    explicit Collector(const QList<OverviewRow>* earlier = nullptr) {
        if (!earlier)
            return;
        earlier_.reserve(earlier->size());
        for (const OverviewRow& r : *earlier)
            if (r.data && !r.data->elements.isEmpty())
                earlier_.insert(r.data->elements.first().property.get(), r.data.get());
    }

    void add(const xml::ElementPtr& elem, const xml::ElementPtr& prop, const QString& guid, const QString& caption) {
        // Name, Value and Tag in one pass over the attributes (the first of each, as get() reads),
        // read where they are stored.
        static const QString none;
        const QString* name = nullptr;
        const QString* value = nullptr;
        const QString* tag = nullptr;
        bool tag_only = true;
        for (const auto& a : prop->attributes()) {
            if (!name && a.first == u"Name")
                name = &a.second;
            else if (!value && a.first == u"Value")
                value = &a.second;
            else if (!tag && a.first == u"Tag")
                tag = &a.second;
            else if (!standard_attribute(a.first))
                tag_only = false;
        }
        if (!name)
            name = &none;
        auto named = by_name_.find(*name);
        if (named == by_name_.end())
            named = by_name_.insert(*name, {row_for(*name, prop), {}, {}, false, true});
        Named& slot = *named;
        if (!slot.building)
            return;
        Building& building = *slot.building;
        ParamRowData* row = building.row;
        // A Name's occurrences mostly carry one tag: its editor, once filed, is filed again for nothing.
        if (!tag_only || !slot.spec_known || (tag ? *tag : none) != slot.tag) {
            slot.spec = out_.editors.spec(prop);
            slot.spec_known = tag_only;
            slot.tag = tag ? *tag : none;
            slot.as_stored = shown_as_stored(slot.spec);
            if (slot.spec) {
                QList<KolmoValueEditorSpec>& specs = out_.specs[row];
                if (specs.size() < 2 && !specs.contains(*slot.spec))
                    specs.append(*slot.spec);
            }
        }
        if (slot.as_stored && !building.values_shown) {
            building.values.add(value);
        } else {
            // Shown through a list or yes/no editor: counted by the text shown, from here on.
            if (!building.values_shown) {
                building.values.by_characters();
                building.values_shown = true;
            }
            const QString stored = value ? strip(*value) : QString();
            const QString shown = out_.editors.display(prop, stored, slot.spec);
            if (shown != stored)
                out_.shown_differently.insert(row);
            row->display_values.add(shown);
        }
        building.tags.add(tag);
        building.add(elem, prop, guid, caption);
    }

    Collected finish() {
        for (Building& b : building_) {
            b.finish();
            b.values.flush();
            b.tags.flush();
        }
        for (const auto& row : out_.rows) {
            row->editors = out_.specs.value(row.get());
            if (!out_.shown_differently.contains(row.get())) {
                row->values = row->display_values;
                continue;
            }
            for (const BulkEntry& e : std::as_const(row->elements))   // shared with the earlier row: no copy
                row->values.add(strip(e.property->get(u"Value")));
        }
        return std::move(out_);
    }

private:
    // A row's occurrences while they are filed. A row built before over the same elements whose
    // occurrences start the same way lends its list: while the new ones match it nothing is
    // copied, and a row found unchanged shares the earlier list instead of a copy of it.
    struct Building {
        Building(ParamRowData* r, const ParamRowData* e)
            : row(r), earlier(e ? &e->elements : nullptr), values(r->display_values), tags(r->tags) {
            if (e)   // the earlier row's distinct values: about as many as this one will have
                r->display_values.reserve(e->display_values.size());
        }
        ParamRowData* row;
        const QList<BulkEntry>* earlier;
        qsizetype matched = 0;
        bool own = false;   // the row's list is its own (the earlier one stopped matching)
        // Values are counted as stored until one is shown otherwise.
        bool values_shown = false;
        StoredCounts values;
        StoredCounts tags;

        void add(const xml::ElementPtr& elem, const xml::ElementPtr& prop, const QString& guid, const QString& caption) {
            if (!own) {
                if (earlier && matched < earlier->size()) {
                    const BulkEntry& e = (*earlier)[matched];
                    if (e.element == elem && e.property == prop && same_text(e.guid, guid) && same_text(e.caption, caption)) {
                        ++matched;
                        return;
                    }
                }
                take_matched();
            }
            row->elements.append({elem, prop, guid, caption});
        }
        void finish() {
            if (own)
                return;
            if (earlier && matched == earlier->size())
                row->elements = *earlier;
            else
                take_matched();
        }

    private:
        static bool same_text(const QString& a, const QString& b) {
            return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
        }
        void take_matched() {
            own = true;
            if (earlier && matched > 0)
                row->elements = earlier->first(matched);
        }
    };

    // Names repeat across elements: each distinct Name is split into its row key once.
    Building* row_for(const QString& name, const xml::ElementPtr& first_prop) {
        ParamRowKey key = param_row_key(name);
        if (key.param_name.isEmpty())
            return nullptr;
        Building*& building = by_key_[key];
        if (!building) {
            auto row = std::make_shared<ParamRowData>();
            row->full_name = param_row_full_name(key);
            row->group = std::move(key.group);
            row->param_name = std::move(key.param_name);
            out_.rows.append(row);
            building = &building_.emplace_back(row.get(), earlier_.value(first_prop.get()));
        }
        return building;
    }

    // A distinct Name: its row, and the editor of the tag it was last met with.
    struct Named {
        Building* building;
        QString tag;
        std::optional<KolmoValueEditorSpec> spec;
        bool spec_known;
        bool as_stored;   // its editor shows values as they are stored
    };
    Collected out_;
    std::deque<Building> building_;   // stable addresses
    QHash<const xml::Element*, const ParamRowData*> earlier_;
    QHash<ParamRowKey, Building*> by_key_;
    QHash<QString, Named> by_name_;
};

// Whether every element of the list is a node of its own with a Guid of its own (or none).
bool elements_are_distinct(const QList<xml::ElementPtr>& elements) {
    QSet<QString> guids_seen;
    QSet<const xml::Element*> nodes_seen;
    guids_seen.reserve(elements.size());
    nodes_seen.reserve(elements.size());
    for (const xml::ElementPtr& elem : elements) {
        if (!elem || !elem->find(u"Properties"))
            continue;
        const QString guid = elem->get(u"Guid");
        const qsizetype before = nodes_seen.size() + guids_seen.size();
        nodes_seen.insert(elem.get());
        if (!guid.isEmpty())
            guids_seen.insert(guid);
        if (nodes_seen.size() + guids_seen.size() != before + 1 + (guid.isEmpty() ? 0 : 1))
            return false;
    }
    return true;
}

// Files the properties of elements [begin, end) that `wanted` accepts (by Name), in walk order.
template <typename Wanted>
void collect_range(Collector& collector, const QList<xml::ElementPtr>& elements, qsizetype begin, qsizetype end,
                   Wanted& wanted) {
    for (qsizetype i = begin; i < end; ++i) {
        const xml::ElementPtr& elem = elements[i];
        if (!elem)
            continue;
        const xml::ElementPtr props = elem->find(u"Properties");
        if (!props)
            continue;
        QString guid, caption;
        bool read = false;
        for (const xml::ElementPtr& prop : props->children()) {
            if (prop->tag() != u"Property" || !wanted(*prop))
                continue;
            if (!read) {
                guid = elem->get(u"Guid");
                caption = elem->get(u"Caption");
                read = true;
            }
            collector.add(elem, prop, guid, caption);
        }
    }
}

// The occurrences of the elements' properties that `wanted` accepts (by Name), in walk order.
template <typename Wanted>
Collected collect(const QList<xml::ElementPtr>& elements, const QList<OverviewRow>* earlier, Wanted&& wanted) {
    Collector collector(earlier);
    collect_range(collector, elements, 0, elements.size(), wanted);
    Collected c = collector.finish();
    c.elements_distinct = elements_are_distinct(elements);
    return c;
}

// Every occurrence of the elements, collected by ranges of elements on a few threads (the walk
// only reads the tree) and joined in the elements' order: the rows, their order, occurrences and
// counts of one walk.
Collected collect_by_ranges(const QList<xml::ElementPtr>& elements) {
    std::mutex lock;
    std::vector<std::pair<size_t, Collected>> parts;
    for_each_range(size_t(elements.size()), kLeastElementsPerThread, [&](size_t begin, size_t end) {
        Collector collector;
        auto all = [](const xml::Element&) { return true; };
        collect_range(collector, elements, qsizetype(begin), qsizetype(end), all);
        Collected part = collector.finish();
        const std::lock_guard<std::mutex> held(lock);
        parts.emplace_back(begin, std::move(part));
    });
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Collected out = std::move(parts.front().second);
    // Each row of the first part to have it, and the same row of the later parts, in their order.
    std::vector<std::vector<ParamRowData*>> later(size_t(out.rows.size()));
    QHash<ParamRowKey, qsizetype> by_key;
    for (qsizetype i = 0; i < out.rows.size(); ++i)
        by_key.insert({out.rows[i]->group, out.rows[i]->param_name}, i);
    for (size_t k = 1; k < parts.size(); ++k) {
        for (const std::shared_ptr<ParamRowData>& row : parts[k].second.rows) {
            auto it = by_key.constFind({row->group, row->param_name});
            if (it == by_key.cend()) {
                by_key.insert({row->group, row->param_name}, out.rows.size());
                out.rows.append(row);
                later.emplace_back();
            } else {
                later[size_t(*it)].push_back(row.get());
            }
        }
    }
    // Rows are joined on their own, so a few at a time.
    for_each_range(later.size(), 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            if (later[i].empty())
                continue;
            ParamRowData& to = *out.rows.at(qsizetype(i));
            qsizetype elements_total = to.elements.size(), values_total = to.values.size(),
                      shown_total = to.display_values.size();
            for (const ParamRowData* from : later[i]) {
                elements_total += from->elements.size();
                values_total += from->values.size();
                shown_total += from->display_values.size();
            }
            to.elements.reserve(elements_total);
            to.values.reserve(values_total);
            to.display_values.reserve(shown_total);
            for (ParamRowData* from : later[i]) {
                to.elements.append(std::move(from->elements));   // the part's own list
                for (const auto& [text, n] : from->values.items())
                    to.values.add(text, n);
                for (const auto& [text, n] : from->display_values.items())
                    to.display_values.add(text, n);
                for (const auto& [text, n] : from->tags.items())
                    to.tags.add(text, n);
                for (const KolmoValueEditorSpec& spec : std::as_const(from->editors))
                    if (to.editors.size() < 2 && !to.editors.contains(spec))
                        to.editors.append(spec);
            }
        }
    });
    out.specs.clear();
    for (const auto& row : out.rows)
        if (!row->editors.isEmpty())
            out.specs.insert(row.get(), row->editors);
    out.elements_distinct = elements_are_distinct(elements);
    return out;
}

Collected collect(const QList<xml::ElementPtr>& elements, const QList<OverviewRow>* earlier = nullptr) {
    // Rows built before lend their lists to one walk in order.
    if (!earlier || earlier->isEmpty())
        return collect_by_ranges(elements);
    return collect(elements, earlier, [](const xml::Element&) { return true; });
}

} // namespace

QString cell_summary(const QStringList& non_empty, const QString& none) {
    if (non_empty.size() > 1)
        return QStringLiteral("РАЗНЫЕ* (%1 вариантов)").arg(non_empty.size());
    return non_empty.isEmpty() ? none : non_empty.first();
}

QList<ParamRowDataPtr> collect_param_rows_of_entries(const QList<BulkEntry>& entries) {
    Collector collector;
    for (const BulkEntry& e : entries)
        if (e.element && e.property)
            collector.add(e.element, e.property, e.guid, e.caption);
    Collected c = collector.finish();
    return QList<ParamRowDataPtr>(c.rows.cbegin(), c.rows.cend());
}

namespace {

struct Duplicates {
    int elements = 0;
    int full = 0;
};

// Elements holding the parameter twice under one tag text; a full duplicate also repeats the value.
// Elements without a Guid are told apart by identity.
Duplicates count_duplicates(const ParamRowData& row, bool elements_distinct) {
    QMap<qsizetype, QList<qsizetype>> repeated;   // first occurrence -> every occurrence
    if (elements_distinct) {
        // One element's occurrences are next to each other.
        for (qsizetype i = 1; i < row.elements.size(); ++i) {
            if (row.elements[i].element != row.elements[i - 1].element)
                continue;
            qsizetype first = i - 1;
            while (first > 0 && row.elements[first - 1].element == row.elements[i].element)
                --first;
            QList<qsizetype>& group = repeated[first];
            if (group.isEmpty())
                group.append(first);
            group.append(i);
        }
    }
    // Otherwise only elements met again are grouped, by Guid or by node.
    QHash<QString, qsizetype> first_by_guid;
    QHash<const xml::Element*, qsizetype> first_by_node;
    for (qsizetype i = 0; !elements_distinct && i < row.elements.size(); ++i) {
        const BulkEntry& e = row.elements[i];
        qsizetype first = i;
        if (e.guid.isEmpty()) {
            if (auto it = first_by_node.constFind(e.element.get()); it != first_by_node.cend())
                first = *it;
            else
                first_by_node.insert(e.element.get(), i);
        } else {
            if (auto it = first_by_guid.constFind(e.guid); it != first_by_guid.cend())
                first = *it;
            else
                first_by_guid.insert(e.guid, i);
        }
        if (first == i)
            continue;
        QList<qsizetype>& group = repeated[first];
        if (group.isEmpty())
            group.append(first);
        group.append(i);
    }
    Duplicates d;
    for (const QList<qsizetype>& list : std::as_const(repeated)) {
        QSet<QString> tags;
        QSet<QPair<QString, QString>> pairs;
        bool tag_repeat = false, pair_repeat = false;
        for (qsizetype i : list) {
            const xml::ElementPtr& prop = row.elements[i].property;
            const QString tag = strip(prop->get(u"Tag"));
            const QString value = strip(prop->get(u"Value"));
            if (tags.contains(tag))
                tag_repeat = true;
            tags.insert(tag);
            const QPair<QString, QString> pair{tag, value};
            if (pairs.contains(pair))
                pair_repeat = true;
            pairs.insert(pair);
        }
        if (tag_repeat) {
            ++d.elements;
            if (pair_repeat)
                ++d.full;
        }
    }
    return d;
}

} // namespace

QList<ParamRowDataPtr> collect_param_rows(const QList<xml::ElementPtr>& elements) {
    Collected c = collect(elements);
    QList<ParamRowDataPtr> out;
    out.reserve(c.rows.size());
    for (auto& row : c.rows)
        out.append(row);
    return out;
}

QString occurrences_tooltip(const TextCounts& counts, const QString& empty_label) {
    QList<QPair<QString, QPair<QString, int>>> keyed;
    keyed.reserve(counts.size());
    for (const auto& item : counts.items())
        keyed.append({_norm(item.first), item});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return codepoint_less(a.first, b.first); });
    QStringList lines;
    lines.reserve(keyed.size());
    for (const auto& [norm, item] : keyed)
        lines.append((item.first.isEmpty() ? empty_label : item.first) + QStringLiteral(" — ") + QString::number(item.second));
    return lines.join(QLatin1Char('\n'));
}

QString values_tooltip(const ParamRowData& data) {
    return occurrences_tooltip(data.display_values, QStringLiteral("(пустое значение)"));
}

QString tags_tooltip(const ParamRowData& data) {
    return occurrences_tooltip(data.tags, QStringLiteral("(без тега)"));
}

namespace {

// A row as its own occurrences give it; the tag frame colour needs every row and comes later.
OverviewRow summarize(const Collected& c, const std::shared_ptr<ParamRowData>& data) {
    OverviewRow row;
    row.data = data;
    row.values_text = cell_summary(data->display_values.non_empty(), QStringLiteral("(пустые)"));
    row.tags_text = cell_summary(data->tags.non_empty(), QStringLiteral("(без тега)"));
    row.count_text = QString::number(data->elements.size());
    const QList<KolmoValueEditorSpec> specs = c.specs.value(data.get());
    if (specs.size() == 1)
        row.spec = specs.first();
    const Duplicates dups = count_duplicates(*data, c.elements_distinct);
    if (dups.elements > 0) {
        row.dups_text = QString::number(dups.elements);
        row.frame_color = dups.full > 0 ? FULL_DUPLICATE_FRAME_COLOR : DUPLICATE_FRAME_COLOR;
        row.dups_tooltip = QStringLiteral("Дубли внутри одного элемента: в %1 элементах").arg(dups.elements);
        if (dups.full > 0)
            row.dups_tooltip += QStringLiteral(" (полных дублей: %1)").arg(dups.full);
    }
    return row;
}

// Gives the rows without duplicates their tag frame colours and sorts them by group, then name.
// `rows` are in the order their keys first occur in the walk: the palette follows that order.
QList<OverviewRow> colour_and_sort(QList<OverviewRow> rows) {
    // A tag key counts once per distinct tag text of each row.
    TagKeyCache tag_keys;
    QList<QString> key_order;
    QHash<QString, int> key_uses;
    for (const OverviewRow& row : rows) {
        for (const auto& [tag, n] : row.data->tags.items()) {
            if (tag.isEmpty())
                continue;
            const QString key = tag_keys.key(tag);
            int& uses = key_uses[key];
            if (uses == 0)
                key_order.append(key);
            ++uses;
        }
    }
    QHash<QString, QString> tag_colors;
    int palette_index = 0;
    for (const QString& key : key_order) {
        if (key_uses.value(key) > 1)
            tag_colors.insert(key, TAG_FRAME_PALETTE[palette_index++ % TAG_FRAME_PALETTE.size()]);
    }
    for (OverviewRow& row : rows) {
        if (!row.dups_text.isEmpty())
            continue;   // the duplicate frame wins
        row.frame_color.clear();
        for (const QString& tag : row.data->tags.non_empty()) {
            if (auto it = tag_colors.constFind(tag_keys.key(tag)); it != tag_colors.cend()) {
                row.frame_color = *it;
                break;
            }
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const OverviewRow& a, const OverviewRow& b) {
        if (const int g = codepoint_compare(a.data->group, b.data->group); g != 0)
            return g < 0;
        return codepoint_less(a.data->param_name, b.data->param_name);
    });
    return rows;
}

} // namespace

QList<OverviewRow> build_overview_rows(const QList<xml::ElementPtr>& elements, const QList<OverviewRow>& earlier) {
    const Collected c = collect(elements, &earlier);
    QList<OverviewRow> rows;
    rows.reserve(c.rows.size());
    for (const auto& data : c.rows)
        rows.append(summarize(c, data));
    return colour_and_sort(std::move(rows));
}

QSet<ParamRowKey> TouchedRows::keys() const {
    QSet<ParamRowKey> keys;
    for (const QString& name : names_)
        keys.insert(param_row_key(name));
    for (const Renamed& r : renamed_) {
        keys.insert(param_row_key(r.old_name));
        keys.insert(param_row_key(r.new_name));
    }
    return keys;
}

void TouchedRows::add_change(const xml::ElementPtr& prop, const QList<xml::Attribute>& writes) {
    if (prop)
        add_name(stored_attribute(*prop, u"Name"));
    for (const xml::Attribute& a : writes)
        if (a.first == u"Name")
            add_name(a.second);
}

void TouchedRows::add_rename(const xml::ElementPtr& prop, const QString& new_name, RenameSlot& slot) {
    const QString& old_name = stored_attribute(*prop, u"Name");
    const auto same = [](const QString& a, const QString& b) {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    };
    if (slot.entry < 0 || !same(old_name, slot.old_name) || !same(new_name, slot.new_name)) {
        auto it = renamed_index_.constFind(old_name);
        if (it == renamed_index_.cend()) {
            it = renamed_index_.insert(old_name, qsizetype(renamed_.size()));
            renamed_.push_back({old_name, new_name, {}});
        } else if (renamed_[size_t(*it)].new_name != new_name) {
            add_name(old_name);   // renamed two ways: collected again
            add_name(new_name);
        }
        slot = {old_name, new_name, *it};
    }
    renamed_[size_t(slot.entry)].properties.push_back(prop.get());
}

QHash<ParamRowKey, TouchedRows::RenamedRow> TouchedRows::renamed_rows() const {
    // Rows touched otherwise, rows left under two Names or renamed onto themselves, and rows that
    // are both left and joined are collected again.
    QSet<ParamRowKey> blocked;
    for (const QString& name : names_)
        blocked.insert(param_row_key(name));
    QHash<ParamRowKey, RenamedRow> out;
    QHash<ParamRowKey, int> joined;
    for (const Renamed& r : renamed_) {
        const ParamRowKey from = param_row_key(r.old_name);
        const ParamRowKey to = param_row_key(r.new_name);
        if (from == to || out.contains(from))
            blocked.insert(from);
        out.insert(from, {r.new_name, &r.properties});
        ++joined[to];
    }
    for (auto it = out.cbegin(); it != out.cend(); ++it) {
        const ParamRowKey to = param_row_key(it->new_name);
        if (joined.value(to) > 1 || out.contains(to))
            blocked.insert(to);
        if (joined.contains(it.key()))
            blocked.insert(it.key());
    }
    out.removeIf([&](const auto& entry) {
        return blocked.contains(entry.key()) || blocked.contains(param_row_key(entry.value().new_name));
    });
    return out;
}

namespace {

// The row of `from` under the Name its properties were all renamed to, counts and texts as they
// were; none unless exactly its occurrences, in order, were renamed and the row it goes to is not
// there already.
std::optional<OverviewRow> carried_row(const OverviewRow& from, const TouchedRows::RenamedRow& renamed,
                                       const QHash<ParamRowKey, const OverviewRow*>& previous) {
    ParamRowKey key = param_row_key(renamed.new_name);
    if (previous.contains(key))
        return std::nullopt;
    const QList<BulkEntry>& entries = from.data->elements;
    const std::vector<const xml::Element*>& props = *renamed.properties;
    if (size_t(entries.size()) != props.size())
        return std::nullopt;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].property.get() != props[size_t(i)])
            return std::nullopt;
    auto data = std::make_shared<ParamRowData>(*from.data);
    data->full_name = param_row_full_name(key);
    data->group = std::move(key.group);
    data->param_name = std::move(key.param_name);
    OverviewRow row = from;
    row.data = std::move(data);
    return row;
}

} // namespace

QList<OverviewRow> update_overview_rows(const QList<OverviewRow>& previous, const QList<xml::ElementPtr>& elements,
                                        const TouchedRows& touched) {
    QSet<ParamRowKey> keys = touched.keys();
    QList<OverviewRow> rows;
    rows.reserve(previous.size() + keys.size());
    QHash<ParamRowKey, const OverviewRow*> previous_by_key;
    for (const OverviewRow& row : previous)
        previous_by_key.insert({row.data->group, row.data->param_name}, &row);
    // Renamed rows keep their occurrences and what they counted; only the rest is collected.
    QSet<ParamRowKey> collected = keys;
    const QHash<ParamRowKey, TouchedRows::RenamedRow> renamed = touched.renamed_rows();
    for (auto it = renamed.cbegin(); it != renamed.cend(); ++it) {
        const OverviewRow* from = previous_by_key.value(it.key());
        if (!from)
            continue;
        if (std::optional<OverviewRow> row = carried_row(*from, it.value(), previous_by_key)) {
            collected.remove(it.key());
            collected.remove({row->data->group, row->data->param_name});
            rows.append(std::move(*row));
        }
    }
    if (!collected.isEmpty()) {
        // Names repeat across elements: each distinct Name is looked up among the touched keys once.
        QHash<QString, bool> wanted_names;
        const Collected c = collect(elements, &previous, [&](const xml::Element& prop) {
            const QString* name = &stored_attribute(prop, u"Name");
            auto it = wanted_names.constFind(*name);
            if (it == wanted_names.cend())
                it = wanted_names.insert(*name, collected.contains(param_row_key(*name)));
            return *it;
        });
        for (const auto& data : c.rows)
            rows.append(summarize(c, data));
    }
    for (const OverviewRow& row : previous)
        if (!keys.contains({row.data->group, row.data->param_name}))
            rows.append(row);

    // Back into the order the keys first occur in the walk: by each row's first occurrence.
    QHash<const xml::Element*, qsizetype> element_index;
    element_index.reserve(elements.size());
    for (qsizetype i = elements.size() - 1; i >= 0; --i)   // an element listed twice: its first place
        if (elements[i])
            element_index.insert(elements[i].get(), i);
    struct Placed {
        qsizetype element;
        qsizetype child;
        OverviewRow row;
    };
    QList<Placed> placed;
    placed.reserve(rows.size());
    for (OverviewRow& row : rows) {
        const BulkEntry& first = row.data->elements.first();
        const xml::ElementPtr props = first.property->parent();
        placed.append({element_index.value(first.element.get(), elements.size()),
                       props ? props->indexOf(first.property.get()) : 0, std::move(row)});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.element != b.element ? a.element < b.element : a.child < b.child;
    });
    rows.clear();
    for (Placed& p : placed)
        rows.append(std::move(p.row));
    return colour_and_sort(std::move(rows));
}

size_t qHash(const RowSignature& s, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    for (const QString& k : s.element_keys)
        seed = combine(seed, k);
    for (const auto& [t, n] : s.values)
        seed = combine(seed, qHashMulti(0, t, n));
    seed = combine(seed, 0x5f);
    for (const auto& [t, n] : s.tags)
        seed = combine(seed, qHashMulti(0, t, n));
    return seed;
}

RowSignature _params_row_signature(const ParamRowData& data) {
    RowSignature s;
    s.element_keys.reserve(data.elements.size());
    for (const BulkEntry& e : data.elements)
        s.element_keys.append(e.guid.isEmpty() ? QStringLiteral("xml::%1").arg(e.element->id()) : e.guid);
    std::sort(s.element_keys.begin(), s.element_keys.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
    s.values = sorted_text_counts(data.values);
    s.tags = sorted_text_counts(data.tags);
    return s;
}

QList<QPair<QString, int>> sorted_text_counts(const TextCounts& counts) {
    QList<QPair<QString, int>> out = counts.items();
    std::sort(out.begin(), out.end(), [](const QPair<QString, int>& a, const QPair<QString, int>& b) {
        if (const int c = codepoint_compare(a.first, b.first); c != 0)
            return c < 0;
        return a.second < b.second;
    });
    return out;
}

} // namespace kolmo
