// The parameter index's build over a large library, split into contiguous ranges of elements in
// document order. Each range is walked by a thread of its own into tables of its own (ids for the
// texts it meets in the order it meets them, its buckets' occurrences in walk order); the merge then
// gives the index's ids range by range, so every text, GUID and bucket gets the id and the place
// a walk of the whole list on one thread gives it, and the buckets are filled by several threads,
// each bucket by one, from the ranges in order.
#include "params/param_index.h"

#include "app/parallel_ranges.h"
#include "app/text.h"
#include "params/param_index_walk.h"

#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kolmo {

using namespace index_walk;

namespace {

constexpr qsizetype kEventStep = 200;        // elements between two event turns, as on one thread
constexpr qsizetype kLeastPerRange = 2000;   // a smaller range costs more in merging than it saves
constexpr int kMostRanges = 8;               // the walk waits on memory: more threads add little
constexpr qsizetype kReportEvery = 50;       // elements a range walks between two progress reports

// How far the ranges are, and the first failure among them. The waiting thread runs the events
// as the ranges pass each 200 elements together.
class Progress {
public:
    void add(qsizetype n) {
        const qsizetype before = done_.fetch_add(n, std::memory_order_relaxed);
        if (before / kEventStep != (before + n) / kEventStep)
            wake();
    }
    // Walks, unlike workers, are counted wherever they run.
    void walked_one() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ++walked_;
        }
        all_walked_.notify_all();
    }
    void wait_walked(int walks) {
        std::unique_lock<std::mutex> hold(lock_);
        all_walked_.wait(hold, [&] { return walked_ == walks; });
    }
    void finish_one() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            ++finished_;
        }
        woken_.notify_one();
    }
    void fail(std::exception_ptr error) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!error_)
                error_ = std::move(error);
        }
        stop();
    }
    void stop() { stopped_.store(true, std::memory_order_relaxed); }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

    qsizetype done() const { return done_.load(std::memory_order_relaxed); }

    // Runs process_events once for each further step of 200 of the total the ranges pass after
    // `from` (the turn for the steps up to it ran before), and at the end for the steps not run
    // yet, until every worker is done.
    void run_events(qsizetype total, int workers, const std::function<void()>& process_events, qsizetype from = 0) {
        qsizetype next = (from / kEventStep + 1) * kEventStep;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock_);
                woken_.wait(hold, [&] {
                    return finished_ == workers ||
                           (process_events && next < total && done_.load(std::memory_order_relaxed) >= next);
                });
                if (finished_ == workers && (!process_events || next >= total || error_))
                    return;
            }
            process_events();
            next += kEventStep;
        }
    }
    void rethrow() const {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    void wake() {
        { const std::lock_guard<std::mutex> hold(lock_); }
        woken_.notify_one();
    }

    std::atomic<qsizetype> done_{0};
    std::atomic<bool> stopped_{false};
    std::mutex lock_;
    std::condition_variable woken_;
    std::condition_variable all_walked_;
    int finished_ = 0;
    int walked_ = 0;
    std::exception_ptr error_;
};

// Runs work(k) for k = 0 .. count - 1, each on a thread of its own, while this thread runs
// wait(started threads); joins them all, also when wait throws; then throws the first failure of
// a worker, if any. Work for which no thread can be started is done on this thread first.
template <typename Work, typename Wait>
void on_threads(int count, Progress& progress, Work&& work, Wait&& wait) {
    std::vector<std::jthread> threads;
    threads.reserve(size_t(count));
    try {
        int started = 0;
        try {
            for (; started < count; ++started)
                threads.emplace_back([&, started] {
                    try {
                        work(started);
                    } catch (...) {
                        progress.fail(std::current_exception());
                    }
                    progress.finish_one();
                });
        } catch (const std::system_error&) {
            for (int k = started; k < count; ++k)
                work(k);
        }
        wait(started);
    } catch (...) {
        progress.stop();
        threads.clear();   // joins
        throw;
    }
    threads.clear();
    progress.rethrow();
}

// A range's own ids for the stored values and tag texts it meets, in first-meeting order.
struct RangeTexts {
    GuidTable raws;
    std::vector<QString> norms;   // by raw id: _norm of the value, empty when blank
    GuidTable tags;

