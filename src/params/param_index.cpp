#include "params/param_index.h"

#include "app/constants.h"
#include "app/text.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>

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

void remove_from_bucket(IndexBucket& b, const QString& guid, const QString& norm) {
    b.present.remove(guid);
    b.empty.remove(guid);
    if (auto it = b.value_to_guids.find(norm); it != b.value_to_guids.end())
        it->remove(guid);
}

} // namespace

QString _normalized_param_key(const QString& full_name) {
    if (full_name.isEmpty())
        return QString();
    if (full_name.contains(QLatin1Char('|')))
        return full_name;
    return NO_GROUP_TITLE + QLatin1Char('|') + full_name;
}

void ParamIndex::clear() {
    settle();
    param_index.clear();
    param_any_index.clear();
    item_props.clear();
}

// Filing stages what goes into the GUID and value sets and puts it there in one pass per set at
// the end: filling one set at a time is several times faster than spreading every element over
// dozens of large sets. Each distinct stored value is normalised once and each full name finds
// its buckets once; bucket pointers stay valid because filing only adds entries.
struct ParamIndex::FilingCache {
    struct Stage {
        std::vector<int> present;                      // element ids
        std::vector<int> empty;
        QHash<int, std::vector<int>> by_value;         // normalised value id -> element ids
        QSet<int> raws;                                // stored value ids
    };
    struct Value {
        int raw_id;
        int norm_id;   // -1 when blank
    };
    struct NameSlot {
        TagBuckets* tags = nullptr;
        IndexBucket* any = nullptr;
        Stage* any_stage = nullptr;
        QString last_tag;
        IndexBucket* last_tag_bucket = nullptr;
        Stage* last_tag_stage = nullptr;
    };

    QList<QString> guids;                              // element id -> GUID
    QHash<QString, Value> values;                      // stored value -> ids
    QList<QString> raws;                               // stored value id -> stored value
    QHash<QString, int> norm_ids;
    QList<QString> norms;                              // normalised value id -> text
    QHash<QString, NameSlot> names;
    std::unordered_map<IndexBucket*, Stage> stages;

    Value value_of(const QString& raw) {
        auto it = values.constFind(raw);
        if (it != values.cend())
            return *it;
        const QString norm = _norm(raw);
        int norm_id = -1;
        if (!norm.isEmpty()) {
            auto n = norm_ids.constFind(norm);
            if (n == norm_ids.cend()) {
                n = norm_ids.insert(norm, int(norms.size()));
                norms.append(norm);
            }
            norm_id = *n;
        }
        const Value v{int(raws.size()), norm_id};
        raws.append(raw);
        values.insert(raw, v);
        return v;
    }

    static void stage(Stage& st, int guid_id, const Value& v) {
        st.present.push_back(guid_id);
        if (v.norm_id < 0) {
            st.empty.push_back(guid_id);
        } else {
            st.by_value[v.norm_id].push_back(guid_id);
            st.raws.insert(v.raw_id);
        }
    }

    void flush() {
        auto put = [this](GuidSet& set, const std::vector<int>& ids) {
            set.reserve(set.size() + qsizetype(ids.size()));
            for (int id : ids)
                set.insert(guids[id]);
        };
        for (auto& [bucket, st] : stages) {
            put(bucket->present, st.present);
            put(bucket->empty, st.empty);
            for (auto it = st.by_value.cbegin(); it != st.by_value.cend(); ++it)
                put(bucket->value_to_guids[norms[it.key()]], *it);
            for (int r : st.raws)
                bucket->values_raw.insert(raws[r]);
        }
        stages.clear();
        names.clear();   // its pointers name stages and buckets
    }
};

