#pragma once
// The pieces the XML writers share (xml_bytes.cpp writes on one thread, xml_bytes_split.cpp on
// several): where the bytes go, the escaping, the cache of shared texts, and the walk.
#include "library/prefetch.h"
#include "library/xml_bytes.h"

#include <QByteArray>
#include <QStringView>

#include <cstring>
#include <vector>

namespace kolmo::xml_write {

enum class Escape { Text, Attribute, Name };

// Where the bytes go: room(n) hands out n writable bytes at the cursor and advance() moves past
// what was written; refill() is each kind of sink's slow path.
class Sink {
public:
    char* room(qsizetype n) {
        if (end_ - cur_ < n)
            refill(n);
        return cur_;
    }
    void advance(char* end) { cur_ = end; }
    const char* cursor() const { return cur_; }
    template <qsizetype N>
    void literal(const char (&s)[N]) {
        char* o = room(N - 1);
        std::memcpy(o, s, N - 1);
        cur_ = o + N - 1;
    }

protected:
    ~Sink() = default;
    virtual void refill(qsizetype n) = 0;
    char* cur_ = nullptr;
    char* end_ = nullptr;
};

// Writes straight into the caller's array, which grows by half at a time; finish() cuts it to
// what was written.
class ArraySink final : public Sink {
public:
    explicit ArraySink(QByteArray& out) : out_(out) { restart(); }
    qsizetype size() const { return cur_ - out_.constData(); }
    void finish() { out_.resize(size()); }
    // Goes on after whatever the array holds now (it was drained).
    void restart();

private:
    void refill(qsizetype n) override;
    QByteArray& out_;
};

// Writes the escaped form of s; returns where its bytes start (they end at the cursor).
const char* append_escaped(Sink& sink, QStringView s, Escape mode, LineEnds line_ends);

// The escaped bytes of texts that many elements share (interned names and values, indents): each
// is escaped once per writer and copied after that. Only texts with more than one owner are kept,
// so unique ones (GUIDs, captions) do not fill the store; the tree holds every text while it is
// written, so no address a slot keeps can be reused by another text meanwhile. One per thread.
class EscapedTexts {
public:
    void append(Sink& sink, const xml::SharedText& text, Escape mode, LineEnds line_ends);

private:
    static constexpr qsizetype kShortest = 6;
    static constexpr size_t kSlots = size_t(1) << 12;
    static constexpr qsizetype kMostStored = qsizetype(1) << 22;
    static constexpr int kSharedBeforeSlots = 256;
    // Copies of at most this many bytes are made as one fixed-size move; the store keeps that
    // much room past its end.
    static constexpr qsizetype kShortCopy = 16;
    int shared_seen_ = 0;
    // 16 bytes, so that the table of a large library's texts stays in the nearer caches.
    struct Slot {
        const void* data = nullptr;
        quint32 offset = 0;
        quint32 length_and_way = 0;   // the length, then three bits of mode and line ends
    };
    std::vector<Slot> slots_;
    QByteArray store_;
    qsizetype stored_ = 0;
};

// Writes elements' parts into one sink. Below `root`, an element the repair rule names and that
// lacks its attribute gets it written as its last one and is listed in `repaired`; the tree itself
// is only read, so several writers can share it.
class ElementWriter {
public:
    ElementWriter(Sink& sink, LineEnds line_ends, const MissingAttribute* repair, const xml::Element* root);

    // The start tag and text; whether an end tag is to come (otherwise the short form was written).
    bool open(const xml::Element& e);
    void close(const xml::Element& e);
    void tail(const xml::Element& e);

    std::vector<xml::Element*> repaired;

private:
    void start_tag(const xml::Element& e);

    Sink& sink_;
    EscapedTexts texts_;
    LineEnds line_ends_;
    const MissingAttribute* repair_;
    const xml::Element* root_;
    xml::SharedText repair_name_;
    xml::SharedText repair_value_;
};

// The order a subtree's bytes come in: open(e) writes e's start tag and text and says whether an
// end tag is to come, close(e) writes it, tail(e) writes e's tail, step() runs before every move,
// ahead(children, i) before children[i] is opened. Iterative, so deep nesting never overflows the stack.
template <typename Open, typename Close, typename Tail, typename Step, typename Ahead>
void walk_bytes(const xml::Element& elem, bool with_tail, Open&& open, Close&& close, Tail&& tail, Step&& step,
                Ahead&& ahead) {
    if (!open(elem)) {
        if (with_tail)
            tail(elem);
        return;
    }
    // A frame is an element and the index of its next child.
    struct Frame {
        const xml::Element* e;
        qsizetype next;
    };
    std::vector<Frame> stack{{&elem, 0}};
    while (!stack.empty()) {
        step();
        Frame& top = stack.back();
        if (top.next < top.e->childCount()) {
            ahead(top.e->children(), top.next);
            const xml::Element& c = *top.e->children()[top.next++];
            if (open(c))
                stack.push_back({&c, 0});
            else
                tail(c);
            continue;
        }
        const xml::Element* done = top.e;
        stack.pop_back();
        close(*done);
        if (!stack.empty() || with_tail)
            tail(*done);
    }
}

// A large library's texts are far apart in memory: each is reached element -> text node ->
// characters, three waits in a row. The writer asks for them a few siblings ahead, one level a
// sibling, so that they have arrived when it gets there.
inline void prefetch_ahead(const QList<xml::ElementPtr>& children, qsizetype next) {
    const qsizetype n = children.size();
    if (next + 6 < n) {
        const auto* e = reinterpret_cast<const char*>(children[next + 6].get());
        for (size_t at = 0; at < sizeof(xml::Element); at += 64)
            prefetch(e + at);
    }
    if (next + 4 < n) {
        const xml::Element& e = *children[next + 4];
        const xml::AttributeList attributes = e.attributes();
        for (qsizetype i = 0; i < attributes.size(); ++i)
            prefetch(attributes.data()[i].value.identity());
        prefetch(e.sharedText().identity());
        prefetch(e.sharedTail().identity());
    }
    if (next + 2 < n) {
        const xml::Element& e = *children[next + 2];
        const xml::AttributeList attributes = e.attributes();
        for (qsizetype i = 0; i < attributes.size(); ++i)
            prefetch(attributes.data()[i].value.str().constData());
        prefetch(e.text().constData());
        prefetch(e.tail().constData());
    }
}

// The whole subtree of elem through w, with its tail if asked.
void write_subtree(ElementWriter& w, const xml::Element& elem, bool with_tail);

// Sets the repair's attribute on the elements a write gave it to.
void apply_repair(const std::vector<xml::Element*>& repaired, const MissingAttribute& repair);

// append_element_bytes with the repair, on the calling thread alone.
void append_one_thread(QByteArray& out, xml::Element& elem, bool with_tail, LineEnds line_ends,
                       const MissingAttribute* repair);

} // namespace kolmo::xml_write
