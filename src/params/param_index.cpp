#include "params/param_index.h"

#include "app/constants.h"
#include "app/text.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kolmo {

namespace {

const QString kGuid = QStringLiteral("Guid");
const QString kName = QStringLiteral("Name");
const QString kValue = QStringLiteral("Value");
const QString kTag = QStringLiteral("Tag");
const QString kProperties = QStringLiteral("Properties");
const QString kProperty = QStringLiteral("Property");

} // namespace

QList<ValueTriple>& ItemRecord::operator[](const QString& name) {
    // Occurrences of one name usually follow each other: the last entry first.
    if (!entries_.empty() && entries_.back().first == name)
        return entries_.back().second;
    if (QList<ValueTriple>* found = find(name))
        return *found;
    entries_.emplace_back(name, QList<ValueTriple>());
    return entries_.back().second;
}

const QList<ValueTriple>* ItemRecord::find(const QString& name) const {
    for (const Entry& e : entries_)
        if (e.first == name)
            return &e.second;
    return nullptr;
}

QList<ValueTriple>* ItemRecord::find(const QString& name) {
    return const_cast<QList<ValueTriple>*>(std::as_const(*this).find(name));
}

std::vector<QString> ItemRecord::keys() const {
    std::vector<QString> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
        out.push_back(e.first);
    return out;
}

QString _normalized_param_key(const QString& full_name) {
    if (full_name.isEmpty())
        return QString();
    if (full_name.contains(QLatin1Char('|')))
        return full_name;
    return NO_GROUP_TITLE + QLatin1Char('|') + full_name;
}

namespace {

// Entries looked up by a text: first by the identity of its characters (the texts of one library,
// one paste or one index record share them, so a hit compares two pointers), then by value. Each
// slot keeps its text, so the characters it points at cannot be freed and reused by another text.
template <typename V>
class TextTable {
public:
    // Room for about this many distinct texts in the identity slots.
    explicit TextTable(qsizetype expected) {
        size_t n = 64;
        while (n < size_t(expected) && n < kMostSlots)
            n *= 2;
        slots_.resize(n);
    }

