#include "workspace/param_index_follow.h"

#include "app/constants.h"
#include "workspace/param_index_records.h"
#include "workspace/param_index_removal.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace kolmo {

namespace {

const QString kGuid = QStringLiteral("Guid");
const QString kProperties = QStringLiteral("Properties");
const QString kProperty = QStringLiteral("Property");
const QString kName = QStringLiteral("Name");
const QString kTag = QStringLiteral("Tag");

// Whether each element of all_items lies inside one of the subtrees.
std::vector<char> marks_of_added(const QList<xml::ElementPtr>& all_items, const QList<xml::ElementPtr>& subtrees) {
    std::vector<char> marks(size_t(all_items.size()), 0);
    QSet<quint64> inside;
    for (const xml::ElementPtr& root : subtrees)
        if (root)
            for (const xml::ElementPtr& e : root->iter(u"Item"))
                inside.insert(e->id());
    if (inside.isEmpty())
        return marks;
    for (qsizetype i = 0; i < all_items.size(); ++i)
        marks[size_t(i)] = inside.contains(all_items[i]->id()) ? 1 : 0;
    return marks;
}

// The GUID of every element, in document order; empty when filing the new ones onto the index would
// not give a build's records: an element without a GUID (a build files all of those into one
// record), a GUID of a new element carried again by an older element after it (a build would
// file the older one first), or a record of the index that no older element accounts for.
QStringList guids_if_followable(const ParamIndex& index, const QList<xml::ElementPtr>& all_items,
                                const std::vector<char>& added) {
    enum : char { OnlyOld = 1, NewMet = 2 };
    QStringList guids;
    guids.reserve(all_items.size());
    QHash<QString, char> met;
    met.reserve(all_items.size());
    qsizetype old_guids = 0;
    for (qsizetype i = 0; i < all_items.size(); ++i) {
        QString guid = all_items[i]->get(kGuid);
        if (guid.isEmpty())
            return {};
        auto it = met.find(guid);
        if (added[size_t(i)]) {
            if (it == met.end())
                met.insert(guid, NewMet);
            else
                *it = NewMet;
        } else if (it == met.end()) {
            if (!index.item_props.contains(guid))
                return {};
            met.insert(guid, OnlyOld);
            ++old_guids;
        } else if (*it == NewMet) {
            return {};
        }
        guids.append(std::move(guid));
    }
    if (old_guids != index.item_props.size())
        return {};
    return guids;
}

// Full names in the order a build first files them, each with its tag texts in first-filing order.
struct FilingOrder {
    struct Name {
        QString full_name;
        QStringList tags;
        QSet<QString> seen;
    };
    std::vector<Name> names;
    QHash<QString, size_t> at;
    qsizetype pairs = 0;

    void meet(const QString& full_name, const QString& tag) {
        auto it = at.constFind(full_name);
        if (it == at.cend()) {
            it = at.insert(full_name, names.size());
            names.push_back({full_name, {}, {}});
        }
        Name& name = names[*it];
        if (name.seen.contains(tag))
            return;
        name.seen.insert(tag);
        name.tags.append(tag);
        ++pairs;
    }
};

// Walks the elements' occurrences as a build files them (the Caption, then each Property of the
// first Properties under its full name) until every name and tag of the index has been met.
FilingOrder filing_order(const ParamIndex& index, const QList<xml::ElementPtr>& all_items) {
    qsizetype index_pairs = 0;
    for (const auto& entry : index.param_index)
        index_pairs += entry.second.size();
    FilingOrder order;
    for (const xml::ElementPtr& elem : all_items) {
        if (qsizetype(order.names.size()) == index.param_index.size() && order.pairs == index_pairs)
            break;
        order.meet(CAPTION_PARAM_NAME, QString());
        const xml::ElementPtr props = elem->find(kProperties);
        if (!props)
            continue;
        for (const xml::ElementPtr& prop : props->children()) {
            if (prop->tag() != kProperty)
                continue;
            const QString full_name = _normalized_param_key(prop->get(kName));
            if (!full_name.isEmpty())
                order.meet(full_name, prop->get(kTag));
        }
    }
    return order;
}

// The index holds exactly the names and tags the walk met.
bool same_entries(const ParamIndex& index, const FilingOrder& order) {
    if (qsizetype(order.names.size()) != index.param_index.size() ||
        qsizetype(order.names.size()) != index.param_any_index.size())
        return false;
    for (const FilingOrder::Name& name : order.names) {
        const TagBuckets* tags = index.param_index.find(name.full_name);
        if (!tags || !index.param_any_index.contains(name.full_name) || tags->size() != name.tags.size())
            return false;
        for (const QString& tag : name.tags)
            if (!tags->contains(tag))
                return false;
    }
    return true;
}

} // namespace

bool _follow_document_changes(ParamIndex& index, const QList<xml::ElementPtr>& all_items,
                              const QList<xml::ElementPtr>& added_subtrees,
                              const QList<xml::ElementPtr>& removed_subtrees) {
    if (!removed_subtrees.isEmpty() && !_take_out_removed_elements(index, all_items, removed_subtrees))
        return false;
    const std::vector<char> added = marks_of_added(all_items, added_subtrees);
    const QStringList guids = guids_if_followable(index, all_items, added);
    if (guids.size() != all_items.size())
        return false;

    // A new element whose GUID older ones carry, filing nothing they do not: only the record of
    // that GUID is filed again.
    QSet<QString> carried;
    for (qsizetype i = 0; i < all_items.size(); ++i)
        if (added[size_t(i)] && index.item_props.contains(guids[i]))
            carried.insert(guids[i]);
    QHash<QString, QList<xml::ElementPtr>> carriers;
    if (!carried.isEmpty())
        for (qsizetype i = 0; i < all_items.size(); ++i)
            if (carried.contains(guids[i]))
                carriers[guids[i]].append(all_items[i]);
    const QList<QString> refiled = _refile_records_alone(index, carriers);
    const QSet<QString> alone(refiled.cbegin(), refiled.cend());
    QList<xml::ElementPtr> new_elements;
    for (qsizetype i = 0; i < all_items.size(); ++i)
        if (added[size_t(i)] && !alone.contains(guids[i]))
            new_elements.append(all_items[i]);
    // Filed onto what the maps hold, in document order, as a build meets them.
    if (!new_elements.isEmpty())
        index._build_indexes(new_elements, {});

    const FilingOrder order = filing_order(index, all_items);
    if (!same_entries(index, order))
        return false;
    OrderedMap<QString, TagBuckets> by_name;
    OrderedMap<QString, IndexBucket> any_by_name;
    for (const FilingOrder::Name& name : order.names) {
        TagBuckets& tags = *index.param_index.find(name.full_name);
        TagBuckets& ordered = by_name[name.full_name];
        for (const QString& tag : name.tags)
            ordered[tag] = std::move(*tags.find(tag));
        any_by_name[name.full_name] = std::move(*index.param_any_index.find(name.full_name));
    }
    index.param_index = std::move(by_name);
    index.param_any_index = std::move(any_by_name);

    OrderedMap<QString, ItemRecord> records;
    std::vector<int> ids;
    ids.reserve(size_t(guids.size()));
    for (const QString& guid : guids) {
        ids.push_back(index.guid_table()->id_of(guid));
        if (records.contains(guid))
            continue;
        ItemRecord* record = index.item_props.find(guid);
        if (!record)
            return false;
        records[guid] = std::move(*record);
    }
    index.item_props = std::move(records);
    GuidSet all(index.guid_table());
    all.insert_ids(ids);
    index.all_guids = std::move(all);
    return true;
}

} // namespace kolmo
