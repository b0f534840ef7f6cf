// A large subtree written by several threads: its top levels are cut into segments in document
// order, the threads take them one at a time and write each into blocks of their own, and each
// segment is copied into the output once it and every one before it are done, so that the blocks
// are written again rather than the whole document held twice. Every segment is written by the
// same code a single thread runs, so the bytes are the same; each thread has its own cache of
// shared texts, and the tree is only read until every byte is in place.
#include "library/xml_bytes.h"

#include "app/parallel_ranges.h"
#include "library/xml_bytes_writer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kolmo {

using namespace xml_write;

namespace {

constexpr int kMostThreads = 4;   // as many as the shared ranges run on
// Deep chains are cut no further: the levels above a large library's elements are few.
constexpr int kMostLevels = 12;

// A part of the document in order: an element whole (with its tail if asked), the start of one
// that was cut (start tag and text), its end (end tag and, if asked, tail), or a run of its
// children, each with its tail.
struct Segment {
    enum class Kind : quint8 { Whole, Open, Close, Children };
    Kind kind;
    bool tail;
    const xml::Element* e;
    qsizetype begin = 0;
    qsizetype end = 0;
};

bool is_work(const Segment& s) { return s.kind == Segment::Kind::Whole || s.kind == Segment::Kind::Children; }

// Cuts the subtree level by level until there are about `pieces` segments of elements to write:
// an element with many children gives runs of them, one with few gives each child whole.
std::vector<Segment> plan_segments(const xml::Element& root, bool with_tail, qsizetype pieces) {
    std::vector<Segment> segments{{Segment::Kind::Whole, with_tail, &root}};
    for (int level = 0; level < kMostLevels; ++level) {
        if (std::count_if(segments.begin(), segments.end(), is_work) >= pieces)
            break;
        std::vector<Segment> next;
        bool cut = false;
        for (const Segment& s : segments) {
            if (s.kind != Segment::Kind::Whole || s.e->childCount() == 0) {
                next.push_back(s);
                continue;
            }
            cut = true;
            const qsizetype n = s.e->childCount();
            next.push_back({Segment::Kind::Open, false, s.e});
            if (n >= pieces) {
                const qsizetype run = (n + pieces - 1) / pieces;
                for (qsizetype b = 0; b < n; b += run)
                    next.push_back({Segment::Kind::Children, true, s.e, b, std::min(n, b + run)});
            } else {
                for (const xml::ElementPtr& c : s.e->children())
                    next.push_back({Segment::Kind::Whole, true, c.get()});
            }
            next.push_back({Segment::Kind::Close, s.tail, s.e});
        }
        if (!cut)
            break;
        segments.swap(next);
    }
    return segments;
}

// Whether the subtree holds at least `least` elements, counted no further than that.
bool has_at_least(const xml::Element& root, qsizetype least) {
    qsizetype seen = 0;
    std::vector<const xml::Element*> stack{&root};
    while (!stack.empty()) {
        const xml::Element* e = stack.back();
        stack.pop_back();
        if (++seen >= least)
            return true;
        for (const xml::ElementPtr& c : e->children())
            stack.push_back(c.get());
    }
    return false;
}

// A run of one segment's bytes in one of a thread's blocks.
struct Span {
    const char* data;
    qsizetype size;
};

// A thread's output: blocks written in turn, each segment's bytes as the spans of them it took. A
// block that holds only segments already copied into the output is written again.
class BlockSink final : public Sink {
public:
    explicit BlockSink(const std::atomic<size_t>& copied) : copied_(copied) {}

    void begin(size_t segment) {
        segment_ = segment;
        start_ = cur_;
        if (!blocks_.empty())
            blocks_.back().last_segment = segment;
    }
    // The spans of the segment begun last.
    std::vector<Span> end() {
        close_span();
        return std::exchange(spans_, {});
    }

private:
    // Small enough to come from the thread's heap and be used again by the next write.
    static constexpr qsizetype kBlock = qsizetype(64) << 10;
    struct Block {
        std::unique_ptr<char[]> data;
        qsizetype size;
        size_t last_segment;   // the last segment with bytes in it
    };

    void refill(qsizetype n) override {
        close_span();
        // The oldest block holds the earliest segments: once they are all in the output, it is free.
        if (blocks_.size() > 1 && blocks_.front().last_segment < copied_.load(std::memory_order_acquire) &&
            blocks_.front().size >= n) {
            blocks_.push_back(std::move(blocks_.front()));
            blocks_.pop_front();
        } else {
            const qsizetype size = std::max(kBlock, n);
            blocks_.push_back({std::make_unique_for_overwrite<char[]>(size_t(size)), size, 0});
        }
        Block& block = blocks_.back();
        block.last_segment = segment_;
        cur_ = start_ = block.data.get();
        end_ = cur_ + block.size;
    }
    void close_span() {
        if (cur_ != start_)
            spans_.push_back({start_, cur_ - start_});
        start_ = cur_;
    }

    const std::atomic<size_t>& copied_;
    std::deque<Block> blocks_;
    std::vector<Span> spans_;
    size_t segment_ = 0;
    char* start_ = nullptr;
};

// The segments' bytes copied into the output in order as they are done, while it has room for
// them; the threads' blocks those took are then free. What does not fit waits for the end.
class SegmentCopier {
public:
    SegmentCopier(QByteArray& out, size_t segments) : out_(out), spans_(segments), done_(segments, false) {}