    template <typename Make>
    V& get(const QString& text, Make&& make) {
        Slot& s = slots_[slot_of(text)];
        if (s.value && s.key.isSharedWith(text) && s.key.constData() == text.constData() && s.key.size() == text.size())
            return *s.value;
        V* v;
        if (auto it = index_.constFind(text); it != index_.cend()) {
            v = *it;
        } else {
            values_.push_back(make(text));
            v = &values_.back();
            index_.insert(text, v);
        }
        s.key = text;
        s.value = v;
        return *v;
    }

private:
    static constexpr size_t kMostSlots = size_t(1) << 16;
    size_t slot_of(const QString& t) const {
        const auto p = reinterpret_cast<quintptr>(t.constData());
        return ((p >> 4) ^ (p >> 20) ^ size_t(t.size())) & (slots_.size() - 1);
    }
    struct Slot {
        QString key;
        V* value = nullptr;
    };
    std::vector<Slot> slots_;
    std::deque<V> values_;   // stable addresses
    QHash<QString, V*> index_;
};

bool same_text(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

// Set changes gathered per bucket, so that each touched set is rewritten once, and only by what
// really changes: an element filed again where it was leaves its sets as they are. Values are
// carried as ids of the filing cache's normalised texts; a text is looked up in a bucket once per
// batch, however many elements carry it.
struct ParamIndex::Batch {
    struct Change {
        IndexBucket* bucket = nullptr;
        std::vector<int> out_present, in_present, out_empty, in_empty;
        std::vector<std::pair<int, int>> out_values, in_values;   // (normalised value id, GUID id)
    };
    // A bucket as a filing cache holds it: its slot here is good for one round (until apply).
    struct Held {
        IndexBucket* bucket = nullptr;
        int slot = -1;
        quint64 round = 0;
    };
    std::vector<Change> changes;
    std::unordered_map<const IndexBucket*, int> slot_of_bucket;
    std::vector<int> leaving, arriving;         // scratch of change()
    quint64 round = 1;

    int slot(Held& held) {
        if (held.round != round) {
            auto [it, added] = slot_of_bucket.try_emplace(held.bucket, int(changes.size()));
            if (added)
                changes.push_back(Change{held.bucket, {}, {}, {}, {}, {}, {}});
            held.slot = it->second;
            held.round = round;
        }
        return held.slot;
    }

    // The sets one occurrence is in; they hold exactly what the records say. norm_id -1: blank.
    static void note(std::vector<int>& present, std::vector<int>& empty, std::vector<std::pair<int, int>>& values,
                     int id, int norm_id) {
        present.push_back(id);
        if (norm_id < 0)
            empty.push_back(id);
        else
            values.emplace_back(norm_id, id);
    }
    void take_out(int slot, int id, int norm_id) {
        Change& c = changes[size_t(slot)];
        note(c.out_present, c.out_empty, c.out_values, id, norm_id);
    }
    void put_in(int slot, int id, int norm_id) {
        Change& c = changes[size_t(slot)];
        note(c.in_present, c.in_empty, c.in_values, id, norm_id);
    }

    static void sort_distinct(std::vector<int>& ids) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    template <typename T>
    static void sort_distinct_pairs(std::vector<T>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    // Takes out what leaves and puts in what arrives; ids in both lists stay where they are.
    void change(GuidSet& set, const GuidTablePtr& table, std::vector<int>& out, std::vector<int>& in) {
        sort_distinct(out);
        sort_distinct(in);
        if (out.empty()) {
            if (!in.empty()) {
                set.adopt(table);
                set.insert_ids(in);
            }
            return;
        }
        leaving.clear();
        arriving.clear();
        std::set_difference(out.begin(), out.end(), in.begin(), in.end(), std::back_inserter(leaving));
        std::set_difference(in.begin(), in.end(), out.begin(), out.end(), std::back_inserter(arriving));
        if (!arriving.empty())
            set.adopt(table);
        set.remove_ids(leaving);
        set.insert_ids(arriving);
    }

    void apply(const GuidTablePtr& table, const std::vector<QString>& norm_texts) {
        std::vector<int> out, in;
        for (Change& c : changes) {
            IndexBucket& b = *c.bucket;
            change(b.present, table, c.out_present, c.in_present);
            change(b.empty, table, c.out_empty, c.in_empty);
            sort_distinct_pairs(c.out_values);
            sort_distinct_pairs(c.in_values);
            auto o = c.out_values.cbegin(), oe = c.out_values.cend();
            auto i = c.in_values.cbegin(), ie = c.in_values.cend();
            while (o != oe || i != ie) {
                const int norm_id = o == oe ? i->first : i == ie ? o->first : std::min(o->first, i->first);
                out.clear();
                in.clear();
                for (; o != oe && o->first == norm_id; ++o)
                    out.push_back(o->second);
                for (; i != ie && i->first == norm_id; ++i)
                    in.push_back(i->second);
                const QString& norm = norm_texts[size_t(norm_id)];
                if (auto v = b.value_to_guids.find(norm); v != b.value_to_guids.end())
                    change(*v, table, out, in);
                else if (!in.empty())
                    change(b.value_to_guids[norm], table, (out.clear(), out), in);
            }
        }
        changes.clear();
        slot_of_bucket.clear();
        ++round;
    }
};

// One full name as filing meets it: its buckets, and where the element being filed keeps it.
struct ParamIndex::FilingName {
    QString full_name;                          // null when the name is filed nowhere
    TagBuckets* tags = nullptr;
    Batch::Held any;
    QString last_tag;                           // the tag filed last, and its bucket
    Batch::Held last_tag_bucket;
    quint64 filed_in = 0;                       // the filing that last gave it an entry in a record
    qsizetype entry = -1;                       // that entry's position in the record
    const void* last_value = nullptr;           // the value filed last under last_tag, and its list
    QList<ValueTriple> last_list;
    bool out_tag_known = false;                 // the tag taken out last, and its bucket if any
    QString out_tag;
    Batch::Held out_tag_bucket;
};

// What filing looks up again and again, found by the identity of the texts: each distinct stored
// value is normalised once, each full name finds its buckets once (bucket pointers stay valid
// while the maps only grow), and elements that carry the same value under the same name and tag
// share one list of triples in item_props.
struct ParamIndex::FilingCache {
    struct Value {
        QString raw;
        QString norm;                           // null when blank
        int norm_id = -1;                       // -1 when blank
        std::vector<const IndexBucket*> in_values_raw;   // buckets whose values_raw has raw
        // One-triple lists shared by every element that carries this value under a name and tag.
        std::vector<std::pair<const FilingName*, QList<ValueTriple>>> lists;

        bool in_values_raw_of(const IndexBucket* b) const {
            return std::find(in_values_raw.begin(), in_values_raw.end(), b) != in_values_raw.end();
        }
        void note_in_values_raw(const IndexBucket* b) {
            if (norm_id >= 0 && !in_values_raw_of(b))
                in_values_raw.push_back(b);
        }
    };
    using Name = FilingName;
    // Sized by the number of elements to file: names are few, values many.
    explicit FilingCache(qsizetype elements)
        : values(elements * 4), norm_ids(elements * 4), full_names(1024), names(1024) {}

    TextTable<Value> values;                    // by stored value
    TextTable<int> norm_ids;                    // by normalised value
    std::vector<QString> norm_texts;            // by id
    TextTable<Name> full_names;                 // by full name: one record per full name
    TextTable<Name*> names;                     // by the stored Name, into full_names
    quint64 filing = 0;                         // counts the records filed into
    bool fresh_record = false;                  // the current record was empty when filing began
    Batch batch;

    Value& value_of(const QString& raw) {
        return values.get(raw, [&](const QString& r) {
            Value v;
            v.raw = r;
            QString n = _norm(r);
            if (!n.isEmpty()) {
                v.norm = n == r ? r : std::move(n);
                v.norm_id = norm_id_of(v.norm);
            }
            return v;
        });
    }
    Name& full_name(const QString& full) {
        return full_names.get(full, [](const QString& n) {
            Name made;
            made.full_name = n;
            return made;
        });
    }
    // The full name a stored Name files under; its full_name is empty when it files nowhere.
    Name& stored_name(const QString& stored) {
        return *names.get(stored, [&](const QString& n) { return &full_name(_normalized_param_key(n)); });
    }
    int norm_id_of(const QString& norm) {
        if (norm.isEmpty())
            return -1;
        return norm_ids.get(norm, [&](const QString& n) {
            norm_texts.push_back(n);
            return int(norm_texts.size() - 1);
        });
    }
};

void ParamIndex::clear() {
    param_index.clear();
    param_any_index.clear();
    item_props.clear();
    ++generation_;
}

void ParamIndex::file_occurrence(FilingCache& cache, ItemRecord& record, int id, FilingName& name,
                                 const QString& tag, const QString& raw) {
    FilingCache::Value& value = cache.value_of(raw);
    Batch& batch = cache.batch;
    if (!name.tags || !name.any.bucket) {
        name.tags = &param_index[name.full_name];
        name.any = {&param_any_index[name.full_name], -1, 0};
    }
    if (!name.last_tag_bucket.bucket || !same_text(name.last_tag, tag)) {
        name.last_tag = tag;
        name.last_tag_bucket = {&(*name.tags)[tag], -1, 0};
        name.out_tag_known = false;   // the bucket a take-out found missing may exist now
    }
    for (Batch::Held* b : {&name.last_tag_bucket, &name.any}) {
        if (value.norm_id >= 0 && !value.in_values_raw_of(b->bucket)) {
            b->bucket->values_raw.insert(raw);
            value.in_values_raw.push_back(b->bucket);
        }
        batch.put_in(batch.slot(*b), id, value.norm_id);
    }
    // A record begun by this filing holds each name once it is met, where the name remembers it;
    // a record filed into again (a build over maps not cleared) is searched.
    QList<ValueTriple>* occurrences;
    if (cache.fresh_record) {
        if (name.filed_in == cache.filing) {
            occurrences = &record.entry(name.entry);
        } else {
            name.filed_in = cache.filing;
            name.entry = record.size();
            occurrences = &record.add(name.full_name);
        }
    } else {
        occurrences = &record[name.full_name];
    }
    if (!occurrences->isEmpty()) {
        occurrences->append(ValueTriple{value.norm, value.raw, name.last_tag});
        return;
    }
    // One occurrence a name is the rule: the list is shared with every element filed alike.
    if (name.last_value == &value && !name.last_list.isEmpty() && same_text(name.last_list.first().tag, name.last_tag)) {
        *occurrences = name.last_list;
        return;
    }
    name.last_value = &value;
    for (const auto& [owner, list] : value.lists)
        if (owner == &name && same_text(list.first().tag, name.last_tag)) {
            *occurrences = name.last_list = list;
            return;
        }
    occurrences->reserve(1);   // no room kept for more
    occurrences->append(ValueTriple{value.norm, value.raw, name.last_tag});
    value.lists.emplace_back(&name, *occurrences);
    name.last_list = *occurrences;
}

void ParamIndex::file_element(FilingCache& cache, const QString& guid, const xml::Element& elem) {
    const int id = table_->id_of(guid);
    const xml::ElementPtr props = elem.find(kProperties);
    // All of an element's occurrences go to one record; look it up once.
    ItemRecord* record = nullptr;
    auto record_of = [&]() -> ItemRecord& {
        if (!record) {
            record = &item_props[guid];
            ++cache.filing;
            cache.fresh_record = record->isEmpty();
            record->reserve(record->size() + (props ? props->childCount() : 0) + 1);
        }
        return *record;
    };
    if (!guid.isEmpty()) {
        file_occurrence(cache, record_of(), id, cache.full_name(CAPTION_PARAM_NAME), QString(), elem.get(CAPTION_TAG));
    }
    if (!props)
        return;
    static const QString none;
    for (const xml::ElementPtr& prop : props->children()) {
        if (prop->tag() != kProperty)
            continue;
        const QString* name = &none;
        const QString* value = &none;
        const QString* tag = &none;
        // The first of each attribute counts, as a look-up by name would find it.
        bool seen_name = false, seen_value = false, seen_tag = false;
        for (const xml::Attribute& a : prop->attributes()) {
            if (!seen_name && a.first == kName) {
                name = &a.second;
                seen_name = true;
            } else if (!seen_value && a.first == kValue) {
                value = &a.second;
                seen_value = true;
            } else if (!seen_tag && a.first == kTag) {
                tag = &a.second;
                seen_tag = true;
            }
        }
        FilingCache::Name& slot = cache.stored_name(*name);
        if (slot.full_name.isEmpty())
            continue;
        file_occurrence(cache, record_of(), id, slot, *tag, *value);
    }
}

void ParamIndex::process_events_without_user_input() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ParamIndex::_build_indexes(QList<xml::ElementPtr> all_items, const std::function<void()>& process_events) {
    auto cache = std::make_unique<FilingCache>(all_items.size());
    quint64 generation = generation_;
    for (qsizetype i = 0; i < all_items.size(); ++i) {
        if (process_events && i % 200 == 0) {
            // What runs meanwhile sees every element filed so far in the sets.
            cache->batch.apply(table_, cache->norm_texts);
            process_events();
            // Whatever ran may have emptied the maps under the cached bucket pointers.
            if (generation != generation_) {
                cache = std::make_unique<FilingCache>(all_items.size());
                generation = generation_;
            }
        }
        const xml::Element& elem = *all_items[i];
        file_element(*cache, elem.get(kGuid), elem);
    }
    cache->batch.apply(table_, cache->norm_texts);
    std::vector<int> seen;
    seen.reserve(size_t(all_items.size()));
    for (const xml::ElementPtr& elem : all_items)
        if (const QString g = elem->get(kGuid); !g.isEmpty())
            seen.push_back(table_->id_of(g));
    GuidSet guids(table_);
    guids.insert_ids(seen);
    all_guids = std::move(guids);
}

void ParamIndex::_reindex_single_element(const xml::ElementPtr& elem) { _reindex_elements({elem}); }

void ParamIndex::take_out_record(FilingCache& cache, const QString& guid) {
    const ItemRecord* record = item_props.find(guid);
    if (!record)
        return;
    Batch& batch = cache.batch;
    if (const int id = table_->find(guid); id >= 0) {
        for (const auto& [full_name, triples] : *record) {
            FilingCache::Name& name = cache.full_name(full_name);
            // Looked up, never created.
            if (!name.any.bucket)
                name.any.bucket = param_any_index.find(full_name);
            if (!name.tags)
                name.tags = param_index.find(full_name);
            for (const ValueTriple& t : triples) {
                // values_raw never loses a text, so what was filed there need not be added again.
                FilingCache::Value& value = cache.value_of(t.raw);
                const int norm_id = value.norm_id;
                if (name.any.bucket) {
                    batch.take_out(batch.slot(name.any), id, norm_id);
                    value.note_in_values_raw(name.any.bucket);
                }
                if (!name.tags)
                    continue;
                if (!name.out_tag_known || !same_text(name.out_tag, t.tag)) {
                    name.out_tag = t.tag;
                    name.out_tag_bucket = {name.tags->find(t.tag), -1, 0};
                    name.out_tag_known = true;
                }
                if (name.out_tag_bucket.bucket) {
                    batch.take_out(batch.slot(name.out_tag_bucket), id, norm_id);
                    value.note_in_values_raw(name.out_tag_bucket.bucket);
                }
            }
        }
    }
    item_props.erase(guid);
}

void ParamIndex::_reindex_elements(const QList<xml::ElementPtr>& elements) {
    QList<std::pair<QString, const xml::Element*>> targets;
    targets.reserve(elements.size());
    for (const xml::ElementPtr& elem : elements)
        if (QString guid = elem->get(kGuid); !guid.isEmpty())
            targets.append({std::move(guid), elem.get()});
    auto cache = std::make_unique<FilingCache>(targets.size());
    // Every old filing goes first; records come back in the list's order, as one element at a
    // time would leave them.
    QSet<QString> seen;
    seen.reserve(targets.size());
    for (const auto& [guid, elem] : targets)
        if (!seen.contains(guid)) {
            seen.insert(guid);
            take_out_record(*cache, guid);
        }
    seen.clear();
    for (const auto& [guid, elem] : targets) {
        // A GUID listed twice: the later element replaces what the earlier one filed.
        if (seen.contains(guid)) {
            cache->batch.apply(table_, cache->norm_texts);
            take_out_record(*cache, guid);
        } else {
            seen.insert(guid);
        }
        file_element(*cache, guid, *elem);
    }
    cache->batch.apply(table_, cache->norm_texts);
}

const IndexBucket* ParamIndex::find_tag_bucket(const QString& full_name, const QString& tag) const {
    const TagBuckets* tags = param_index.find(full_name);
    return tags ? tags->find(tag) : nullptr;
}

const IndexBucket* ParamIndex::find_any_bucket(const QString& full_name) const {
    return param_any_index.find(full_name);
}

const QList<ValueTriple>* ParamIndex::find_triples(const QString& guid, const QString& full_name) const {
    const ItemRecord* record = item_props.find(guid);
    return record ? record->find(full_name) : nullptr;
}

} // namespace kolmo
