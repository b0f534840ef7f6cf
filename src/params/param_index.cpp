#include "params/param_index.h"

#include "app/constants.h"
#include "app/text.h"
#include "app/parallel_ranges.h"
#include "params/filed_prefix.h"
#include "params/param_index_walk.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kolmo {

using namespace index_walk;

QString _normalized_param_key(const QString& full_name) {
    if (full_name.isEmpty())
        return QString();
    if (full_name.contains(QLatin1Char('|')))
        return full_name;
    return NO_GROUP_TITLE + QLatin1Char('|') + full_name;
}

// Set changes gathered per bucket, so that each touched set is rewritten once, and only by what
// really changes: an element filed again where it was leaves its sets as they are. Values are
// carried as ids of the index's value tables; a bucket's map is looked up once per value and batch,
// however many elements carry it.
struct ParamIndex::Batch {
    // What a build gave one bucket's values_raw. Values first met under another parameter come
    // with ids below the set's highest; merging a few of them at every flush moved the whole set
    // each time (quadratic in the values a bucket holds), so they wait in `late` until they are
    // an eighth of a large set, or the build ends.
    struct Given {
        IndexBucket* bucket = nullptr;
        KnownIds met;
        std::vector<int> late;
    };
    struct Change {
        IndexBucket* bucket = nullptr;
        std::vector<int> out_present, in_present, out_empty, in_empty, in_raws;
        std::vector<quint64> out_values, in_values;   // value_pair(normalised value id, GUID id)
        Given* given = nullptr;                       // a build's stored values for the bucket
    };
    // A bucket as a filing cache holds it: its slot here is good for one round (until apply).
    struct Held {
        IndexBucket* bucket = nullptr;
        int slot = -1;
        quint64 round = 0;
        Given* raws = nullptr;   // a build's: the stored values it gave the bucket
    };
    std::vector<Change> changes;
    std::unordered_map<const IndexBucket*, int> slot_of_bucket;
    // What a build gave each bucket's values_raw, so a value met again is not gathered again.
    std::unordered_map<const IndexBucket*, Given> raws_given;
    std::vector<int> leaving, arriving;         // scratch of change()
    KnownIds distinct;                          // scratch of add_raws()
    std::vector<quint64> pairs;                 // scratch of sort_distinct_pairs()
    quint64 round = 1;

    int slot(Held& held) {
        if (held.round != round) {
            auto [it, added] = slot_of_bucket.try_emplace(held.bucket, int(changes.size()));
            if (added)
                changes.push_back(Change{held.bucket, {}, {}, {}, {}, {}, {}, {}, nullptr});
            held.slot = it->second;
            held.round = round;
        }
        return held.slot;
    }

    // A value's id above a GUID's, so that sorting the pairs groups them by value, GUIDs rising.
    static quint64 value_pair(int norm_id, int id) { return (quint64(quint32(norm_id)) << 32) | quint32(id); }
    static int value_of(quint64 pair) { return int(pair >> 32); }
    static int guid_of(quint64 pair) { return int(quint32(pair)); }

    // The sets one occurrence is in; they hold exactly what the records say. norm_id -1: blank.
    static void note(std::vector<int>& present, std::vector<int>& empty, std::vector<quint64>& values, int id,
                     int norm_id) {
        present.push_back(id);
        if (norm_id < 0)
            empty.push_back(id);
        else
            values.push_back(value_pair(norm_id, id));
    }
    void take_out(int slot, int id, int norm_id) {
        Change& c = changes[size_t(slot)];
        note(c.out_present, c.out_empty, c.out_values, id, norm_id);
    }
    // values_raw never loses a text, so only what is filed adds to it.
    void put_in(int slot, int id, int norm_id, int raw_id) {
        Change& c = changes[size_t(slot)];
        note(c.in_present, c.in_empty, c.in_values, id, norm_id);
        // A pasted value comes in every element: its repeats are left out at once.
        if (norm_id >= 0 && (c.in_raws.empty() || c.in_raws.back() != raw_id))
            c.in_raws.push_back(raw_id);
    }