    int raw_id(const QString& raw) {
        const qsizetype known = raws.size();
        const int id = raws.id_of(raw);
        if (id == known)
            norms.push_back(_norm(raw));
        return id;
    }
};

// A full name as a range meets it.
struct RangeName {
    QString full_name;   // empty: files nowhere
    int id = -1;         // the range's id for it, in first-meeting order
    QString last_tag;    // the tag met last under the name, its id and its bucket
    int last_tag_id = -1;
    int last_bucket = -1;
    std::vector<std::pair<int, int>> buckets;   // (tag id, bucket) of every tag met under the name
    quint64 filed_in = 0;                       // the element that met the name last,
    int group = -1;                             // and the name's place among that element's names
};

// One occurrence in a range: the element's place in the range, the value's id, the tag bucket.
struct Entry {
    int32_t element;
    int32_t raw;
    int32_t bucket;
};

// What one range gathers, in ids of its own, and the index's ids the merge gives them.
struct Range {
    explicit Range(qsizetype elements)
        : full_names(std::min<qsizetype>(1024, 64 + elements * 8)), names(std::min<qsizetype>(1024, 64 + elements * 8)),
          value_ids(std::max<qsizetype>(1, elements * 8)) {}

    // What for_each_occurrence asks of a filing cache.
    RangeName& full_name(const QString& full) {
        RangeName& name = full_names.get(full, [&](const QString& n) {
            RangeName made;
            made.full_name = n;
            if (!n.isEmpty()) {
                made.id = int(by_id.size());
                by_id.push_back(nullptr);
                entries.emplace_back();
            }
            return made;
        });
        if (name.id >= 0 && !by_id[size_t(name.id)])
            by_id[size_t(name.id)] = &name;
        return name;
    }
    RangeName& stored_name(const QString& stored) {
        return *names.get(stored, [&](const QString& n) { return &full_name(_normalized_param_key(n)); });
    }

    void walk(const xml::ElementPtr* items, qsizetype count, Progress& progress);

    TextTable<RangeName> full_names;
    TextTable<RangeName*> names;   // by the stored Name, into full_names
    ValueIds value_ids;
    RangeTexts texts;
    std::vector<RangeName*> by_id;             // by name id
    std::vector<std::vector<Entry>> entries;   // by name id, in walk order
    struct Bucket {
        int name, tag;
        qsizetype size = 0;
    };
    std::vector<Bucket> buckets;    // (name, tag) in first-meeting order
    std::vector<QString> guids;     // by element
    std::vector<qsizetype> ends;    // by element: where its occurrences end in occ
    std::vector<Occurrence> occ;    // each element's occurrences, grouped by name
    std::vector<ItemRecord> records;   // of the elements that file anything, in the index's ids

    // The merge's: the index's ids and buckets for the range's own.
    std::vector<int> guid_ids, raw_ids, norm_ids, name_ids, tag_ids;
    std::vector<IndexBucket*> tag_buckets;   // by bucket
    std::vector<IndexBucket*> any_buckets;   // by name id

private:
    int bucket_of(RangeName& name, int tag_id) {
        for (const auto& [tag, bucket] : name.buckets)
            if (tag == tag_id)
                return bucket;
        const int bucket = int(buckets.size());
        buckets.push_back({name.id, tag_id});
        name.buckets.push_back({tag_id, bucket});
        return bucket;
    }
};

