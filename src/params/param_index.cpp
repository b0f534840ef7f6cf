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

// The stored and normalised values the index has met, as ids: each distinct stored value is
// normalised once per index, and a text held where the table holds it is found by the address of
// its characters (the texts of one library, one paste or one index record share them; the table
// keeps each text, so its address cannot be reused by another).
struct ParamIndex::Values {
    GuidTablePtr raws = std::make_shared<GuidTable>();    // stored values
    GuidTablePtr norms = std::make_shared<GuidTable>();   // normalised values, never ""
    std::vector<int> norm_of_raw;                         // by raw id; -1 when blank
    QHash<const QChar*, int> raw_by_data;

    int raw_id(const QString& raw) {
        if (auto it = raw_by_data.constFind(raw.constData()); it != raw_by_data.cend())
            if (raws->guid(*it).size() == raw.size())
                return *it;
        const qsizetype known = raws->size();
        const int id = raws->id_of(raw);
        if (id == known) {
            const QString n = _norm(raw);
            norm_of_raw.push_back(n.isEmpty() ? -1 : norms->id_of(n == raw ? raw : n));
            raw_by_data.insert(raws->guid(id).constData(), id);
        }
        return id;
    }
    ValueTriple triple(int raw_id, const QString& tag) const {
        const int norm_id = norm_of_raw[size_t(raw_id)];
        return ValueTriple{norm_id < 0 ? QString() : norms->guid(norm_id), raws->guid(raw_id), tag};
    }
};