    static void sort_distinct(std::vector<int>& ids) {
        if (!std::is_sorted(ids.begin(), ids.end()))
            std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    void sort_distinct_pairs(std::vector<quint64>& v) {
        if (!std::is_sorted(v.begin(), v.end())) {
            // GUIDs mostly come rising already, so ordering by value alone, keeping the order
            // within each value, mostly sorts: a byte of the value at a time.
            if (v.size() > 256) {
                const quint64 values = *std::max_element(v.begin(), v.end()) >> 32;
                for (int shift = 32; shift < 64 && (values >> (shift - 32)) != 0; shift += 8) {
                    size_t at[257] = {};
                    for (const quint64 pair : v)
                        ++at[((pair >> shift) & 0xFF) + 1];
                    for (size_t d = 1; d < 257; ++d)
                        at[d] += at[d - 1];
                    pairs.resize(v.size());
                    for (const quint64 pair : v)
                        pairs[at[(pair >> shift) & 0xFF]++] = pair;
                    v.swap(pairs);
                }
            }
            if (!std::is_sorted(v.begin(), v.end()))
                std::sort(v.begin(), v.end());
        }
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
        // A re-index names a value once per occurrence: most are repeats, left out before the
        // sort. A build's come distinct already (raws_given).
        if (ids.size() > 64 && raws_given.empty()) {
            distinct.reset();
            ids.erase(std::remove_if(ids.begin(), ids.end(), [&](int id) { return !distinct.add(id); }), ids.end());
        }
        sort_distinct(ids);
        if (raws.table() == table)
            ids.erase(std::remove_if(ids.begin(), ids.end(), [&](int id) { return raws.contains_id(id); }), ids.end());
        add(raws, table, ids);
    }
    // A build files its values straight into the sets and only gathers these.
    Given* raws_of(Held& held) {
        if (!held.raws) {
            held.raws = &raws_given[held.bucket];
            held.raws->bucket = held.bucket;
        }
        return held.raws;
    }
    void put_raw(int slot, Given* given, int raw_id) {
        if (given->met.add(raw_id)) {
            Change& c = changes[size_t(slot)];
            c.in_raws.push_back(raw_id);
            c.given = given;
        }
    }
    // A build's values, distinct already: those above the set's highest id join its end, the
    // others wait (a small set takes them at once, so it is whole at every flush).
    static void add_given(GuidSet& raws, const GuidTablePtr& table, std::vector<int>& ids, Given& given) {
        if (!raws.adopt(table)) {
            for (const int id : ids)
                raws.insert(table->guid(id));
            return;
        }
        std::sort(ids.begin(), ids.end());
        const auto rising = raws.isEmpty() ? ids.begin() : std::upper_bound(ids.begin(), ids.end(), *(raws.ids().end() - 1));
        given.late.insert(given.late.end(), ids.begin(), rising);
        ids.erase(ids.begin(), rising);
        raws.insert_ids(ids);
        constexpr qsizetype kSmall = 4096;
        if (!given.late.empty() && (raws.size() < kSmall || qsizetype(given.late.size()) * 8 >= raws.size()))
            merge_late(given, table);
    }
    // Ids the set holds meanwhile (a re-index run from an event) are left out.
    static void merge_late(Given& given, const GuidTablePtr& table) {
        add(given.bucket->values_raw, table, given.late);
        given.late.clear();
    }
    // The end of a build: every bucket's values_raw whole.
    void finish_build(const GuidTablePtr& raws) {
        for (auto& [bucket, given] : raws_given)
            if (!given.late.empty())
                merge_late(given, raws);
    }

    void apply(const GuidTablePtr& guids, const IndexTexts& values) {
        std::vector<int> out, in;
        for (Change& c : changes) {
            IndexBucket& b = *c.bucket;
            change(b.present, guids, c.out_present, c.in_present);
            change(b.empty, guids, c.out_empty, c.in_empty);
            if (c.given)
                add_given(b.values_raw, values.raws, c.in_raws, *c.given);
            else
                add_raws(b.values_raw, values.raws, c.in_raws);
            ValueGuidMap& map = b.value_to_guids;
            const bool own = map.adopt(values.norms);
            if (own && c.out_values.empty()) {
                // Nothing leaves (a build): each GUID joins its value's set, in rising order
                // within a set, as the batch gathered them.
                for (const quint64 pair : c.in_values) {
                    const int id = guid_of(pair);
                    GuidSet& set = map.at_id(value_of(pair));
                    if (set.adopt(guids))
                        set.insert_id(id);
                    else
                        set.insert(guids->guid(id));
                }
                continue;
            }
            sort_distinct_pairs(c.out_values);
            sort_distinct_pairs(c.in_values);
            auto o = c.out_values.cbegin(), oe = c.out_values.cend();
            auto i = c.in_values.cbegin(), ie = c.in_values.cend();
            while (o != oe || i != ie) {
                const int norm_id = o == oe   ? value_of(*i)
                                    : i == ie ? value_of(*o)
                                              : std::min(value_of(*o), value_of(*i));
                out.clear();
                in.clear();
                for (; o != oe && value_of(*o) == norm_id; ++o)
                    out.push_back(guid_of(*o));
                for (; i != ie && value_of(*i) == norm_id; ++i)
                    in.push_back(guid_of(*i));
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
    int name_id = -1;
    TagBuckets* tags = nullptr;
    Batch::Held any;
    QString last_tag;                           // the tag filed last, its id and its bucket
    int last_tag_id = -1;
    Batch::Held last_tag_bucket;
    quint64 filed_in = 0;                       // the filing that last met the name,
    int group = -1;                             // the name's place among that filing's names,
    int met = 0;                                // and how many of its occurrences it met
    quint64 old_in = 0;                         // the re-filing whose old record holds the name,
    int old_at = -1, old_end = -1;              // and where its run is there
    quint64 consumed_in = 0;                    // the re-filing that compared that run
    int out_tag_id = -1;                        // the tag taken out last, and its bucket if any
    Batch::Held out_tag_bucket;
    quint64 traded_in = 0;                      // the re-filing that trades an occurrence of it in place,
    quint64 arrives_in = 0;                     // and the one it arrives in at a changed place
};

// What one filing looks up again and again: each full name finds its buckets once (bucket
// pointers stay valid while the maps only grow).
struct ParamIndex::FilingCache {
    using Name = FilingName;
    // Sized by the number of elements to file: one element's re-index wants no large tables.
    // Values are looked up by the tree's texts; a re-index has the old record's ids first.
    FilingCache(qsizetype elements, IndexTexts& index_texts)
        : texts(index_texts), full_names(std::min<qsizetype>(1024, 64 + elements * 8)),
          names(std::min<qsizetype>(1024, 64 + elements * 8)),
          value_ids(std::max<qsizetype>(1, elements * 8)) {}

    // One element's occurrence with its buckets: a build files straight into them, a re-index
    // through their batch slots.
    struct Pending {
        Occurrence occ;
        int group;
        IndexBucket* tag_bucket;
        IndexBucket* any_bucket;
        int tag_slot, any_slot;
        Batch::Given* tag_raws;   // a build's
        Batch::Given* any_raws;
    };

    IndexTexts& texts;
    TextTable<Name> full_names;                 // by full name: one record per full name
    TextTable<Name*> names;                     // by the stored Name, into full_names
    ValueIds value_ids;                         // stored values by the tree's texts
    std::vector<Name*> by_id;                   // by name id, into full_names
    quint64 filing = 0;                         // counts the records filed into
    int groups = 0;                             // names met by the current filing
    std::vector<Pending> pending;               // the current element's occurrences, grouped
    std::vector<Occurrence> grouped;            // the same as the record keeps them
    // An occurrence changed in place: where it is in the walk and the old record, and what it
    // files now (no name: the record's occurrence there is gone).
    struct Changed {
        size_t at;
        Name* name;
        const QString* tag;   // the tree's, which outlives the re-filing
        int raw, tag_id;
    };
    std::vector<Changed> changed;
    // Per place of the old record, in a re-filing that may only have moved occurrences: 1 changed,
    // 3 taken by a moved occurrence.
    std::vector<quint8> moved_from;
    // The name the last re-filing met at each place of its walk: past its old record an element
    // mostly holds what the one before it gained there (a group pasted into each).
    std::vector<Name*> met_at;
    Batch batch;

    Name& full_name(const QString& full) {
        Name& name = full_names.get(full, [&](const QString& n) {
            Name made;
            made.full_name = n;
            made.name_id = n.isEmpty() ? -1 : texts.names.id_of(n);
            return made;
        });
        if (name.name_id >= 0) {
            if (size_t(name.name_id) >= by_id.size())
                by_id.resize(size_t(name.name_id) + 1, nullptr);
            by_id[size_t(name.name_id)] = &name;
        }
        return name;
    }
    // The full name a stored Name files under; its full_name is empty when it files nowhere.
    Name& stored_name(const QString& stored) {
        return *names.get(stored, [&](const QString& n) { return &full_name(_normalized_param_key(n)); });
    }
};

ParamIndex::ParamIndex() : values_(std::make_shared<IndexTexts>()) {}

void ParamIndex::clear() { (void)take_contents(); }

ParamIndex::Contents ParamIndex::take_contents() {
    Contents out{std::exchange(param_index, {}), std::exchange(param_any_index, {}), std::exchange(item_props, {}),
                 std::exchange(values_, std::make_shared<IndexTexts>())};
    ++generation_;
    // What a walking build's events re-indexed is gone with the rest.
    if (deferred_.reindex)
        deferred_.reindex->clear();
    return out;
}

ParamIndex::FilingName& ParamIndex::name_of(FilingCache& cache, int name_id) {
    if (size_t(name_id) < cache.by_id.size() && cache.by_id[size_t(name_id)])
        return *cache.by_id[size_t(name_id)];
    return cache.full_name(values_->names.guid(name_id));
}

void ParamIndex::hold_buckets(FilingName& name, const QString& tag) {
    if (!name.tags || !name.any.bucket) {
        name.tags = &param_index[name.full_name];
        name.any = {&param_any_index[name.full_name], -1, 0};
    }
    if (!name.last_tag_bucket.bucket || !same_text(name.last_tag, tag)) {
        name.last_tag = tag;
        name.last_tag_id = values_->tags.id_of(tag);
        name.last_tag_bucket = {&(*name.tags)[tag], -1, 0};
        name.out_tag_id = -1;   // the bucket a take-out found missing may exist now
    }
}

void ParamIndex::gather(FilingCache& cache, const QString& guid, const xml::Element& elem, const ItemRecord* old) {
    IndexTexts& texts = *values_;
    Batch& batch = cache.batch;
    const quint64 filing = cache.filing;
    cache.groups = 0;
    cache.pending.clear();
    bool in_order = true;
    const Occurrence* before = old ? old->occurrences().data() : nullptr;
    const size_t before_size = old ? old->occurrences().size() : 0;
    size_t walked = 0;   // occurrences met so far
    const xml::ElementPtr props = elem.find(kProperties);
    for_each_occurrence(cache, guid, elem, props, [&](FilingName& name, const QString& tag, const xml::SharedText* shared, const QString& raw) {
        hold_buckets(name, tag);
        if (name.filed_in != filing) {
            name.filed_in = filing;
            name.group = cache.groups++;
            name.met = 0;
        } else if (name.group != cache.pending.back().group) {
            in_order = false;
        }
        // The old record's occurrence at the same place lends its id when it holds this text.
        int raw_id = -1;
        if (before && name.old_in == filing && name.old_at + name.met < name.old_end) {
            const Occurrence& o = before[name.old_at + name.met];
            if (o.tag == name.last_tag_id && same_text(texts.raws->guid(o.raw), raw))
                raw_id = o.raw;
        }
        // A name the record does not hold (a renamed parameter): the occurrence filed at the same
        // place in the walk mostly kept its value. Each text has one id, so an equal text lends it.
        if (raw_id < 0 && walked < before_size) {
            const Occurrence& o = before[walked];
            if (o.raw >= 0 && same_text(texts.raws->guid(o.raw), raw))
                raw_id = o.raw;
        }
        ++walked;
        ++name.met;
        if (raw_id < 0)
            raw_id = shared ? cache.value_ids.id_of(texts, *shared) : texts.raw_id(raw);
        cache.pending.push_back({{name.name_id, raw_id, name.last_tag_id}, name.group,
                                 name.last_tag_bucket.bucket, name.any.bucket,
                                 batch.slot(name.last_tag_bucket), batch.slot(name.any),
                                 old ? nullptr : batch.raws_of(name.last_tag_bucket),
                                 old ? nullptr : batch.raws_of(name.any)});
        return true;
    });
    if (!in_order)
        std::stable_sort(cache.pending.begin(), cache.pending.end(),
                         [](const FilingCache::Pending& a, const FilingCache::Pending& b) { return a.group < b.group; });
    cache.grouped.clear();
    for (const FilingCache::Pending& p : cache.pending)
        cache.grouped.push_back(p.occ);
}

void ParamIndex::file_into(IndexBucket& b, int id, int norm_id) {
    const IndexTexts& texts = *values_;
    file_id(b.present, table_, id);
    if (norm_id < 0) {
        file_id(b.empty, table_, id);
        return;
    }
    ValueGuidMap& map = b.value_to_guids;
    file_id(map.adopt(texts.norms) ? map.at_id(norm_id) : map[texts.norms->guid(norm_id)], table_, id);
}

int ParamIndex::file_element(FilingCache& cache, const QString& guid, const xml::Element& elem) {
    ++cache.filing;
    gather(cache, guid, elem, nullptr);
    if (cache.pending.empty())
        return -1;
    const int id = table_->id_of(guid);
    const IndexTexts& texts = *values_;
    Batch& batch = cache.batch;
    for (const FilingCache::Pending& p : cache.pending) {
        const int norm_id = texts.norm_of_raw[size_t(p.occ.raw)];
        file_into(*p.tag_bucket, id, norm_id);
        file_into(*p.any_bucket, id, norm_id);
        if (norm_id >= 0) {
            batch.put_raw(p.tag_slot, p.tag_raws, p.occ.raw);
            batch.put_raw(p.any_slot, p.any_raws, p.occ.raw);
        }
    }
    item_props[guid].add_grouped(values_, cache.grouped);
    return id;
}

namespace {

// The cache's names for a walk over an element filed before: the name its old record holds at the
// place the walk is at is mostly the one the element still holds there. Told apart by its
// characters, it spares the look-up (and the element's own copy of the name, when it is not the
// copy the look-up knows, is never taken into the cache). A full name always holds "|", so a
// stored Name equal to one files under it.
template <typename Cache>
struct NamesAsBefore {
    using Name = typename Cache::Name;
    Cache& cache;
    Name* expected = nullptr;
    Name* also = nullptr;  // the second guess: what the walk before met at this place

    Name& full_name(const QString& full) { return cache.full_name(full); }
    Name& stored_name(const QString& stored) {
        if (expected && same_text(expected->full_name, stored))
            return *expected;
        if (also && same_text(also->full_name, stored))
            return *also;
        return cache.stored_name(stored);
    }
};

} // namespace

bool ParamIndex::refile_in_place(FilingCache& cache, int id, const xml::Element& elem, ItemRecord& old,
                                 ItemRecord& into, const FiledPrefix& prefix) {
    IndexTexts& texts = *values_;
    const std::vector<Occurrence>& before = old.occurrences();
    const size_t count = before.size();
    std::vector<FilingCache::Changed>& changed = cache.changed;
    changed.clear();
    // The prefix files as the record says: no change there.
    size_t at = prefix.occurrences;
    bool fits = true;
    NamesAsBefore<FilingCache> names{cache};
    std::vector<FilingName*>& met_at = cache.met_at;
    // Each name the old record holds once, with its place: an occurrence met elsewhere with the
    // same texts has only moved (the properties put in another order), and keeps its ids.
    const quint64 once = ++cache.filing;
    for (size_t k = 0; k < count; ++k) {
        if (before[k].name < 0)
            continue;
        FilingName& n = name_of(cache, before[k].name);
        n.old_at = n.old_in == once ? -1 : int(k);
        n.old_in = once;
    }
    size_t moved = 0;
    // Elements put in another order alike (the property order) mostly hold at a place what the
    // one before them came to hold there.
    auto expect_at = [&](size_t k) {
        FilingName* before_k = k < count && before[k].name >= 0 ? &name_of(cache, before[k].name) : nullptr;
        FilingName* met_k = k < met_at.size() ? met_at[k] : nullptr;
        names.expected = k < count ? before_k : met_k;
        names.also = k < count && met_k != before_k ? met_k : nullptr;
        if (names.expected && names.expected->full_name.isEmpty())
            names.expected = nullptr;
        if (names.also && names.also->full_name.isEmpty())
            names.also = nullptr;
    };
    expect_at(at);
    for_each_occurrence(names, table_->guid(id), elem, elem.find(kProperties),
                        [&](FilingName& name, const QString& tag, const xml::SharedText* shared, const QString& raw) {
        // Pasted or edited values are mostly copies of a few texts.
        auto raw_id = [&] { return shared ? cache.value_ids.id_of(texts, *shared) : texts.raw_id(raw); };
        // The name's tag is mostly the one it was filed with last.
        auto tag_id = [&] {
            return name.last_tag_id >= 0 && same_text(name.last_tag, tag) ? name.last_tag_id : texts.tags.id_of(tag);
        };
        if (at >= met_at.size())
            met_at.resize(at + 1, nullptr);
        met_at[at] = &name;
        expect_at(at + 1);
        // The Caption's tag is a temporary; every empty tag files alike.
        static const QString no_tag;
        const QString* tag_text = tag.isEmpty() ? &no_tag : &tag;
        if (at >= count) {
            changed.push_back({at++, &name, tag_text, raw_id(), tag_id()});
            return true;
        }
        const Occurrence& o = before[at];
        if (o.raw < 0)
            return fits = false;
        if (o.name != name.name_id && name.old_in == once && name.old_at >= 0) {
            const Occurrence& was = before[size_t(name.old_at)];
            if (was.raw >= 0 && same_text(texts.raws->guid(was.raw), raw) && same_text(texts.tags.guid(was.tag), tag)) {
                changed.push_back({at++, &name, tag_text, was.raw, was.tag});
                ++moved;
                return true;
            }
        }
        const bool same_raw = same_text(texts.raws->guid(o.raw), raw);
        const bool same_tag = same_text(texts.tags.guid(o.tag), tag);
        if (o.name != name.name_id || !same_raw || !same_tag)
            changed.push_back({at, &name, tag_text, same_raw ? o.raw : raw_id(),
                               same_tag ? o.tag : tag_id()});
        ++at;
        return true;
    }, prefix.start());
    if (!fits)
        return false;
    // Most elements of a batch file as they did (an undo puts back what a step changed
    // elsewhere): their record and their sets stay as they are.
    const size_t kept = std::min(at, count);
    if (changed.empty() && at == count) {
        std::swap(old, into);
        return true;
    }
    if (moved == changed.size() && at == count && only_moved(cache, before)) {
        // Every set holds what it held; the record alone takes the new order.
        cache.grouped = before;
        for (const FilingCache::Changed& c : changed)
            cache.grouped[c.at] = {c.name->name_id, c.raw, c.tag_id};
        into.add_grouped(values_, cache.grouped);
        return true;
    }
    // The occurrences the record holds past the walk's end are gone.
    for (size_t k = at; k < count; ++k) {
        if (before[k].raw < 0)
            return false;
        changed.push_back({k, nullptr, nullptr, -1, -1});
    }
    // A name changed at one place (or added at the end, or gone from it) must be at no other,
    // before or after, so that trading the changed places alone leaves every set as filing the
    // whole element again would, and the record keeps its runs in their order.
    const quint64 filing = ++cache.filing;
    for (const FilingCache::Changed& c : changed) {
        if (c.name) {
            if (c.name->arrives_in == filing)
                return false;
            c.name->arrives_in = filing;
            c.name->traded_in = filing;
        }
        if (c.at < count)
            name_of(cache, before[c.at].name).traded_in = filing;
    }
    for (size_t k = 0, next = 0; k < kept; ++k) {
        if (next < changed.size() && changed[next].at == k)
            ++next;
        else if (name_of(cache, before[k].name).traded_in == filing)
            return false;
    }
    const IndexTexts& filed = texts;
    Batch& batch = cache.batch;
    cache.grouped.assign(before.begin(), before.begin() + qsizetype(kept));
    for (const FilingCache::Changed& c : changed) {
        if (c.at < count) {
            const Occurrence& o = before[c.at];
            take_out(cache, id, name_of(cache, o.name), &o, &o + 1);
        }
        if (!c.name)
            continue;
        FilingName& name = *c.name;
        hold_buckets(name, *c.tag);
        const int norm_id = filed.norm_of_raw[size_t(c.raw)];
        batch.put_in(batch.slot(name.last_tag_bucket), id, norm_id, c.raw);
        batch.put_in(batch.slot(name.any), id, norm_id, c.raw);
        const Occurrence now{name.name_id, c.raw, c.tag_id};
        if (c.at < kept)
            cache.grouped[c.at] = now;
        else
            cache.grouped.push_back(now);
    }
    into.add_grouped(values_, cache.grouped);
    return true;
}

// Whether the changed places, each holding an occurrence moved from the old record, trade those
// occurrences among themselves: every one moved from a changed place, no two from the same.
bool ParamIndex::only_moved(FilingCache& cache, const std::vector<Occurrence>& before) {
    std::vector<quint8>& from = cache.moved_from;
    from.assign(before.size(), 0);
    for (const FilingCache::Changed& c : cache.changed)
        from[c.at] = 1;
    for (const FilingCache::Changed& c : cache.changed) {
        quint8& place = from[size_t(c.name->old_at)];
        if (place != 1)
            return false;
        place = 3;
    }
    return true;
}

void ParamIndex::refile_element(FilingCache& cache, int id, const xml::Element& elem, ItemRecord& old,
                                ItemRecord& into, const FiledPrefix& prefix) {
    if (refile_in_place(cache, id, elem, old, into, prefix))
        return;
    const QString& guid = table_->guid(id);
    const quint64 filing = ++cache.filing;
    const std::vector<Occurrence>& before = old.occurrences();
    for (const Occurrence* at = before.data(), *e = at + before.size(); at != e;) {
        const Occurrence* end = old.run_end(at);
        FilingName& name = name_of(cache, at->name);
        name.old_in = filing;
        name.old_at = int(at - before.data());
        name.old_end = at->raw < 0 ? name.old_at : int(end - before.data());
        at = end;
    }
    gather(cache, guid, elem, &old);
    // Names whose occurrences stayed change no set; the others trade their old filing for the new one.
    const IndexTexts& texts = *values_;
    Batch& batch = cache.batch;
    const std::vector<FilingCache::Pending>& pending = cache.pending;
    for (size_t i = 0; i < pending.size();) {
        size_t j = i;
        while (j < pending.size() && pending[j].group == pending[i].group)
            ++j;
        FilingName& name = name_of(cache, pending[i].occ.name);
        if (name.old_in == filing) {
            name.consumed_in = filing;
            const Occurrence* b = before.data() + name.old_at;
            const Occurrence* e = before.data() + name.old_end;
            if (std::equal(b, e, cache.grouped.begin() + qsizetype(i), cache.grouped.begin() + qsizetype(j))) {
                i = j;
                continue;
            }
            take_out(cache, id, name, b, e);
        }
        for (; i < j; ++i) {
            const FilingCache::Pending& p = pending[i];
            const int norm_id = texts.norm_of_raw[size_t(p.occ.raw)];
            batch.put_in(p.tag_slot, id, norm_id, p.occ.raw);
            batch.put_in(p.any_slot, id, norm_id, p.occ.raw);
        }
    }
    for (const Occurrence* at = before.data(), *e = at + before.size(); at != e;) {
        const Occurrence* end = old.run_end(at);
        FilingName& name = name_of(cache, at->name);
        if (name.consumed_in != filing && at->raw >= 0)
            take_out(cache, id, name, at, end);
        at = end;
    }
    into.add_grouped(values_, cache.grouped);
}

void ParamIndex::take_out(FilingCache& cache, int id, FilingName& name, const Occurrence* b, const Occurrence* e) {
    Batch& batch = cache.batch;
    const IndexTexts& texts = *values_;
    // Looked up, never created.
    if (!name.any.bucket)
        name.any.bucket = param_any_index.find(name.full_name);
    if (!name.tags)
        name.tags = param_index.find(name.full_name);
    for (; b != e; ++b) {
        const int norm_id = texts.norm_of_raw[size_t(b->raw)];
        if (name.any.bucket)
            batch.take_out(batch.slot(name.any), id, norm_id);
        if (!name.tags)
            continue;
        if (name.out_tag_id != b->tag) {
            name.out_tag_id = b->tag;
            name.out_tag_bucket = {name.tags->find(texts.tags.guid(b->tag)), -1, 0};
        }
        if (name.out_tag_bucket.bucket)
            batch.take_out(batch.slot(name.out_tag_bucket), id, norm_id);
    }
}

void ParamIndex::process_events_without_user_input() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ParamIndex::_build_indexes(QList<xml::ElementPtr> all_items, const std::function<void()>& process_events,
                                const std::function<void()>& meanwhile) {
    if (const int ranges = build_ranges(all_items.size()); ranges > 1)
        return build_in_ranges(all_items, ranges, process_events, meanwhile);
    // The texts the filing draws on are looked up after it: it may clear the index.
    if (meanwhile)
        meanwhile();
    auto cache = std::make_unique<FilingCache>(all_items.size(), *values_);
    quint64 generation = generation_;
    std::vector<int> seen;
    seen.reserve(size_t(all_items.size()));
    for (qsizetype i = 0; i < all_items.size(); ++i) {
        // Elements go straight into the sets, so what runs meanwhile sees every one filed so far.
        if (process_events && i % 200 == 0) {
            cache->batch.apply(table_, *values_);
            process_events();
            // Whatever ran may have emptied the maps under the cached bucket pointers.
            if (generation != generation_) {
                cache = std::make_unique<FilingCache>(all_items.size(), *values_);
                generation = generation_;
            }
        }
        const xml::Element& elem = *all_items[i];
        const QString guid = elem.get(kGuid);
        const int id = file_element(*cache, guid, elem);
        if (!guid.isEmpty())
            seen.push_back(id);
    }
    cache->batch.apply(table_, *values_);
    cache->batch.finish_build(values_->raws);
    GuidSet guids(table_);
    guids.insert_ids(seen);
    all_guids = std::move(guids);
}

void ParamIndex::_reindex_single_element(const xml::ElementPtr& elem) { _reindex_elements({elem}); }

void ParamIndex::_reindex_elements(const QList<xml::ElementPtr>& elements) {
    if (deferred_.reindex) {
        deferred_.reindex->append(elements);
        return;
    }
    QList<std::pair<QString, const xml::Element*>> targets;
    targets.reserve(elements.size());
    for (const xml::ElementPtr& elem : elements)
        if (QString guid = elem->get(kGuid); !guid.isEmpty())
            targets.append({std::move(guid), elem.get()});
    // How far each element still files as its record says, its GUID's id and its record's place,
    // read on several threads before anything is filed: filing then walks the rest of each element
    // alone, a GUID met for the first time gets its id there, and no GUID is looked up twice. A
    // large batch goes by blocks, each read and then filed while what its reading touched is still
    // in the caches, so that the filing costs each element as much in a large library as in a
    // small one.
    constexpr qsizetype kBlock = qsizetype(kMostMemoryBoundThreads * kLeastElementsPerThread);
    using Records = decltype(item_props);
    std::vector<FiledPrefix> prefixes;
    std::vector<int> ids;
    std::vector<Records::Place> places;
    // The records of elements whose properties were only put in another order, as they now file:
    // read on the threads too, they leave the filing nothing to walk.
    std::vector<std::vector<Occurrence>> reordered;
    auto cache = std::make_unique<FilingCache>(targets.size(), *values_);
    std::vector<char> seen(size_t(table_->size()), 0);   // by GUID id
    // The record taken out last: its room holds the next one's new occurrences.
    ItemRecord old;
    for (qsizetype first = 0; first < targets.size(); first += kBlock) {
        const qsizetype block = std::min(kBlock, targets.size() - first);
        prefixes.assign(size_t(block), FiledPrefix{});
        ids.resize(size_t(block));
        places.resize(size_t(block));
        reordered.resize(size_t(block));
        for_each_range(size_t(block), kLeastElementsPerThread, [&](size_t begin, size_t end) {
            const GuidTable& table = *table_;
            for (size_t i = begin; i < end; ++i) {
                const auto& [guid, elem] = targets.at(first + qsizetype(i));
                ids[i] = table.find(guid);
                places[i] = item_props.place_of(guid);
                reordered[i].clear();
                if (places[i] != Records::kNoPlace) {
                    const ItemRecord& record = item_props.at(places[i]);
                    prefixes[i] = filed_prefix(values_, record, *elem);
                    if (!filed_in_other_order(values_, record, *elem, prefixes[i], reordered[i]))
                        reordered[i].clear();
                }
            }
        }, kMostMemoryBoundThreads);
        for (qsizetype k = 0; k < block; ++k) {
            const auto& [guid, elem] = targets[first + k];
            const int id = ids[size_t(k)] >= 0 ? ids[size_t(k)] : table_->id_of(guid);
            if (size_t(id) >= seen.size())
                seen.resize(size_t(id) + 1, 0);
            // A GUID listed twice: the later element replaces what the earlier one filed, which
            // the sets must hold first; its prefix may have been read against the record before that.
            const bool again = seen[size_t(id)];
            if (again)
                cache->batch.apply(table_, *values_);
            seen[size_t(id)] = 1;
            // Each record goes to the end of item_props as it is filed again, as one element at a
            // time would leave them.
            const Records::Place place = places[size_t(k)];
            ItemRecord& record = place == Records::kNoPlace ? item_props.to_back(guid) : item_props.to_back_at(place);
            std::swap(old, record);
            record.clear();
            old.adopt(values_);
            if (!again && !reordered[size_t(k)].empty())
                record.add_grouped(values_, reordered[size_t(k)]);
            else
                refile_element(*cache, id, *elem, old, record, again ? FiledPrefix{} : prefixes[size_t(k)]);
        }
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

std::optional<TripleList> ParamIndex::find_triples(const QString& guid, const QString& full_name) const {
    const ItemRecord* record = item_props.find(guid);
    return record ? record->find(full_name) : std::nullopt;
}

} // namespace kolmo