void Range::walk(const xml::ElementPtr* items, qsizetype count, Progress& progress) {
    struct Pending {
        Occurrence occ;
        int group;
    };
    std::vector<Pending> pending;
    guids.reserve(size_t(count));
    ends.reserve(size_t(count));
    qsizetype unreported = 0;
    for (qsizetype i = 0; i < count && !progress.stopped(); ++i) {
        const xml::Element& elem = *items[i];
        QString guid = elem.get(kGuid);
        const quint64 filing = quint64(i) + 1;
        int groups = 0;
        bool in_order = true;
        pending.clear();
        for_each_occurrence(*this, guid, elem, elem.find(kProperties),
                            [&](RangeName& name, const QString& tag, const xml::SharedText* shared, const QString& raw) {
            if (name.last_bucket < 0 || !same_text(name.last_tag, tag)) {
                name.last_tag = tag;
                name.last_tag_id = texts.tags.id_of(tag);
                name.last_bucket = bucket_of(name, name.last_tag_id);
            }
            if (name.filed_in != filing) {
                name.filed_in = filing;
                name.group = groups++;
            } else if (name.group != pending.back().group) {
                in_order = false;
            }
            const int raw_id = shared ? value_ids.id_of(texts, *shared) : texts.raw_id(raw);
            entries[size_t(name.id)].push_back({int32_t(i), raw_id, name.last_bucket});
            ++buckets[size_t(name.last_bucket)].size;
            pending.push_back({{name.id, raw_id, name.last_tag_id}, name.group});
            return true;
        });
        // A name met again after another joins its first run, as the records keep them.
        if (!in_order)
            std::stable_sort(pending.begin(), pending.end(),
                             [](const Pending& a, const Pending& b) { return a.group < b.group; });
        for (const Pending& p : pending)
            occ.push_back(p.occ);
        guids.push_back(std::move(guid));
        ends.push_back(qsizetype(occ.size()));
        if (++unreported == kReportEvery) {
            progress.add(unreported);
            unreported = 0;
        }
    }
    progress.add(unreported);
}

qsizetype largest_range_raws(const std::vector<std::unique_ptr<Range>>& ranges) {
    qsizetype most = 0;
    for (const std::unique_ptr<Range>& range : ranges)
        most = std::max(most, range->texts.raws.size());
    return most;
}

void give_name_and_tag_ids(IndexTexts& texts, Range& r) {
    r.name_ids.resize(r.by_id.size());
    for (size_t n = 0; n < r.by_id.size(); ++n)
        r.name_ids[n] = texts.names.id_of(r.by_id[n]->full_name);
    r.tag_ids.resize(size_t(r.texts.tags.size()));
    for (qsizetype t = 0; t < r.texts.tags.size(); ++t)
        r.tag_ids[size_t(t)] = texts.tags.id_of(r.texts.tags.guid(int(t)));
}

// Gives the ranges' names, tags and stored values ids of the texts range by range, each range's
// in the order it met them: the order one walk of the whole list gives them.
void give_text_ids(IndexTexts& texts, const std::vector<std::unique_ptr<Range>>& ranges) {
    // At least the largest range's values are new, so reserving that much never overshoots; the
    // sum over all ranges would, by the values they share, and the tables keep what they reserve.
    const qsizetype raws = texts.raws->size() + largest_range_raws(ranges);
    texts.raws->reserve(raws);
    texts.norms->reserve(raws);
    texts.norm_of_raw.reserve(size_t(raws));
    for (const std::unique_ptr<Range>& range : ranges) {
        Range& r = *range;
        give_name_and_tag_ids(texts, r);
        const qsizetype raws = r.texts.raws.size();
        r.raw_ids.resize(size_t(raws));
        r.norm_ids.resize(size_t(raws));
        for (qsizetype v = 0; v < raws; ++v) {
            const int id = texts.raw_id(r.texts.raws.guid(int(v)), r.texts.norms[size_t(v)]);
            r.raw_ids[size_t(v)] = id;
            r.norm_ids[size_t(v)] = texts.norm_of_raw[size_t(id)];
        }
    }
}

// The texts of a build, given their ids on two threads while the calling thread has other work:
// one gives names, tags and stored values theirs as give_text_ids does, the other the normalised
// values of the new stored values, in the order they come. The tables start empty, so a new stored
// value's id is its place among them.
class PreparedTexts {
public:
    std::shared_ptr<IndexTexts> texts = std::make_shared<IndexTexts>();
    bool made = false;   // every id given, every range's norm_ids too