    const std::atomic<size_t>& copied() const { return copied_; }
    // Called by the thread that wrote the segment, once.
    void done(size_t segment, std::vector<Span> spans) {
        const std::lock_guard lock(mutex_);
        spans_[segment] = std::move(spans);
        done_[segment] = true;
        size_t next = copied_.load(std::memory_order_relaxed);
        for (; !full_ && next < done_.size() && done_[next]; ++next) {
            qsizetype size = 0;
            for (const Span& span : spans_[next])
                size += span.size;
            if (out_.capacity() - out_.size() < size) {
                full_ = true;
                break;
            }
            for (const Span& span : spans_[next])
                out_.append(span.data, span.size);
            spans_[next] = {};
        }
        copied_.store(next, std::memory_order_release);
    }
    // Once every segment is done: the spans of those not copied, in order.
    std::vector<Span> rest() {
        std::vector<Span> rest;
        for (size_t i = copied_.load(); i < spans_.size(); ++i)
            rest.insert(rest.end(), spans_[i].begin(), spans_[i].end());
        return rest;
    }

private:
    QByteArray& out_;
    std::mutex mutex_;
    std::vector<std::vector<Span>> spans_;
    std::vector<bool> done_;
    bool full_ = false;
    std::atomic<size_t> copied_{0};   // every segment before it is in the output
};

void write_segment(ElementWriter& w, const Segment& s) {
    switch (s.kind) {
    case Segment::Kind::Whole:
        write_subtree(w, *s.e, s.tail);
        return;
    case Segment::Kind::Open:
        w.open(*s.e);
        return;
    case Segment::Kind::Close:
        w.close(*s.e);
        if (s.tail)
            w.tail(*s.e);
        return;
    case Segment::Kind::Children:
        for (qsizetype i = s.begin; i < s.end; ++i) {
            prefetch_ahead(s.e->children(), i);
            write_subtree(w, *s.e->children()[i], true);
        }
        return;
    }
}

// Runs job(k) for every k in [0, threads) over the shared threads; each job takes segments (or
// spans) from a counter until none are left, so a thread that could not start costs only time.
template <typename Job>
void run_jobs(int threads, Job&& job) {
    for_each_range(size_t(threads), 1, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k)
            job(k);
    });
}

void append_split(QByteArray& out, xml::Element& elem, bool with_tail, LineEnds line_ends,
                  const MissingAttribute* repair, int threads, qsizetype pieces) {
    const std::vector<Segment> segments = plan_segments(elem, with_tail, pieces);
    SegmentCopier copier(out, segments.size());
    // The blocks hold what did not fit until the end.
    std::deque<BlockSink> sinks;
    for (int k = 0; k < threads; ++k)
        sinks.emplace_back(copier.copied());
    std::vector<std::vector<xml::Element*>> repaired(static_cast<size_t>(threads));
    std::atomic<size_t> next{0};
    const qsizetype start = out.size();
    try {
        run_jobs(threads, [&](size_t k) {
            BlockSink& sink = sinks[k];
            ElementWriter w(sink, line_ends, repair, &elem);
            for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < segments.size();) {
                sink.begin(i);
                write_segment(w, segments[i]);
                copier.done(i, sink.end());
            }
            repaired[k] = std::move(w.repaired);
        });
    } catch (...) {
        out.truncate(start);   // as before the write: nothing of it is kept
        throw;
    }

    // What did not fit: the output sized once for all of it, then copied span by span.
    const std::vector<Span> rest = copier.rest();
    std::vector<qsizetype> at(rest.size() + 1, out.size());
    for (size_t i = 0; i < rest.size(); ++i)
        at[i + 1] = at[i] + rest[i].size;
    // A little room past the end: what the caller appends next (a document's last element, its
    // end tag) then needs no new buffer.
    if (out.capacity() < at.back())
        out.reserve(at.back() + at.back() / 64 + 4096);
    out.resize(at.back());
    char* const base = out.data();
    next = 0;
    run_jobs(threads, [&](size_t) {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < rest.size();)
            std::memcpy(base + at[i], rest[i].data, size_t(rest[i].size));
    });

    if (repair)
        for (const std::vector<xml::Element*>& elements : repaired)
            apply_repair(elements, *repair);
}

} // namespace

int write_threads(const WriteSplit& split) {
    if (split.threads > 0)
        return split.threads;
    return unless_forced_parallel(std::clamp(int(std::thread::hardware_concurrency()), 1, kMostThreads), kMostThreads);
}

void append_element_bytes(QByteArray& out, xml::Element& elem, bool with_tail, LineEnds line_ends,
                          const MissingAttribute* repair, const WriteSplit& split) {
    const int threads = write_threads(split);
    const qsizetype least = unless_forced_parallel(std::max<qsizetype>(1, split.least_elements), qsizetype(1));
    if (threads < 2 || split.pieces < 2 || !has_at_least(elem, least)) {
        append_one_thread(out, elem, with_tail, line_ends, repair);
        return;
    }
    append_split(out, elem, with_tail, line_ends, repair, threads, split.pieces);
}

} // namespace kolmo