void ParamIndex::file_occurrence(FilingCache& cache, ItemRecord& record, int guid_id, const QString& full_name,
                                 const QString& tag, const QString& raw) {
    const FilingCache::Value v = cache.value_of(raw);
    FilingCache::NameSlot& slot = cache.names[full_name];
    if (!slot.tags) {
        slot.tags = &param_index[full_name];
        slot.any = &param_any_index[full_name];
        slot.any_stage = &cache.stages[slot.any];
    }
    if (!slot.last_tag_bucket || slot.last_tag != tag) {
        slot.last_tag = tag;
        slot.last_tag_bucket = &(*slot.tags)[tag];
        slot.last_tag_stage = &cache.stages[slot.last_tag_bucket];
    }
    FilingCache::stage(*slot.last_tag_stage, guid_id, v);
    FilingCache::stage(*slot.any_stage, guid_id, v);
    record[full_name].append(ValueTriple{v.norm_id < 0 ? QString() : cache.norms[v.norm_id], raw, tag});
}

void ParamIndex::file_element(FilingCache& cache, const QString& guid, const xml::Element& elem) {
    const int guid_id = int(cache.guids.size());
    cache.guids.append(guid);
    // All of an element's occurrences go to one record; look it up once.
    ItemRecord* record = nullptr;
    auto record_of = [&]() -> ItemRecord& {
        if (!record)
            record = &item_props[guid];
        return *record;
    };
    if (!guid.isEmpty())
        file_occurrence(cache, record_of(), guid_id, CAPTION_PARAM_NAME, QString(), elem.get(CAPTION_TAG));
    const xml::ElementPtr props = elem.find(kProperties);
    if (!props)
        return;
    for (const xml::ElementPtr& prop : props->children()) {
        if (prop->tag() != kProperty)
            continue;
        const QString name = _normalized_param_key(prop->get(kName));
        if (name.isEmpty())
            continue;
        file_occurrence(cache, record_of(), guid_id, name, prop->get(kTag), prop->get(kValue));
    }
}

void ParamIndex::process_events_without_user_input() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ParamIndex::settle() {
    if (building_.cache)
        building_.cache->flush();
}

void ParamIndex::_build_indexes(QList<xml::ElementPtr> all_items, const std::function<void()>& process_events) {
    settle();
    FilingCache cache;
    // Events processed mid-build may re-index or clear; those settle what is staged first.
    FilingCache* const outer = building_.cache;
    building_.cache = &cache;
    const auto restore = qScopeGuard([&] { building_.cache = outer; });
    for (qsizetype i = 0; i < all_items.size(); ++i) {
        if (process_events && i % 200 == 0)
            process_events();
        const xml::Element& elem = *all_items[i];
        file_element(cache, elem.get(kGuid), elem);
    }
    cache.flush();
    GuidSet guids;
    guids.reserve(all_items.size());
    for (const xml::ElementPtr& elem : all_items) {
        QString g = elem->get(kGuid);
        if (!g.isEmpty())
            guids.insert(std::move(g));
    }
    all_guids = std::move(guids);
}

void ParamIndex::unfile(const QString& guid) {
    const ItemRecord* record = item_props.find(guid);
    if (!record)
        return;
    for (const auto& [name, triples] : *record) {
        IndexBucket* any = param_any_index.find(name);
        if (any) {
            any->present.remove(guid);
            any->empty.remove(guid);
        }
        TagBuckets* tags = param_index.find(name);
        for (const ValueTriple& t : triples) {
            if (any)
                if (auto it = any->value_to_guids.find(t.norm); it != any->value_to_guids.end())
                    it->remove(guid);
            if (IndexBucket* tb = tags ? tags->find(t.tag) : nullptr)
                remove_from_bucket(*tb, guid, t.norm);
        }
    }
    item_props.erase(guid);
}

void ParamIndex::_reindex_single_element(const xml::ElementPtr& elem) {
    const QString guid = elem->get(kGuid);
    if (guid.isEmpty())
        return;
    settle();
    unfile(guid);
    FilingCache cache;
    file_element(cache, guid, *elem);
    cache.flush();
}

void ParamIndex::_reindex_elements(const QList<xml::ElementPtr>& elements) {
    settle();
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
            unfile(guid);
        }
    seen.clear();
    FilingCache cache;
    for (const auto& [guid, elem] : targets) {
        // A GUID listed twice: the later element replaces what the earlier one filed.
        if (seen.contains(guid)) {
            cache.flush();
            unfile(guid);
        } else {
            seen.insert(guid);
        }
        file_element(cache, guid, *elem);
    }
    cache.flush();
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
