#pragma once
#include <QString>
#include <QStringView>

#include <atomic>
#include <utility>

namespace kolmo::xml {

// A text of the tree (a tag, a name, a value, a text or tail) as one pointer to a shared, immutable
// QString. Elements hold several of them; most are the same few names, values and indents, so a
// copy is one reference count and an element spends 8 bytes per text. A null QString is held as
// no node at all.
class SharedText {
public:
    SharedText() noexcept = default;
    explicit SharedText(QString s) : bits_(s.isNull() ? 0 : made(std::move(s))) {}
    SharedText(const SharedText& o) noexcept : bits_(o.bits_) { retain(); }
    SharedText(SharedText&& o) noexcept : bits_(std::exchange(o.bits_, 0)) {}
    SharedText& operator=(const SharedText& o) noexcept {
        SharedText(o).swap(*this);
        return *this;
    }
    SharedText& operator=(SharedText&& o) noexcept {
        SharedText(std::move(o)).swap(*this);
        return *this;
    }
    ~SharedText() { release(); }
    void swap(SharedText& o) noexcept { std::swap(bits_, o.bits_); }

    const QString& str() const noexcept { return bits_ ? node()->text : null_text(); }
    bool isEmpty() const noexcept { return !bits_ || node()->text.isEmpty(); }
    // Whether s is this very text (the same characters), so that setting it changes nothing.
    bool holds(const QString& s) const noexcept {
        return bits_ ? !s.isNull() && node()->text.constData() == s.constData() && node()->text.size() == s.size()
                     : s.isNull();
    }
    // The node's address: equal for copies of one text, never reused while a copy lives.
    const void* identity() const noexcept { return node(); }
    // Whether anything else holds this text too (an interned name, a value many elements share).
    bool isShared() const noexcept {
        return bits_ && (!counted() || node()->refs.load(std::memory_order_relaxed) > 1);
    }

    // A count worked out from the characters (the bytes the text takes written one way) and kept
    // with the text: a text nearly always stands in one kind of place, so one kept count serves the
    // walks that would otherwise read every text's characters again. `way` (0-2) tells the ways of
    // counting apart; a count of 2^30 or more is not kept.
    template <typename Count>
    qsizetype kept_count(unsigned way, Count&& count) const {
        if (!bits_)
            return count(QStringView());
        Node* n = node();
        const quint32 kept = n->kept.load(std::memory_order_relaxed);
        if ((kept & 3) == way + 1)
            return qsizetype(kept >> 2);
        const qsizetype c = count(QStringView(n->text));
        if (c < (qsizetype(1) << 30))
            n->kept.store(quint32(c) << 2 | (way + 1), std::memory_order_relaxed);
        return c;
    }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.bits_ == b.bits_ || a.str() == b.str();
    }

private:
    friend class BulkCopies;
    friend class TextCounts;
    friend SharedText intern_name(const QString& name);
    struct Node {
        std::atomic<int> refs;
        std::atomic<quint32> kept;   // see kept_count; 0 while none is kept
        QString text;
    };
    // The low bit of the address marks a text kept for the whole process (an interned name): it is
    // never freed, so its copies change no count and need not touch it.
    static constexpr quintptr LASTING = 1;
    static quintptr made(QString s) { return reinterpret_cast<quintptr>(new Node{{1}, {0}, std::move(s)}); }
    static SharedText lasting(QString s) {
        SharedText t;
        t.bits_ = made(std::move(s)) | LASTING;
        return t;
    }
    Node* node() const noexcept { return reinterpret_cast<Node*>(bits_ & ~LASTING); }
    bool counted() const noexcept { return bits_ != 0 && (bits_ & LASTING) == 0; }
    static const QString& null_text() noexcept;
    void retain() const noexcept {
        if (counted())
            node()->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (counted() && node()->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete node();
    }

    quintptr bits_ = 0;
};

// Copies of one text handed out in bulk: a document's reader gives a few thousand texts millions of
// owners, and the count, far away in memory, is then added to once at the end instead of once a
// copy. Until then it is held high, so copies that go early (a failed read) never free the text.
class BulkCopies {
public:
    BulkCopies() noexcept = default;
    explicit BulkCopies(SharedText text) noexcept : text_(std::move(text)) {
        if (text_.counted())
            text_.node()->refs.fetch_add(HELD, std::memory_order_relaxed);
    }
    BulkCopies(BulkCopies&& o) noexcept : text_(std::move(o.text_)), copies_(std::exchange(o.copies_, 0)) {}
    BulkCopies& operator=(BulkCopies&& o) noexcept {
        settle();
        text_ = std::move(o.text_);
        copies_ = std::exchange(o.copies_, 0);
        return *this;
    }
    BulkCopies(const BulkCopies&) = delete;
    BulkCopies& operator=(const BulkCopies&) = delete;
    ~BulkCopies() { settle(); }

    SharedText copy() noexcept {
        SharedText out;
        out.bits_ = text_.bits_;
        copies_ += text_.counted();
        return out;
    }

private:
    static constexpr int HELD = 1 << 28;   // more than any one document hands out
    void settle() noexcept {
        if (text_.counted())
            text_.node()->refs.fetch_add(copies_ - HELD, std::memory_order_acq_rel);
        copies_ = 0;
    }

    SharedText text_;
    int copies_ = 0;
};

// The counts of many copies of texts changed at once (the undo history's frozen copies and the
// subtrees made from them): the texts gathered are tallied per distinct text, their counts, far
// away in memory, are fetched ahead and changed once each instead of once a copy, with no atomic
// step between the reads of a walk. A tally that is not applied is applied when it goes.
class TextCounts {
public:
    // Retain: each text gathered gets one more owner once apply() has run, and only then may its
    // copies be made with adopt(). Release: each text gathered loses one owner at apply(); the
    // copies themselves are left with abandon(), so they change no count as they go.
    enum class Count { Retain, Release };
    explicit TextCounts(Count count) noexcept : count_(count) {}
    TextCounts(const TextCounts&) = delete;
    TextCounts& operator=(const TextCounts&) = delete;
    ~TextCounts() { apply(); }

    void add(const SharedText& t) noexcept {
        if (t.counted())
            gather(t.node());
    }
    // Changes every gathered text's count, freeing the texts nobody holds any more.
    void apply() noexcept;

    // A copy of t whose owner was counted already.
    static SharedText adopt(const SharedText& t) noexcept {
        SharedText out;
        out.bits_ = t.bits_;
        return out;
    }
    // Leaves t null without changing its count (its owner was gathered for a release).
    static void abandon(SharedText& t) noexcept { t.bits_ = 0; }

private:
    static constexpr unsigned SLOTS = 256;                // a power of two
    static constexpr unsigned MOST_USED = SLOTS / 2;      // applied early past this
    struct Slot {
        SharedText::Node* node;
        int count;
    };
    void gather(SharedText::Node* node) noexcept;

    Count count_;
    unsigned used_ = 0;
    Slot slots_[SLOTS] = {};
    unsigned order_[MOST_USED];    // the slots in use, in the order they were taken
};

// The one shared copy of a tag or attribute name. Names are few and the same across documents,
// undo steps and clipboards, so the table keeps them for the process, uncounted; past a few
// thousand (a damaged or hostile file) new names are no longer kept and each gets its own copy.
SharedText intern_name(const QString& name);

} // namespace kolmo::xml
