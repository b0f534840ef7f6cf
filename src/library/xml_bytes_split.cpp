// A large subtree written by several threads: its top levels are cut into segments in document
// order, the threads take them one at a time and write each into blocks of their own, and the
// blocks are then copied into the output in order. Every segment is written by the same code a
// single thread runs, so the bytes are the same; each thread has its own cache of shared texts,
// and the tree is only read until every byte is in place.
#include "library/xml_bytes.h"

#include "app/parallel_ranges.h"
#include "library/xml_bytes_writer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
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

// A thread's output: blocks written in turn, and the spans of them each segment took.
class BlockSink final : public Sink {
public:
    struct Span {
        size_t segment;
        const char* data;
        qsizetype size;
        qsizetype to = 0;   // where it goes in the output, once every size is known
    };

    void begin(size_t segment) {
        segment_ = segment;
        start_ = cur_;
    }
    void end() { close_span(); }
    std::vector<Span>& spans() { return spans_; }

private:
    // Small enough to come from the thread's heap and be used again by the next write.
    static constexpr qsizetype kBlock = qsizetype(64) << 10;

    void refill(qsizetype n) override {
        close_span();
        const qsizetype size = std::max(kBlock, n);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size_t(size)));
        cur_ = start_ = blocks_.back().get();
        end_ = cur_ + size;
    }
    void close_span() {
        if (cur_ != start_)
            spans_.push_back({segment_, start_, cur_ - start_});
        start_ = cur_;
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<Span> spans_;
    size_t segment_ = 0;
    char* start_ = nullptr;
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

struct Worker {
    BlockSink sink;
    std::vector<xml::Element*> repaired;
};

void append_split(QByteArray& out, xml::Element& elem, bool with_tail, LineEnds line_ends,
                  const MissingAttribute* repair, int threads, qsizetype pieces) {
    const std::vector<Segment> segments = plan_segments(elem, with_tail, pieces);
    std::vector<Worker> workers(static_cast<size_t>(threads));
    std::atomic<size_t> next{0};
    run_jobs(threads, [&](size_t k) {
        Worker& worker = workers[k];
        ElementWriter w(worker.sink, line_ends, repair, &elem);
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < segments.size();) {
            worker.sink.begin(i);
            write_segment(w, segments[i]);
            worker.sink.end();
        }
        worker.repaired = std::move(w.repaired);
    });

    // Each segment's place in the output, then each span's: a segment's spans are one thread's,
    // in the order it wrote them.
    std::vector<qsizetype> at(segments.size() + 1, 0);
    for (Worker& worker : workers)
        for (const BlockSink::Span& span : worker.sink.spans())
            at[span.segment + 1] += span.size;
    const qsizetype start = out.size();
    at[0] = start;
    for (size_t i = 1; i < at.size(); ++i)
        at[i] += at[i - 1];
    std::vector<BlockSink::Span*> spans;
    for (Worker& worker : workers)
        for (BlockSink::Span& span : worker.sink.spans()) {
            span.to = at[span.segment];
            at[span.segment] += span.size;
            spans.push_back(&span);
        }
    // A little room past the end: what the caller appends next (a document's last element, its
    // end tag) then needs no new buffer.
    if (out.capacity() < at.back())
        out.reserve(at.back() + at.back() / 64 + 4096);
    out.resize(at.back());
    char* const base = out.data();
    next = 0;
    run_jobs(threads, [&](size_t) {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < spans.size();)
            std::memcpy(base + spans[i]->to, spans[i]->data, size_t(spans[i]->size));
    });

    if (repair)
        for (const Worker& worker : workers)
            apply_repair(worker.repaired, *repair);
}

} // namespace

int write_threads(const WriteSplit& split) {
    if (split.threads > 0)
        return split.threads;
    return std::clamp(int(std::thread::hardware_concurrency()), 1, kMostThreads);
}

void append_element_bytes(QByteArray& out, xml::Element& elem, bool with_tail, LineEnds line_ends,
                          const MissingAttribute* repair, const WriteSplit& split) {
    const int threads = write_threads(split);
    if (threads < 2 || split.pieces < 2 || !has_at_least(elem, std::max<qsizetype>(1, split.least_elements))) {
        append_one_thread(out, elem, with_tail, line_ends, repair);
        return;
    }
    append_split(out, elem, with_tail, line_ends, repair, threads, split.pieces);
}

} // namespace kolmo