// Set changes gathered per bucket, so that each touched set is rewritten once, and only by what
// really changes: an element filed again where it was leaves its sets as they are. Values are
// carried as ids of the index's value tables; a bucket's map is looked up once per value and batch,
// however many elements carry it.
struct ParamIndex::Batch {
    struct Change {
        IndexBucket* bucket = nullptr;
        std::vector<int> out_present, in_present, out_empty, in_empty, in_raws;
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
                changes.push_back(Change{held.bucket, {}, {}, {}, {}, {}, {}, {}});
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
    // values_raw never loses a text, so only what is filed adds to it.
    void put_in(int slot, int id, int norm_id, int raw_id) {
        Change& c = changes[size_t(slot)];
        note(c.in_present, c.in_empty, c.in_values, id, norm_id);
        if (norm_id >= 0)
            c.in_raws.push_back(raw_id);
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
    // Puts ids of the table into the set; a set that holds another table's texts takes the texts.
    static void add(GuidSet& set, const GuidTablePtr& table, std::vector<int>& ids) {
        if (ids.empty())
            return;
        if (set.adopt(table)) {
            set.insert_ids(ids);
            return;
        }
        for (const int id : ids)
            set.insert(table->guid(id));
    }
    // Takes out what leaves and puts in what arrives; ids in both lists stay where they are.
    void change(GuidSet& set, const GuidTablePtr& table, std::vector<int>& out, std::vector<int>& in) {
        sort_distinct(out);
        sort_distinct(in);
        if (out.empty()) {
            add(set, table, in);
            return;
        }
        leaving.clear();
        arriving.clear();
        std::set_difference(out.begin(), out.end(), in.begin(), in.end(), std::back_inserter(leaving));
        std::set_difference(in.begin(), in.end(), out.begin(), out.end(), std::back_inserter(arriving));
        if (set.table() == table || set.isEmpty()) {
            set.remove_ids(leaving);
        } else {
            for (const int id : leaving)
                set.remove(table->guid(id));
        }
        add(set, table, arriving);
    }

    void add_raws(GuidSet& raws, const GuidTablePtr& table, std::vector<int>& ids) {
        sort_distinct(ids);
        if (raws.table() == table)
            ids.erase(std::remove_if(ids.begin(), ids.end(), [&](int id) { return raws.contains_id(id); }), ids.end());
        add(raws, table, ids);
    }

    void apply(const GuidTablePtr& guids, const Values& values) {
        std::vector<int> out, in;
        for (Change& c : changes) {
            IndexBucket& b = *c.bucket;
            change(b.present, guids, c.out_present, c.in_present);
            change(b.empty, guids, c.out_empty, c.in_empty);
            add_raws(b.values_raw, values.raws, c.in_raws);
            sort_distinct_pairs(c.out_values);
            sort_distinct_pairs(c.in_values);
            ValueGuidMap& map = b.value_to_guids;
            const bool own = map.adopt(values.norms);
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
                const QString& norm = values.norms->guid(norm_id);
                GuidSet* filed = own ? map.find_id(norm_id) : map.contains(norm) ? &map[norm] : nullptr;
                if (filed)
                    change(*filed, guids, out, in);
                else if (!in.empty())
                    change(own ? map.at_id(norm_id) : map[norm], guids, (out.clear(), out), in);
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
    quint64 old_in = 0;                         // the re-filing whose old record holds the name,
    int old_entry = -1;                         // and where
    int last_raw = -1;                          // the value filed last, its tag bucket and its list
    const IndexBucket* last_list_bucket = nullptr;
    QList<ValueTriple> last_list;
    bool out_tag_known = false;                 // the tag taken out last, and its bucket if any
    QString out_tag;
    Batch::Held out_tag_bucket;

    // The name's entry in a record begun by this filing: made where the name is first met, found
    // again where it was made.
    QList<ValueTriple>& entry_in(ItemRecord& record, quint64 filing, bool& made) {
        made = filed_in != filing;
        if (!made)
            return record.entry(entry);
        filed_in = filing;
        entry = record.size();
        return record.add(full_name);
    }
};

// Re-filing compares each name's occurrences with what the element's old record holds there: a
// name whose triples come out the same changes no set, so only what an edit really changed is
// looked up in the value tables and the buckets.
struct ParamIndex::Refiling {
    struct Pending {
        qsizetype entry;       // in the new record
        int tag_slot, any_slot;
        int raw_id;            // -1 until looked up
        QString raw;
    };
    const ItemRecord* old = nullptr;
    std::vector<int> old_of_entry;   // by entry of the new record: the old entry of its name, or -1
    std::vector<char> consumed;      // by old entry
    std::vector<Pending> pending;

    void begin(const ItemRecord& before) {
        old = &before;
        old_of_entry.clear();
        consumed.assign(size_t(before.size()), 0);
        pending.clear();
    }
    const QList<ValueTriple>& old_triples(int at) const { return (old->begin() + at)->second; }
};

// What one filing looks up again and again: each full name finds its buckets once (bucket
// pointers stay valid while the maps only grow), and elements that carry the same value under the
// same name and tag share one list of triples in item_props.
struct ParamIndex::FilingCache {
    using Name = FilingName;
    // Sized by the number of elements to file: one element's re-index wants no large tables.
    explicit FilingCache(qsizetype elements)
        : full_names(std::min<qsizetype>(1024, 64 + elements * 8)), names(std::min<qsizetype>(1024, 64 + elements * 8)) {}

    TextTable<Name> full_names;                 // by full name: one record per full name
    TextTable<Name*> names;                     // by the stored Name, into full_names
    quint64 filing = 0;                         // counts the records filed into
    bool fresh_record = false;                  // the current record was empty when filing began
    Batch batch;
    QHash<std::pair<const IndexBucket*, int>, QList<ValueTriple>> lists;   // by tag bucket and raw id
    Refiling refiling;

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
};

ParamIndex::ParamIndex() : values_(std::make_shared<Values>()) {}

void ParamIndex::clear() {
    param_index.clear();
    param_any_index.clear();
    item_props.clear();
    values_ = std::make_shared<Values>();
    ++generation_;
}

void ParamIndex::file_occurrence(FilingCache& cache, ItemRecord& record, int id, FilingName& name,
                                 const QString& tag, const QString& raw) {
    Values& values = *values_;
    const int raw_id = values.raw_id(raw);
    const int norm_id = values.norm_of_raw[size_t(raw_id)];
    Batch& batch = cache.batch;
    hold_buckets(name, tag);
    for (Batch::Held* b : {&name.last_tag_bucket, &name.any})
        batch.put_in(batch.slot(*b), id, norm_id, raw_id);
    // A record begun by this filing holds each name once it is met, where the name remembers it;
    // a record filed into again (a build over maps not cleared) is searched.
    bool made = false;
    QList<ValueTriple>* occurrences =
        cache.fresh_record ? &name.entry_in(record, cache.filing, made) : &record[name.full_name];
    if (!occurrences->isEmpty()) {
        occurrences->append(values.triple(raw_id, name.last_tag));
        return;
    }
    // One occurrence a name is the rule: the list is shared with every element filed alike.
    const IndexBucket* bucket = name.last_tag_bucket.bucket;
    if (name.last_raw != raw_id || name.last_list_bucket != bucket) {
        const std::pair<const IndexBucket*, int> key(bucket, raw_id);
        auto list = cache.lists.constFind(key);
        if (list == cache.lists.cend()) {
            QList<ValueTriple> made;
            made.reserve(1);   // no room kept for more
            made.append(values.triple(raw_id, name.last_tag));
            list = cache.lists.insert(key, made);
        }
        name.last_list = *list;
        name.last_raw = raw_id;
        name.last_list_bucket = bucket;
    }
    *occurrences = name.last_list;
}

namespace {

// Calls file(name, tag, raw) for the element's Caption (when it has a GUID) and for each of its
// first Properties' Property children, with the full name record of the filing cache.
template <typename Cache, typename File>
void for_each_occurrence(Cache& cache, const QString& guid, const xml::Element& elem, const xml::ElementPtr& props,
                         File&& file) {
    if (!guid.isEmpty())
        file(cache.full_name(CAPTION_PARAM_NAME), QString(), elem.get(CAPTION_TAG));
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
        for (const auto& a : prop->attributes()) {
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
        auto& slot = cache.stored_name(*name);
        if (slot.full_name.isEmpty())
            continue;
        file(slot, *tag, *value);
    }
}

} // namespace

void ParamIndex::file_element(FilingCache& cache, const QString& guid, const xml::Element& elem) {
    const int id = table_->id_of(guid);
    const xml::ElementPtr props = elem.find(kProperties);
    // All of an element's occurrences go to one record; look it up once.
    ItemRecord* record = nullptr;
    for_each_occurrence(cache, guid, elem, props, [&](FilingName& name, const QString& tag, const QString& raw) {
        if (!record) {
            record = &item_props[guid];
            ++cache.filing;
            cache.fresh_record = record->isEmpty();
            record->reserve(record->size() + (props ? props->childCount() : 0) + 1);
        }
        file_occurrence(cache, *record, id, name, tag, raw);
    });
}

void ParamIndex::hold_buckets(FilingName& name, const QString& tag) {
    if (!name.tags || !name.any.bucket) {
        name.tags = &param_index[name.full_name];
        name.any = {&param_any_index[name.full_name], -1, 0};
    }
    if (!name.last_tag_bucket.bucket || !same_text(name.last_tag, tag)) {
        name.last_tag = tag;
        name.last_tag_bucket = {&(*name.tags)[tag], -1, 0};
        name.out_tag_known = false;   // the bucket a take-out found missing may exist now
    }
}

void ParamIndex::refile_occurrence(FilingCache& cache, ItemRecord& record, FilingName& name, const QString& tag,
                                   const QString& raw) {
    hold_buckets(name, tag);
    Refiling& r = cache.refiling;
    bool made = false;
    QList<ValueTriple>* occurrences = &name.entry_in(record, cache.filing, made);
    if (made)
        r.old_of_entry.push_back(name.old_in == cache.filing ? name.old_entry : -1);
    const qsizetype k = occurrences->size();
    const int old_at = r.old_of_entry[size_t(name.entry)];
    int raw_id = -1;
    if (const QList<ValueTriple>* before = old_at >= 0 ? &r.old_triples(old_at) : nullptr;
        before && k < before->size() && same_text(before->at(k).raw, raw) && same_text(before->at(k).tag, name.last_tag)) {
        occurrences->append(before->at(k));
    } else {
        raw_id = values_->raw_id(raw);
        occurrences->append(values_->triple(raw_id, name.last_tag));
    }
    Batch& batch = cache.batch;
    r.pending.push_back({name.entry, batch.slot(name.last_tag_bucket), batch.slot(name.any), raw_id, raw});
}

void ParamIndex::refile_element(FilingCache& cache, const QString& guid, const xml::Element& elem, const ItemRecord& old) {
    const int id = table_->id_of(guid);
    const xml::ElementPtr props = elem.find(kProperties);
    ItemRecord& record = item_props[guid];
    ++cache.filing;
    record.reserve((props ? props->childCount() : 0) + 1);
    Refiling& r = cache.refiling;
    r.begin(old);
    for (qsizetype at = 0; at < old.size(); ++at) {
        FilingName& name = cache.full_name((old.begin() + at)->first);
        name.old_in = cache.filing;
        name.old_entry = int(at);
    }
    for_each_occurrence(cache, guid, elem, props, [&](FilingName& name, const QString& tag, const QString& raw) {
        refile_occurrence(cache, record, name, tag, raw);
    });
    // Names whose triples stayed keep their old list (shared as it was); the others trade their
    // old filing for the new one.
    std::vector<char> changed(size_t(record.size()), 0);
    for (qsizetype e = 0; e < record.size(); ++e) {
        QList<ValueTriple>& list = record.entry(e);
        if (const int at = r.old_of_entry[size_t(e)]; at >= 0) {
            r.consumed[size_t(at)] = 1;
            const QList<ValueTriple>& before = r.old_triples(at);
            if (before == list) {
                list = before;
                continue;
            }
            take_out_triples(cache, id, (old.begin() + at)->first, before);
        }
        changed[size_t(e)] = 1;
    }
    Values& values = *values_;
    Batch& batch = cache.batch;
    for (Refiling::Pending& p : r.pending) {
        if (!changed[size_t(p.entry)])
            continue;
        if (p.raw_id < 0)
            p.raw_id = values.raw_id(p.raw);
        const int norm_id = values.norm_of_raw[size_t(p.raw_id)];
        batch.put_in(p.tag_slot, id, norm_id, p.raw_id);
        batch.put_in(p.any_slot, id, norm_id, p.raw_id);
        // One occurrence a name is the rule: the list is shared with every element filed alike.
        QList<ValueTriple>& list = record.entry(p.entry);
        if (list.size() != 1)
            continue;
        const std::pair<const IndexBucket*, int> key(batch.changes[size_t(p.tag_slot)].bucket, p.raw_id);
        if (auto shared = cache.lists.constFind(key); shared != cache.lists.cend())
            list = *shared;
        else
            cache.lists.insert(key, list);
    }
    for (qsizetype at = 0; at < old.size(); ++at)
        if (!r.consumed[size_t(at)])
            take_out_triples(cache, id, (old.begin() + at)->first, (old.begin() + at)->second);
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
            cache->batch.apply(table_, *values_);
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
    cache->batch.apply(table_, *values_);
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

void ParamIndex::take_out_triples(FilingCache& cache, int id, const QString& full_name,
                                  const QList<ValueTriple>& triples) {
    Batch& batch = cache.batch;
    Values& values = *values_;
    FilingCache::Name& name = cache.full_name(full_name);
    // Looked up, never created.
    if (!name.any.bucket)
        name.any.bucket = param_any_index.find(full_name);
    if (!name.tags)
        name.tags = param_index.find(full_name);
    for (const ValueTriple& t : triples) {
        const int norm_id = values.norm_of_raw[size_t(values.raw_id(t.raw))];
        if (name.any.bucket)
            batch.take_out(batch.slot(name.any), id, norm_id);
        if (!name.tags)
            continue;
        if (!name.out_tag_known || !same_text(name.out_tag, t.tag)) {
            name.out_tag = t.tag;
            name.out_tag_bucket = {name.tags->find(t.tag), -1, 0};
            name.out_tag_known = true;
        }
        if (name.out_tag_bucket.bucket)
            batch.take_out(batch.slot(name.out_tag_bucket), id, norm_id);
    }
}

void ParamIndex::_reindex_elements(const QList<xml::ElementPtr>& elements) {
    QList<std::pair<QString, const xml::Element*>> targets;
    targets.reserve(elements.size());
    for (const xml::ElementPtr& elem : elements)
        if (QString guid = elem->get(kGuid); !guid.isEmpty())
            targets.append({std::move(guid), elem.get()});
    auto cache = std::make_unique<FilingCache>(targets.size());
    // Each record goes to the end of item_props as it is filed again, as one element at a time
    // would leave them.
    QSet<QString> seen;
    seen.reserve(targets.size());
    for (const auto& [guid, elem] : targets) {
        // A GUID listed twice: the later element replaces what the earlier one filed, which the
        // sets must hold first.
        if (seen.contains(guid))
            cache->batch.apply(table_, *values_);
        else
            seen.insert(guid);
        ItemRecord old;
        if (ItemRecord* r = item_props.find(guid)) {
            old = std::move(*r);
            item_props.erase(guid);
        }
        refile_element(*cache, guid, *elem, old);
    }
    cache->batch.apply(table_, *values_);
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
