#include "params/param_index.h"

#include "app/constants.h"
#include "app/text.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <iterator>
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

// Set changes of a re-index, gathered per bucket so that each touched set is rewritten once, and
// only by what really changes: an element filed again where it was leaves its sets as they are.
struct ParamIndex::Batch {
    struct Ids {
        std::vector<int> present;
        std::vector<int> empty;
        QHash<QString, std::vector<int>> by_value;   // normalised value -> ids
    };
    struct Change {
        Ids out;
        Ids in;
    };
    std::unordered_map<IndexBucket*, Change> buckets;

    // The sets one occurrence is in; they hold exactly what the records say.
    static void note(Ids& ids, int id, const QString& norm) {
        ids.present.push_back(id);
        if (norm.isEmpty())
            ids.empty.push_back(id);
        else
            ids.by_value[norm].push_back(id);
    }
    void take_out(IndexBucket* b, int id, const QString& norm) {
        if (b)
            note(buckets[b].out, id, norm);
    }
    void put_in(IndexBucket* b, int id, const QString& norm) { note(buckets[b].in, id, norm); }

    static void sort_distinct(std::vector<int>& ids) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    // Takes out what leaves and puts in what arrives; ids in both lists stay where they are.
    static void change(GuidSet& set, const GuidTablePtr& table, std::vector<int>& out, std::vector<int>& in) {
        sort_distinct(out);
        sort_distinct(in);
        std::vector<int> leaving, arriving;
        std::set_difference(out.begin(), out.end(), in.begin(), in.end(), std::back_inserter(leaving));
        std::set_difference(in.begin(), in.end(), out.begin(), out.end(), std::back_inserter(arriving));
        if (!arriving.empty())
            set.adopt(table);
        set.remove_ids(leaving);
        set.insert_ids(arriving);
    }

    void apply(const GuidTablePtr& table) {
        std::vector<int> none;
        for (auto& [b, c] : buckets) {
            change(b->present, table, c.out.present, c.in.present);
            change(b->empty, table, c.out.empty, c.in.empty);
            for (auto it = c.out.by_value.begin(); it != c.out.by_value.end(); ++it) {
                std::vector<int>& in = c.in.by_value[it.key()];
                if (auto v = b->value_to_guids.find(it.key()); v != b->value_to_guids.end())
                    change(*v, table, *it, in);
                else if (!in.empty())
                    change(b->value_to_guids[it.key()], table, none, in);
                in.clear();
            }
            for (auto it = c.in.by_value.begin(); it != c.in.by_value.end(); ++it)
                if (!it->empty())
                    change(b->value_to_guids[it.key()], table, none, *it);
        }
        buckets.clear();
    }
};

// What filing looks up again and again: each distinct stored value is normalised once, and each
// full name finds its buckets once (bucket pointers stay valid while the maps only grow).
struct ParamIndex::FilingCache {
    struct NameSlot {
        TagBuckets* tags = nullptr;
        IndexBucket* any = nullptr;
        QString last_tag;
        IndexBucket* last_tag_bucket = nullptr;
    };
    QHash<QString, QString> norms;   // stored value -> normalised, null when blank
    QHash<QString, NameSlot> names;
    Batch* batch = nullptr;          // set: set changes wait there instead of going in at once

    const QString& norm_of(const QString& raw) {
        auto it = norms.constFind(raw);
        if (it == norms.cend()) {
            QString n = _norm(raw);
            it = norms.insert(raw, n.isEmpty() ? QString() : std::move(n));
        }
        return *it;
    }
};

void ParamIndex::clear() {
    param_index.clear();
    param_any_index.clear();
    item_props.clear();
    ++generation_;
}

