#include "params/param_index.h"

#include "app/constants.h"
#include "app/text.h"

namespace kolmo {

namespace {

const QString kGuid = QStringLiteral("Guid");
const QString kName = QStringLiteral("Name");
const QString kValue = QStringLiteral("Value");
const QString kTag = QStringLiteral("Tag");
const QString kProperties = QStringLiteral("Properties");
const QString kProperty = QStringLiteral("Property");

void add_to_bucket(IndexBucket& b, const QString& guid, const QString& norm, const QString& raw) {
    b.present.insert(guid);
    if (norm.isEmpty()) {
        b.empty.insert(guid);
    } else {
        b.value_to_guids[norm].insert(guid);
        b.values_raw.insert(raw);
    }
}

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
    param_index.clear();
    param_any_index.clear();
    item_props.clear();
}

// Lookups that repeat while many elements are filed: each distinct stored value is normalised
// once, and each full name finds its buckets without walking the maps again. The pointers stay
// valid because filing only adds entries.
struct ParamIndex::FilingCache {
    struct NameSlot {
        TagBuckets* tags = nullptr;
        IndexBucket* any = nullptr;
        QString last_tag;
        IndexBucket* last_tag_bucket = nullptr;
    };
    QHash<QString, QString> norms;
    QHash<QString, NameSlot> names;
};

void ParamIndex::file_occurrence(FilingCache& cache, ItemRecord& record, const QString& guid,
                                 const QString& full_name, const QString& tag, const QString& raw) {
    auto nit = cache.norms.constFind(raw);
    if (nit == cache.norms.cend())
        nit = cache.norms.insert(raw, _norm(raw));
    const QString norm = *nit;

    FilingCache::NameSlot& slot = cache.names[full_name];
    if (!slot.tags) {
        slot.tags = &param_index[full_name];
        slot.any = &param_any_index[full_name];
    }
    if (!slot.last_tag_bucket || slot.last_tag != tag) {
        slot.last_tag = tag;
        slot.last_tag_bucket = &(*slot.tags)[tag];
    }
    add_to_bucket(*slot.last_tag_bucket, guid, norm, raw);
    add_to_bucket(*slot.any, guid, norm, raw);
    record[full_name].append(ValueTriple{norm, raw, tag});
}

void ParamIndex::file_element(FilingCache& cache, const QString& guid, const xml::Element& elem) {
    // All of an element's occurrences go to one record; look it up once.
    ItemRecord* record = nullptr;
    auto record_of = [&]() -> ItemRecord& {
        if (!record)
            record = &item_props[guid];
        return *record;
    };
    if (!guid.isEmpty())
        file_occurrence(cache, record_of(), guid, CAPTION_PARAM_NAME, QString(), elem.get(CAPTION_TAG));
    const xml::ElementPtr props = elem.find(kProperties);
    if (!props)
        return;
    for (const xml::ElementPtr& prop : props->children()) {
        if (prop->tag() != kProperty)
            continue;
        const QString name = _normalized_param_key(prop->get(kName));
        if (name.isEmpty())
            continue;
        file_occurrence(cache, record_of(), guid, name, prop->get(kTag), prop->get(kValue));
    }
}

void ParamIndex::_build_indexes(QList<xml::ElementPtr> all_items, const std::function<void()>& process_events) {
    FilingCache cache;
    for (qsizetype i = 0; i < all_items.size(); ++i) {
        if (process_events && i % 200 == 0)
            process_events();
        const xml::Element& elem = *all_items[i];
        file_element(cache, elem.get(kGuid), elem);
    }
    GuidSet guids;
    guids.reserve(all_items.size());
    for (const xml::ElementPtr& elem : all_items) {
        QString g = elem->get(kGuid);
        if (!g.isEmpty())
            guids.insert(std::move(g));
    }
    all_guids = std::move(guids);
}

void ParamIndex::_reindex_single_element(const xml::ElementPtr& elem) {
    const QString guid = elem->get(kGuid);
    if (guid.isEmpty())
        return;
    if (const ItemRecord* record = item_props.find(guid)) {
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
    FilingCache cache;
    file_element(cache, guid, *elem);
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
