#pragma once
#include "library/xml_element.h"
#include "params/index_bucket.h"
#include "params/ordered_map.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace kolmo {

using TagBuckets = OrderedMap<QString, IndexBucket>;          // tag text -> bucket

// One element's occurrences by full name, in first-filing order. An element carries a few dozen
// names at most, so a flat list searched in place is lighter than a table for each of thousands
// of elements.
class ItemRecord {
public:
    using Entry = std::pair<QString, QList<ValueTriple>>;
    using const_iterator = std::vector<Entry>::const_iterator;

    QList<ValueTriple>& operator[](const QString& name);   // creates a missing entry at the end
    // For a filer that knows where each name is: a new entry at the end, and an entry by position.
    QList<ValueTriple>& add(const QString& name) { return entries_.emplace_back(name, QList<ValueTriple>()).second; }
    QList<ValueTriple>& entry(qsizetype at) { return entries_[size_t(at)].second; }
    const QList<ValueTriple>* find(const QString& name) const;
    QList<ValueTriple>* find(const QString& name);
    bool contains(const QString& name) const { return find(name) != nullptr; }
    qsizetype size() const { return qsizetype(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    std::vector<QString> keys() const;
    void reserve(qsizetype n) { entries_.reserve(size_t(n)); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    bool operator==(const ItemRecord&) const = default;

private:
    std::vector<Entry> entries_;
};

// Full name of a parameter: the Name itself when it holds "|", else NO_GROUP_TITLE + "|" + Name.
// Nothing is trimmed; the empty name stays empty.
QString _normalized_param_key(const QString& full_name);

// The parameter index over all loaded elements: which elements carry a parameter under which
// tag text, blank or with which values. Each element's Caption is filed as the parameter
// CAPTION_PARAM_NAME with the empty tag text. The maps keep first-insertion order and create
// entries on operator[]; the find_* readers never create anything. Every GUID set holds ids of
// one table that lives as long as the index and its copies; ids are given in filing order.
class ParamIndex {
public:
    ParamIndex();

    OrderedMap<QString, TagBuckets> param_index;     // full name -> tag text -> bucket
    OrderedMap<QString, IndexBucket> param_any_index; // full name -> bucket over all tag texts
    OrderedMap<QString, ItemRecord> item_props;       // GUID -> full name -> value triples
    GuidSet all_guids;                                // non-empty GUIDs seen by the last build

    // Empties the three maps before a full rebuild; all_guids is replaced by the next build.
    void clear();

    // Files every element of the list, adding to what the maps hold, then replaces all_guids.
    // The list is taken by value, so edits of the caller's list during the build do not reach it.
    // process_events runs before every 200th element (0, 200, ...); by default pending events are
    // processed without user input, so no command can change the tree or the index under the
    // running build. Elements are filed straight into the sets, so whatever runs meanwhile sees a
    // consistent, partly built index and may clear or re-index it.
    void _build_indexes(QList<xml::ElementPtr> all_items,
                        const std::function<void()>& process_events = process_events_without_user_input);

    static void process_events_without_user_input();

    // Takes out what was filed for the element's GUID and files its current XML again.
    // Elements without a GUID are left alone. Emptied sets and buckets stay until a rebuild.
    void _reindex_single_element(const xml::ElementPtr& elem);

    // The same for a whole list in one pass, with the result re-indexing its elements one by one in
    // list order would give: every touched set is rewritten once, however many elements it gains
    // or loses.
    void _reindex_elements(const QList<xml::ElementPtr>& elements);

    // Readers; null when the index holds no such entry.
    const IndexBucket* find_tag_bucket(const QString& full_name, const QString& tag) const;
    const IndexBucket* find_any_bucket(const QString& full_name) const;
    const QList<ValueTriple>* find_triples(const QString& guid, const QString& full_name) const;

    // The table every set of this index draws its ids from.
    const GuidTablePtr& guid_table() const { return table_; }

private:
    struct Values;
    struct FilingCache;
    struct FilingName;
    struct Batch;
    struct Refiling;
    void file_element(FilingCache& cache, const QString& guid, const xml::Element& elem);
    void file_occurrence(FilingCache& cache, ItemRecord& record, int id, FilingName& name,
                         const QString& tag, const QString& raw);
    void hold_buckets(FilingName& name, const QString& tag);
    // Files the element into a new record of its GUID, against the record it had before.
    void refile_element(FilingCache& cache, const QString& guid, const xml::Element& elem, const ItemRecord& old);
    void refile_occurrence(FilingCache& cache, ItemRecord& record, FilingName& name, const QString& tag,
                           const QString& raw);
    // Notes for the cache's batch what these triples of the GUID's id filed.
    void take_out_triples(FilingCache& cache, int id, const QString& full_name, const QList<ValueTriple>& triples);

    GuidTablePtr table_ = std::make_shared<GuidTable>();
    // The value tables every bucket's values_raw and value_to_guids draw on; copies of the index
    // share them, a clear() starts new ones.
    std::shared_ptr<Values> values_;
    // Changes whenever the maps lose entries, so a running build forgets its bucket pointers.
    quint64 generation_ = 0;
};

} // namespace kolmo