    // Gives nothing once the walk has failed.
    void give_raws(const std::vector<std::unique_ptr<Range>>& ranges, const Progress& progress) {
        // Told done however this ends, so that the other never waits for ever.
        const auto done = qScopeGuard([&] {
            published_.store(published_.load(std::memory_order_relaxed) | kDone, std::memory_order_release);
            published_.notify_all();
        });
        if (progress.stopped())
            return;
        qsizetype all = 0;
        for (const std::unique_ptr<Range>& range : ranges)
            all += range->texts.raws.size();
        fresh_.resize(size_t(all));
        IndexTexts& t = *texts;
        t.raws->reserve(largest_range_raws(ranges));
        for (const std::unique_ptr<Range>& range : ranges) {
            Range& r = *range;
            give_name_and_tag_ids(t, r);
            const qsizetype raws = r.texts.raws.size();
            r.raw_ids.resize(size_t(raws));
            for (qsizetype v = 0; v < raws; ++v) {
                const QString& raw = r.texts.raws.guid(int(v));
                const qsizetype known = t.raws->size();
                const int id = t.raws->id_of(raw);
                r.raw_ids[size_t(v)] = id;
                if (id != known)
                    continue;
                fresh_[size_t(id)] = {&raw, &r.texts.norms[size_t(v)]};
                published_.store(quint64(id) + 1, std::memory_order_release);
                if ((id & 255) == 0)
                    published_.notify_one();
            }
        }
        raws_given_ = true;
    }

    // Gives the norm_ids only when the other thread gave every stored value its id and nothing failed.
    void give_norms(const std::vector<std::unique_ptr<Range>>& ranges, const Progress& progress) {
        IndexTexts& t = *texts;
        size_t given = 0;
        for (;;) {
            const quint64 seen = published_.load(std::memory_order_acquire);
            if (given == 0 && seen != 0) {
                const qsizetype most = largest_range_raws(ranges);
                t.norms->reserve(most);
                t.norm_of_raw.reserve(size_t(most));
            }
            for (const size_t n = size_t(seen & ~kDone); given < n; ++given) {
                const auto [raw, norm] = fresh_[given];
                t.norm_of_raw.push_back(norm->isEmpty() ? -1 : t.norms->id_of(*norm == *raw ? *raw : *norm));
            }
            if (seen & kDone)
                break;
            published_.wait(seen, std::memory_order_acquire);
        }
        if (!raws_given_ || progress.stopped())
            return;
        for (const std::unique_ptr<Range>& range : ranges) {
            Range& r = *range;
            r.norm_ids.resize(r.raw_ids.size());
            for (size_t v = 0; v < r.raw_ids.size(); ++v)
                r.norm_ids[v] = t.norm_of_raw[size_t(r.raw_ids[v])];
        }
        made = true;
    }

private:
    static constexpr quint64 kDone = quint64(1) << 63;
    std::vector<std::pair<const QString*, const QString*>> fresh_;   // (stored, normalised) by id
    std::atomic<quint64> published_{0};   // how many fresh_ holds, with kDone once no more come
    bool raws_given_ = false;             // read after kDone
};

// One bucket's share of a range: the occurrences of a name, all of them (the bucket over every
// tag) or those of one tag bucket.
struct Part {
    const Range* range;
    int name;
    int bucket;   // -1: every occurrence of the name
};

// A bucket and what each range gives it, in range order.
struct Fill {
    IndexBucket* bucket;
    std::vector<Part> parts;
    qsizetype size = 0;
};

// Files the ranges' occurrences into the bucket as a walk of the whole list would, in walk order:
// the same sets, the same values in the same order of first filing.
void fill_bucket(const Fill& fill, const GuidTablePtr& guids, const IndexTexts& texts, std::vector<int>& raws) {
    IndexBucket& b = *fill.bucket;
    ValueGuidMap& map = b.value_to_guids;
    const bool own = map.adopt(texts.norms);
    KnownIds met;
    raws.clear();
    for (const Part& part : fill.parts) {
        const Range& r = *part.range;
        for (const Entry& e : r.entries[size_t(part.name)]) {
            if (part.bucket >= 0 && e.bucket != part.bucket)
                continue;
            const int id = r.guid_ids[size_t(e.element)];
            const int norm = r.norm_ids[size_t(e.raw)];
            file_id(b.present, guids, id);
            if (norm < 0) {
                file_id(b.empty, guids, id);
                continue;
            }
            file_id(own ? map.at_id(norm) : map[texts.norms->guid(norm)], guids, id);
            if (const int raw = r.raw_ids[size_t(e.raw)]; met.add(raw))
                raws.push_back(raw);
        }
    }
    if (raws.empty())
        return;
    if (b.values_raw.adopt(texts.raws)) {
        b.values_raw.insert_ids(raws);
    } else {
        for (const int raw : raws)
            b.values_raw.insert(texts.raws->guid(raw));
    }
}

} // namespace

