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

void ParamIndex::file_occurrence(const QString& guid, const QString& full_name, const QString& tag,
                                 const QString& raw) {
    const QString norm = _norm(raw);
    add_to_bucket(param_index[full_name][tag], guid, norm, raw);
    add_to_bucket(param_any_index[full_name], guid, norm, raw);
    item_props[guid][full_name].append(ValueTriple{norm, raw, tag});
}

void ParamIndex::file_element(const QString& guid, const xml::Element& elem) {
    if (!guid.isEmpty())
        file_occurrence(guid, CAPTION_PARAM_NAME, QString(), elem.get(CAPTION_TAG));
    const xml::ElementPtr props = elem.find(kProperties);
    if (!props)
        return;
    for (const xml::ElementPtr& prop : props->children()) {
        if (prop->tag() != kProperty)
            continue;
        const QString name = _normalized_param_key(prop->get(kName));
        if (name.isEmpty())
            continue;
        file_occurrence(guid, name, prop->get(kTag), prop->get(kValue));
    }
}

void ParamIndex::_build_indexes(QList<xml::ElementPtr> all_items, const std::function<void()>& process_events) {
    for (qsizetype i = 0; i < all_items.size(); ++i) {
        if (process_events && i % 200 == 0)
            process_events();
        const xml::Element& elem = *all_items[i];
        file_element(elem.get(kGuid), elem);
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
    file_element(guid, *elem);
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