void ParamIndex::file_occurrence(FilingCache& cache, ItemRecord& record, int id, const QString& full_name,
                                 const QString& tag, const QString& raw) {
    const QString& norm = cache.norm_of(raw);
    FilingCache::NameSlot& slot = cache.names[full_name];
    if (!slot.tags) {
        slot.tags = &param_index[full_name];
        slot.any = &param_any_index[full_name];
    }
    if (!slot.last_tag_bucket || slot.last_tag != tag) {
        slot.last_tag = tag;
        slot.last_tag_bucket = &(*slot.tags)[tag];
    }
    for (IndexBucket* b : {slot.last_tag_bucket, slot.any}) {
        if (!norm.isEmpty())
            b->values_raw.insert(raw);
        if (cache.batch) {
            cache.batch->put_in(b, id, norm);
            continue;
        }
        b->present.adopt(table_);
        b->present.insert_id(id);
        GuidSet& s = norm.isEmpty() ? b->empty : b->value_to_guids[norm];
        s.adopt(table_);
        s.insert_id(id);
    }
    QList<ValueTriple>& occurrences = record[full_name];
    if (occurrences.isEmpty())
        occurrences.reserve(1);   // one occurrence a name is the rule; no room kept for more
    occurrences.append(ValueTriple{norm, raw, tag});
}

void ParamIndex::file_element(FilingCache& cache, const QString& guid, const xml::Element& elem) {
    const int id = table_->id_of(guid);
    const xml::ElementPtr props = elem.find(kProperties);
    // All of an element's occurrences go to one record; look it up once.
    ItemRecord* record = nullptr;
    auto record_of = [&]() -> ItemRecord& {
        if (!record) {
            record = &item_props[guid];
            record->reserve(record->size() + (props ? props->childCount() : 0) + 1);
        }
        return *record;
    };
    if (!guid.isEmpty())
        file_occurrence(cache, record_of(), id, CAPTION_PARAM_NAME, QString(), elem.get(CAPTION_TAG));
    if (!props)
        return;
    for (const xml::ElementPtr& prop : props->children()) {
        if (prop->tag() != kProperty)
            continue;
        const QString name = _normalized_param_key(prop->get(kName));
        if (name.isEmpty())
            continue;
        file_occurrence(cache, record_of(), id, name, prop->get(kTag), prop->get(kValue));
    }
}

void ParamIndex::process_events_without_user_input() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ParamIndex::_build_indexes(QList<xml::ElementPtr> all_items, const std::function<void()>& process_events) {
    FilingCache cache;
    quint64 generation = generation_;
    for (qsizetype i = 0; i < all_items.size(); ++i) {
        if (process_events && i % 200 == 0) {
            process_events();
            // Whatever ran may have emptied the maps under the cached bucket pointers.
            if (generation != generation_) {
                cache.names.clear();
                generation = generation_;
            }
        }
        const xml::Element& elem = *all_items[i];
        file_element(cache, elem.get(kGuid), elem);
    }
    IdSet ids;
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

void ParamIndex::_reindex_elements(const QList<xml::ElementPtr>& elements) {
    Batch batch;
    auto take_out = [&](const QString& guid) {
        const ItemRecord* record = item_props.find(guid);
        if (!record)
            return;
        const int id = table_->find(guid);
        if (id >= 0) {
            for (const auto& [name, triples] : *record) {
                IndexBucket* any = param_any_index.find(name);
                TagBuckets* tags = param_index.find(name);
                for (const ValueTriple& t : triples) {
                    batch.take_out(any, id, t.norm);
                    batch.take_out(tags ? tags->find(t.tag) : nullptr, id, t.norm);
                }
            }
        }
        item_props.erase(guid);
    };

    QList<std::pair<QString, const xml::Element*>> targets;
    targets.reserve(elements.size());
    for (const xml::ElementPtr& elem : elements)
        if (QString guid = elem->get(kGuid); !guid.isEmpty())
            targets.append({std::move(guid), elem.get()});
    // Every old filing goes first; records come back in the list's order, as one element at a
    // time would leave them.
    QSet<QString> seen;
    seen.reserve(targets.size());
    for (const auto& [guid, elem] : targets)
        if (!seen.contains(guid)) {
            seen.insert(guid);
            take_out(guid);
        }
    seen.clear();
    FilingCache cache;
    cache.batch = &batch;
    for (const auto& [guid, elem] : targets) {
        // A GUID listed twice: the later element replaces what the earlier one filed.
        if (seen.contains(guid)) {
            batch.apply(table_);
            take_out(guid);
        } else {
            seen.insert(guid);
        }
        file_element(cache, guid, *elem);
    }
    batch.apply(table_);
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