int ParamIndex::build_ranges(qsizetype elements) {
    if (const int forced = qEnvironmentVariableIntValue("KOLMO_INDEX_BUILD_RANGES"); forced > 0)
        return int(std::clamp<qsizetype>(elements, 1, forced));
    const qsizetype threads = unless_forced_parallel(std::clamp(QThread::idealThreadCount(), 1, kMostRanges), 4);
    return int(std::clamp<qsizetype>(elements / unless_forced_parallel(kLeastPerRange, qsizetype(1)), 1, threads));
}

void ParamIndex::build_in_ranges(const QList<xml::ElementPtr>& items, int count,
                                 const std::function<void()>& process_events, const std::function<void()>& meanwhile) {
    const qsizetype total = items.size();
    std::vector<std::unique_ptr<Range>> ranges;
    std::vector<qsizetype> starts;
    for (int k = 0; k <= count; ++k)
        starts.push_back(total * k / count);
    for (int k = 0; k < count; ++k)
        ranges.push_back(std::make_unique<Range>(starts[size_t(k) + 1] - starts[size_t(k)]));

    // The walk: the tree is only read, each range files into its own tables. While the calling
    // thread has other work, two more threads give the texts their ids once the walk is done, in
    // tables of their own, for an index that is cleared meanwhile.
    QList<xml::ElementPtr> deferred;
    std::optional<PreparedTexts> prepared;
    if (meanwhile)
        prepared.emplace();
    {
        struct Deferring {
            QList<xml::ElementPtr>*& to;
            QList<xml::ElementPtr>* outer;
            ~Deferring() { to = outer; }
        } deferring{deferred_.reindex, std::exchange(deferred_.reindex, &deferred)};
        Progress progress;
        const xml::ElementPtr* elements = items.constData();
        on_threads(
            count + (prepared ? 2 : 0), progress,
            [&](int k) {
                if (k >= count) {
                    progress.wait_walked(count);
                    if (k == count)
                        return prepared->give_raws(ranges, progress);
                    return prepared->give_norms(ranges, progress);
                }
                const auto walked = qScopeGuard([&] { progress.walked_one(); });
                ranges[size_t(k)]->walk(elements + starts[size_t(k)], starts[size_t(k) + 1] - starts[size_t(k)], progress);
            },
            [&](int started) {
                // Whatever runs meanwhile is left to finish before any event is let through: one
                // turn then stands for the steps passed until then.
                if (meanwhile)
                    meanwhile();
                const qsizetype passed = meanwhile ? progress.done() : 0;
                if (process_events)
                    process_events();
                progress.run_events(total, started, process_events, passed);
            });
    }

    // The index's texts: those the threads made, when it made them for an index cleared since and
    // still empty, else given now. The events may have cleared the index meanwhile, so its tables
    // are looked up only now.
    if (prepared && prepared->made && values_->empty() && item_props.isEmpty() && param_index.isEmpty() &&
        param_any_index.isEmpty())
        values_ = std::move(prepared->texts);
    else
        give_text_ids(*values_, ranges);
    IndexTexts& texts = *values_;
    // Names, tags, buckets and GUIDs the same way.
    std::vector<int> seen;
    seen.reserve(size_t(total));
    for (const std::unique_ptr<Range>& range : ranges) {
        Range& r = *range;
        const size_t names = r.by_id.size();
        std::vector<TagBuckets*> tags_of(names);
        r.any_buckets.resize(names);
        for (size_t n = 0; n < names; ++n) {
            const QString& full = r.by_id[n]->full_name;
            tags_of[n] = &param_index[full];
            r.any_buckets[n] = &param_any_index[full];
        }
        r.tag_buckets.reserve(r.buckets.size());
        for (const Range::Bucket& b : r.buckets)
            r.tag_buckets.push_back(&(*tags_of[size_t(b.name)])[r.texts.tags.guid(b.tag)]);
        r.guid_ids.assign(r.guids.size(), -1);
        for (size_t e = 0; e < r.guids.size(); ++e) {
            // An element that files nothing (no GUID, no named property) gets no id, as on one thread.
            if (r.ends[e] == (e ? r.ends[e - 1] : 0))
                continue;
            const int id = table_->id_of(r.guids[e]);
            r.guid_ids[e] = id;
            if (!r.guids[e].isEmpty())
                seen.push_back(id);
        }
    }

    // The element records, made by each range's thread, entered in walk order.
    Progress records_made;
    on_threads(
        count, records_made,
        [&](int k) {
            Range& r = *ranges[size_t(k)];
            std::vector<Occurrence> grouped;
            r.records.reserve(r.guids.size());
            qsizetype at = 0;
            for (size_t e = 0; e < r.guids.size(); ++e) {
                const qsizetype end = r.ends[e];
                if (end == at)
                    continue;
                grouped.clear();
                for (; at < end; ++at) {
                    const Occurrence& o = r.occ[size_t(at)];
                    grouped.push_back({r.name_ids[size_t(o.name)], r.raw_ids[size_t(o.raw)], r.tag_ids[size_t(o.tag)]});
                }
                r.records.emplace_back().add_grouped(values_, grouped);
            }
        },
        [&](int started) { records_made.run_events(0, started, {}); });
    auto enter_records = [&] {
        for (const std::unique_ptr<Range>& range : ranges) {
            Range& r = *range;
            auto record = r.records.begin();
            for (size_t e = 0; e < r.guids.size(); ++e) {
                if (r.ends[e] == (e ? r.ends[e - 1] : 0))
                    continue;
                ItemRecord& into = item_props[r.guids[e]];
                if (into.isEmpty() && !into.texts())
                    into = std::move(*record);
                else
                    into.add_grouped(values_, record->occurrences());
                ++record;
            }
        }
    };
    // Records already in the index may draw on other tables, which entering them changes: the
    // buckets, which read those tables, are filled after them then.
    const bool enter_meanwhile = item_props.isEmpty();
    if (!enter_meanwhile)
        enter_records();

    // The buckets: each filled by one thread, from the ranges in order.
    std::vector<Fill> fills;
    {
        std::unordered_map<const IndexBucket*, size_t> fill_of;
        auto part = [&](IndexBucket* bucket, Part p, qsizetype size) {
            auto [it, added] = fill_of.try_emplace(bucket, fills.size());
            if (added)
                fills.push_back({bucket, {}, 0});
            fills[it->second].parts.push_back(p);
            fills[it->second].size += size;
        };
        for (const std::unique_ptr<Range>& range : ranges) {
            const Range& r = *range;
            for (size_t n = 0; n < r.by_id.size(); ++n)
                part(r.any_buckets[n], {&r, int(n), -1}, qsizetype(r.entries[n].size()));
            for (size_t b = 0; b < r.buckets.size(); ++b)
                part(r.tag_buckets[b], {&r, r.buckets[b].name, int(b)}, r.buckets[b].size);
        }
    }
    // The largest first, so that no thread is left with a large one at the end.
    std::sort(fills.begin(), fills.end(), [](const Fill& a, const Fill& b) { return a.size > b.size; });
    {
        Progress progress;
        std::atomic<size_t> next{0};
        const int threads = int(std::min<size_t>(size_t(count), fills.size()));
        on_threads(
            threads, progress,
            [&](int) {
                std::vector<int> raws;
                for (size_t f = next++; f < fills.size() && !progress.stopped(); f = next++)
                    fill_bucket(fills[f], table_, texts, raws);
            },
            [&](int started) {
                if (enter_meanwhile)
                    enter_records();
                progress.run_events(0, started, {});
            });
    }
    // Each range's tables freed by a thread of their own.
    fills.clear();
    Progress freed;
    on_threads(count, freed, [&](int k) { ranges[size_t(k)].reset(); }, [&](int started) { freed.run_events(0, started, {}); });

    GuidSet guids(table_);
    guids.insert_ids(seen);
    all_guids = std::move(guids);
    if (!deferred.isEmpty())
        _reindex_elements(deferred);
}

} // namespace kolmo
