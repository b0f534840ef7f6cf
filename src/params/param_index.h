#pragma once
#include "library/xml_element.h"
#include "params/index_bucket.h"
#include "params/item_record.h"
#include "params/ordered_map.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kolmo {

struct FiledPrefix;

using TagBuckets = OrderedMap<QString, IndexBucket>;          // tag text -> bucket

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
    // What clear() lets go of, for a caller that frees a large index elsewhere: texts, ids and
    // their tables, no elements.
    struct Contents {
        OrderedMap<QString, TagBuckets> param_index;
        OrderedMap<QString, IndexBucket> param_any_index;
        OrderedMap<QString, ItemRecord> item_props;
        IndexTextsPtr values;
    };
    // clear(), handing over what the maps held.
    Contents take_contents();

    // Files every element of the list, adding to what the maps hold, then replaces all_guids.
    // The list is taken by value, so edits of the caller's list during the build do not reach it.
    // process_events runs before every 200th element (0, 200, ...); by default pending events are
    // processed without user input, so no command can change the tree or the index under the
    // running build. A small list is filed on this thread, straight into the sets, so whatever
    // runs meanwhile sees a consistent, partly built index and may clear or re-index it; only a
    // large bucket's values_raw may lack some values first met under another parameter until the
    // build ends. A large one is walked by several threads in contiguous ranges while this thread
    // runs the events as the ranges pass each 200 elements: nothing they run may change the tree
    // the threads read. Nothing is filed until every range is walked, so the events see the index
    // as it was; a clear empties it at once, a re-index is run once the build has filed its
    // elements. Either way the index comes out the same: ids, texts, orders and sets.
    // `meanwhile` runs on this thread once the walk is under way (a small list: before the build),
    // so that other work that only reads the tree (a view's rows, a clear of the maps) overlaps
    // the walk, and a thread gives the texts their ids for an index cleared meanwhile. No events
    // run while it runs; the first turn comes after it, standing for every step of 200 the walk
    // passed meanwhile. Should it throw, the threads are joined, nothing is filed and the
    // exception goes on.
    void _build_indexes(QList<xml::ElementPtr> all_items,
                        const std::function<void()>& process_events = process_events_without_user_input,
                        const std::function<void()>& meanwhile = {});

    static void process_events_without_user_input();

    // How many ranges a build of this many elements is split into: one for a small library, else
    // one per thread the machine offers, within a cap. KOLMO_INDEX_BUILD_RANGES=n forces n (at
    // most one per element), so that small test libraries take the split path too; without it the
    // race-test build splits every library into four.
    static int build_ranges(qsizetype elements);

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
    std::optional<TripleList> find_triples(const QString& guid, const QString& full_name) const;

    // The table every set of this index draws its ids from.
    const GuidTablePtr& guid_table() const { return table_; }

private:
    struct FilingCache;
    // The build over several ranges, each walked by a thread of its own into range-local tables,
    // then merged in range order.
    void build_in_ranges(const QList<xml::ElementPtr>& items, int ranges, const std::function<void()>& process_events,
                         const std::function<void()>& meanwhile);
    struct FilingName;
    struct Batch;
    // Gathers the element's occurrences into the cache, grouped by name; the old record, when
    // given, lends the ids of texts it holds at the same place.
    void gather(FilingCache& cache, const QString& guid, const xml::Element& elem, const ItemRecord* old);
    // Files the element straight into its buckets; its GUID's id, or -1 when nothing was filed.
    int file_element(FilingCache& cache, const QString& guid, const xml::Element& elem);
    void file_into(IndexBucket& bucket, int id, int norm_id);
    // Files the element of the GUID's id into an empty record, against the record it had before
    // (which it may take over); the prefix is where it still files as that record says.
    void refile_element(FilingCache& cache, int id, const xml::Element& elem, ItemRecord& old, ItemRecord& into,
                        const FiledPrefix& prefix);
    // Files the element as its old record says but for occurrences changed in place, added at
    // the end or gone from it, each of a name met nowhere else in the element; false, having
    // changed nothing, for any other change.
    bool refile_in_place(FilingCache& cache, int id, const xml::Element& elem, ItemRecord& old, ItemRecord& into,
                         const FiledPrefix& prefix);
    static bool only_moved(FilingCache& cache, const std::vector<Occurrence>& before);
    void hold_buckets(FilingName& name, const QString& tag);
    FilingName& name_of(FilingCache& cache, int name_id);
    // Notes for the cache's batch what these occurrences of the GUID's id filed.
    void take_out(FilingCache& cache, int id, FilingName& name, const Occurrence* b, const Occurrence* e);

    GuidTablePtr table_ = std::make_shared<GuidTable>();
    // The texts every record and every bucket's values_raw and value_to_guids draw on; copies of
    // the index share them, a clear() starts new ones.
    IndexTextsPtr values_;
    // Changes whenever the maps lose entries, so a running build forgets its bucket pointers.
    quint64 generation_ = 0;
    // While a build's ranges are walked: the re-indexes asked for meanwhile, run once the build
    // has filed its elements (filing them now would file them twice). Not copied with the index.
    struct Deferred {
        QList<xml::ElementPtr>* reindex = nullptr;
        Deferred() = default;
        Deferred(const Deferred&) {}
        Deferred& operator=(const Deferred&) { return *this; }
    } deferred_;
};

} // namespace kolmo
