#include "workspace/param_index_records.h"

#include "app/parallel_ranges.h"
#include "params/param_index_walk.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace kolmo {

namespace {

// GUIDs enough that a range of them is worked out faster on a thread of its own.
constexpr size_t kLeastGuidsPerThread = 512;

// Full names by stored name, as the filing caches of a build make them; nothing else is kept.
struct NameLookup {
    struct Name {
        QString full_name;
    };
    QHash<QString, Name> full, stored;
    Name& full_name(const QString& name) {
        auto it = full.find(name);
        return it != full.end() ? *it : *full.insert(name, Name{name});
    }
    Name& stored_name(const QString& name) {
        auto it = stored.find(name);
        return it != stored.end() ? *it : *stored.insert(name, Name{_normalized_param_key(name)});
    }
};

// The record a build files for the GUID over its elements in document order, in the texts of
// `texts`; false when one of their texts has no id there (the record would file a new one).
bool record_of(const IndexTextsPtr& texts, const QString& guid, const QList<xml::ElementPtr>& carriers,
               NameLookup& names, ItemRecord& out) {
    std::vector<Occurrence> element;
    std::vector<int> first_met;
    for (const xml::ElementPtr& carrier : carriers) {
        element.clear();
        first_met.clear();
        bool known = true;
        index_walk::for_each_occurrence(
            names, guid, *carrier, carrier->find(index_walk::kProperties),
            [&](NameLookup::Name& name, const QString& tag, const xml::SharedText*, const QString& raw) {
                const Occurrence o{texts->names.find(name.full_name), texts->raws->find(raw), texts->tags.find(tag)};
                known = o.name >= 0 && o.raw >= 0 && o.tag >= 0;
                if (known) {
                    element.push_back(o);
                    if (std::find(first_met.begin(), first_met.end(), o.name) == first_met.end())
                        first_met.push_back(o.name);
                }
                return known;
            });
        if (!known)
            return false;
        // An element's occurrences are filed grouped by name, in the order the names are first met.
        std::stable_sort(element.begin(), element.end(), [&](const Occurrence& a, const Occurrence& b) {
            return std::find(first_met.begin(), first_met.end(), a.name) <
                   std::find(first_met.begin(), first_met.end(), b.name);
        });
        out.add_grouped(texts, element);
    }
    return true;
}

// What an occurrence files its GUID under: its name, tag and stored value.
std::vector<Occurrence> filed_keys(const std::vector<Occurrence>& occurrences) {
    std::vector<Occurrence> keys = occurrences;
    const auto less = [](const Occurrence& a, const Occurrence& b) {
        return std::tie(a.name, a.tag, a.raw) < std::tie(b.name, b.tag, b.raw);
    };
    std::sort(keys.begin(), keys.end(), less);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The record a build files for the GUID over its carriers, when it files the same keys as the
// record the index holds (which is left as it is); none otherwise.
std::optional<ItemRecord> same_keys_record(const ParamIndex& index, const QString& guid,
                                           const QList<xml::ElementPtr>& carriers, NameLookup& names) {
    const ItemRecord* record = index.item_props.find(guid);
    if (!record || !record->texts())
        return std::nullopt;
    for (const Occurrence& o : record->occurrences())
        if (o.raw < 0)
            return std::nullopt;
    ItemRecord rebuilt(record->texts());
    if (!record_of(record->texts(), guid, carriers, names, rebuilt) ||
        filed_keys(rebuilt.occurrences()) != filed_keys(record->occurrences()))
        return std::nullopt;
    return rebuilt;
}

} // namespace

QList<QString> _refile_records_alone(ParamIndex& index, const QHash<QString, QList<xml::ElementPtr>>& carriers) {
    std::vector<std::pair<QString, const QList<xml::ElementPtr>*>> guids;
    guids.reserve(size_t(carriers.size()));
    for (auto it = carriers.cbegin(); it != carriers.cend(); ++it)
        guids.emplace_back(it.key(), &it.value());
    // Only read while the threads run: the records and the index's texts.
    std::vector<std::optional<ItemRecord>> records(guids.size());
    for_each_range(guids.size(), kLeastGuidsPerThread, [&](size_t begin, size_t end) {
        NameLookup names;
        for (size_t i = begin; i < end; ++i)
            records[i] = same_keys_record(index, guids[i].first, *guids[i].second, names);
    });
    QList<QString> refiled;
    for (size_t i = 0; i < guids.size(); ++i)
        if (records[i]) {
            *index.item_props.find(guids[i].first) = std::move(*records[i]);
            refiled.append(guids[i].first);
        }
    return refiled;
}

} // namespace kolmo
