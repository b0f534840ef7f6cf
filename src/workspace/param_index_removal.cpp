#include "workspace/param_index_removal.h"

#include "library/item_children.h"
#include "workspace/param_index_records.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kolmo {

namespace {

const QString kGuid = QStringLiteral("Guid");

// What leaves one bucket, in ids of the index's tables.
struct Leaving {
    IndexBucket* bucket = nullptr;
    int name = -1;                              // the bucket's full name
    int tag = -1;                               // its tag text; -1: the bucket over all tags
    std::vector<int> present, empty;            // GUID ids
    std::vector<std::pair<int, int>> values;    // (normalised value id, GUID id)
    std::vector<std::pair<int, int>> raws;      // (normalised value id, stored value id)
};

template <typename T> void sort_distinct(std::vector<T>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Every set of the index draws on one table; a set of another one was not made by a build.
bool takes_ids_of(const GuidSet& set, const GuidTablePtr& table) { return set.isEmpty() || set.table() == table; }

// Removes from `wanted` each stored value that an element the set still holds files in the bucket.
bool drop_still_filed(const ParamIndex& index, const GuidSet& holders, const IndexTexts* texts, const Leaving& out,
                      std::vector<int>& wanted) {
    const GuidTable& guids = *index.guid_table();
    for (const int id : holders.ids()) {
        const ItemRecord* record = index.item_props.find(guids.guid(id));
        if (!record || record->texts().get() != texts)
            return false;
        for (const Occurrence& o : record->occurrences()) {
            if (o.name != out.name || (out.tag >= 0 && o.tag != out.tag))
                continue;
            if (auto it = std::find(wanted.begin(), wanted.end(), o.raw); it != wanted.end()) {
                *it = wanted.back();
                wanted.pop_back();
                if (wanted.empty())
                    return true;
            }
        }
    }
    return true;
}

// Takes the leaving ids out of the bucket's sets; the stored values nobody else files there go too.
bool apply(const ParamIndex& index, const IndexTexts* texts, Leaving& out) {
    IndexBucket& b = *out.bucket;
    const GuidTablePtr& guids = index.guid_table();
    if (!takes_ids_of(b.present, guids) || !takes_ids_of(b.empty, guids) || !takes_ids_of(b.values_raw, texts->raws) ||
        (!b.value_to_guids.isEmpty() && b.value_to_guids.table() != texts->norms))
        return false;
    b.present.remove_ids(out.present);
    b.empty.remove_ids(out.empty);

    sort_distinct(out.values);
    std::vector<int> ids;
    for (size_t i = 0; i < out.values.size();) {
        const int norm = out.values[i].first;
        ids.clear();
        for (; i < out.values.size() && out.values[i].first == norm; ++i)
            ids.push_back(out.values[i].second);
        GuidSet* set = b.value_to_guids.find_id(norm);
        if (!set)
            return false;
        set->remove_ids(ids);
        if (set->isEmpty())
            b.value_to_guids.erase_id(norm);
    }

    sort_distinct(out.raws);
    std::vector<int> leaving, wanted;
    for (size_t i = 0; i < out.raws.size();) {
        const int norm = out.raws[i].first;
        wanted.clear();
        for (; i < out.raws.size() && out.raws[i].first == norm; ++i)
            wanted.push_back(out.raws[i].second);
        // Every non-blank occurrence files its GUID under its normalised value: with nobody left
        // there, nobody files any of these stored values.
        if (const GuidSet* holders = b.value_to_guids.find_id(norm))
            if (!drop_still_filed(index, *holders, texts, out, wanted))
                return false;
        leaving.insert(leaving.end(), wanted.begin(), wanted.end());
    }
    b.values_raw.remove_ids(leaving);
    return true;
}

} // namespace

bool _take_out_removed_elements(ParamIndex& index, const QList<xml::ElementPtr>& all_items,
                                const QList<xml::ElementPtr>& removed_subtrees) {
    QStringList gone;
    QSet<QString> gone_set;
    for (const xml::ElementPtr& root : removed_subtrees) {
        if (!root)
            continue;
        for (const xml::ElementPtr& e : root->iter(u"Item")) {
            // Folders are not filed.
            if (is_folder_elem(*e))
                continue;
            QString guid = e->get(kGuid);
            if (guid.isEmpty())
                return false;
            if (!gone_set.contains(guid)) {
                gone_set.insert(guid);
                gone.append(std::move(guid));
            }
        }
    }
    if (gone.isEmpty())
        return true;
    // A GUID that stays in the documents had one record of every element carrying it. Where the
    // elements left file it under the same keys, only that record changes; otherwise the GUID goes
    // as a whole and the elements left are filed again, in document order, as a build files them.
    QHash<QString, QList<xml::ElementPtr>> left_with;
    for (const xml::ElementPtr& e : all_items)
        if (QString guid = e->get(kGuid); gone_set.contains(guid))
            left_with[guid].append(e);
    for (const QString& guid : _refile_records_alone(index, left_with)) {
        gone_set.remove(guid);
        left_with.remove(guid);
    }
    if (gone_set.size() != gone.size()) {
        gone.removeIf([&](const QString& guid) { return !gone_set.contains(guid); });
        if (gone.isEmpty())
            return true;
    }
    QList<xml::ElementPtr> refiled;
    if (!left_with.isEmpty())
        for (const xml::ElementPtr& e : all_items)
            if (left_with.contains(e->get(kGuid)))
                refiled.append(e);

    const IndexTexts* texts = nullptr;
    std::vector<Leaving> buckets;
    std::unordered_map<const IndexBucket*, size_t> slot_of;
    // (name id, tag id + 1) -> the slots of the tag's bucket and of the name's bucket over all tags
    std::unordered_map<quint64, std::pair<size_t, size_t>> slots_of_pair;
    auto slot = [&](IndexBucket* bucket, int name, int tag) {
        auto [it, added] = slot_of.try_emplace(bucket, buckets.size());
        if (added)
            buckets.push_back(Leaving{bucket, name, tag, {}, {}, {}, {}});
        return it->second;
    };

    for (const QString& guid : std::as_const(gone)) {
        const ItemRecord* record = index.item_props.find(guid);
        const int id = index.guid_table()->find(guid);
        if (!record || id < 0)
            return false;
        if (!texts)
            texts = record->texts().get();
        if (!texts || record->texts().get() != texts)
            return false;
        for (const Occurrence& o : record->occurrences()) {
            // A name entered with no occurrence is no build's.
            if (o.raw < 0)
                return false;
            const quint64 key = (quint64(quint32(o.name)) << 32) | quint32(o.tag + 1);
            auto found = slots_of_pair.find(key);
            if (found == slots_of_pair.end()) {
                const QString& name = texts->names.guid(o.name);
                TagBuckets* tags = index.param_index.find(name);
                IndexBucket* tag_bucket = tags ? tags->find(texts->tags.guid(o.tag)) : nullptr;
                IndexBucket* any = index.param_any_index.find(name);
                if (!tag_bucket || !any)
                    return false;
                found = slots_of_pair.emplace(key, std::pair{slot(tag_bucket, o.name, o.tag), slot(any, o.name, -1)}).first;
            }
            const int norm = texts->norm_of_raw[size_t(o.raw)];
            for (const size_t s : {found->second.first, found->second.second}) {
                Leaving& out = buckets[s];
                out.present.push_back(id);
                if (norm < 0) {
                    out.empty.push_back(id);
                } else {
                    out.values.emplace_back(norm, id);
                    out.raws.emplace_back(norm, o.raw);
                }
            }
        }
    }
    for (const QString& guid : std::as_const(gone))
        index.item_props.erase(guid);
    for (Leaving& out : buckets)
        if (!apply(index, texts, out))
            return false;

    // Buckets nobody files any more are none of a build's. All are listed before any goes:
    // erasing may move the entries of a map.
    QStringList emptied_names;
    QList<std::pair<QString, QString>> emptied_tags;
    for (const Leaving& out : buckets) {
        if (!out.bucket->present.isEmpty())
            continue;
        if (out.tag < 0)
            emptied_names.append(texts->names.guid(out.name));
        else
            emptied_tags.append({texts->names.guid(out.name), texts->tags.guid(out.tag)});
    }
    for (const auto& [name, tag] : std::as_const(emptied_tags))
        index.param_index.find(name)->erase(tag);
    for (const QString& name : std::as_const(emptied_names)) {
        const TagBuckets* tags = index.param_index.find(name);
        if (tags && !tags->isEmpty())
            return false;
        index.param_index.erase(name);
        index.param_any_index.erase(name);
    }

    if (!refiled.isEmpty())
        index._build_indexes(refiled, {});
    return true;
}

} // namespace kolmo
