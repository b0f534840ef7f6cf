#include "library/xml_bytes.h"

#include "library/prefetch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kolmo {

namespace {

enum class Escape { Text, Attribute, Name };

// Writes straight into the caller's array: room() hands out space past the written length, the
// array grows by half at a time, and finish() cuts it to what was written.
class Sink {
public:
    explicit Sink(QByteArray& out) : out_(out), len_(out.size()) {}

    char* room(qsizetype n) {
        if (out_.size() - len_ < n)
            grow(n);
        return out_.data() + len_;
    }
    void advance(const char* end) { len_ = end - out_.constData(); }
    template <qsizetype N>
    void literal(const char (&s)[N]) {
        char* o = room(N - 1);
        std::copy(s, s + N - 1, o);
        len_ += N - 1;
    }
    qsizetype size() const { return len_; }
    const char* written(qsizetype at) const { return out_.constData() + at; }
    void finish() { out_.resize(len_); }
    void restart() { len_ = out_.size(); }

private:
    void grow(qsizetype n) {
        const qsizetype need = len_ + n;
        qsizetype want = std::max(out_.capacity(), out_.size() + out_.size() / 2 + 256);
        out_.resize(std::max(want, need));
    }

    QByteArray& out_;
    qsizetype len_;
};

// Units written as they are, per mode: everything from the space up except what is markup there.
constexpr std::array<bool, 128> plain_table(Escape mode) {
    std::array<bool, 128> t{};
    for (int c = 0x20; c < 0x80; ++c)
        t[size_t(c)] = true;
    if (mode != Escape::Name) {
        t['&'] = t['<'] = t['>'] = false;
        if (mode == Escape::Attribute)
            t['"'] = false;
    }
    return t;
}
constexpr std::array<bool, 128> PLAIN_TEXT = plain_table(Escape::Text);
constexpr std::array<bool, 128> PLAIN_ATTRIBUTE = plain_table(Escape::Attribute);
constexpr std::array<bool, 128> PLAIN_NAME = plain_table(Escape::Name);

char* put_utf8(char* o, char32_t c) {
    if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    } else {
        *o++ = char(0xF0 | (c >> 18));
        *o++ = char(0x80 | ((c >> 12) & 0x3F));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    }
    return o;
}

template <size_t N>
char* put(char* o, const char (&lit)[N]) {
    return std::copy(lit, lit + N - 1, o);
}

// Copies the plain units from p + i on, eight at a time, as bytes; returns where it stopped.
qsizetype copy_plain_run(const char16_t* p, qsizetype i, qsizetype n, char*& o, Escape mode) {
#if defined(__SSE2__)
    const __m128i below_space = _mm_set1_epi16(0x1F);
    const __m128i not_ascii = _mm_set1_epi16(0x80);
    while (i + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Signed units: everything from U+8000 up is below the space too.
        __m128i plain = _mm_and_si128(_mm_cmpgt_epi16(v, below_space), _mm_cmplt_epi16(v, not_ascii));
        if (mode != Escape::Name) {
            __m128i markup = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('&')),
                                                       _mm_cmpeq_epi16(v, _mm_set1_epi16('<'))),
                                          _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
            if (mode == Escape::Attribute)
                markup = _mm_or_si128(markup, _mm_cmpeq_epi16(v, _mm_set1_epi16('"')));
            plain = _mm_andnot_si128(markup, plain);
        }
        if (_mm_movemask_epi8(plain) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
        o += 8;
        i += 8;
    }
#else
    (void)p;
    (void)n;
    (void)o;
    (void)mode;
#endif
    return i;
}

void append_escaped(Sink& sink, QStringView s, Escape mode, LineEnds line_ends) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    if (n == 0)
        return;
    const std::array<bool, 128>& plain =
        mode == Escape::Text ? PLAIN_TEXT : mode == Escape::Attribute ? PLAIN_ATTRIBUTE : PLAIN_NAME;
    const bool markup = mode != Escape::Name;
    const bool attr = mode == Escape::Attribute;
    // At most 6 bytes ("&quot;") per UTF-16 unit.
    char* o = sink.room(n * 6);
    for (qsizetype i = 0; i < n; ++i) {
        i = copy_plain_run(p, i, n, o, mode);
        if (i == n)
            break;
        // The rest of a run, and short runs, unit by unit.
        while (p[i] < 0x80 && plain[p[i]]) {
            *o++ = char(p[i]);
            if (++i == n) {
                sink.advance(o);
                return;
            }
        }
        char32_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '&': o = markup ? put(o, "&amp;") : put(o, "&"); continue;
            case '<': o = markup ? put(o, "&lt;") : put(o, "<"); continue;
            case '>': o = markup ? put(o, "&gt;") : put(o, ">"); continue;
            case '"': o = attr ? put(o, "&quot;") : put(o, "\""); continue;
            case '\r': if (markup) o = put(o, "&#13;"); continue;
            case '\n':
                if (attr)
                    o = put(o, "&#10;");
                else if (markup)
                    o = line_ends == LineEnds::CrLf ? put(o, "\r\n") : put(o, "\n");
                continue;
            case '\t': if (markup) o = attr ? put(o, "&#09;") : put(o, "\t"); continue;
            default: continue;  // other C0 controls are not XML characters
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
            } else {
                continue;  // unpaired surrogate
            }
        }
        if (c == 0xFFFE || c == 0xFFFF)
            continue;
        o = put_utf8(o, c);
    }
    sink.advance(o);
}

// What append_escaped writes for s (line ends as LF), counted without writing.
qsizetype counted(QStringView s, Escape mode) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    const std::array<bool, 128>& plain =
        mode == Escape::Text ? PLAIN_TEXT : mode == Escape::Attribute ? PLAIN_ATTRIBUTE : PLAIN_NAME;
    const bool markup = mode != Escape::Name;
    const bool attr = mode == Escape::Attribute;
    qsizetype total = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            if (plain[c]) {
                ++total;
                continue;
            }
            switch (c) {
            case '&': total += markup ? 5 : 1; continue;
            case '<':
            case '>': total += markup ? 4 : 1; continue;
            case '"': total += attr ? 6 : 1; continue;
            case '\r': total += markup ? 5 : 0; continue;
            case '\n': total += attr ? 5 : markup ? 1 : 0; continue;   // snapshots are written with LF
            case '\t': total += markup ? (attr ? 5 : 1) : 0; continue;
            default: continue;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                total += 4;
                ++i;
            }
            continue;
        }
        if (c == 0xFFFE || c == 0xFFFF)
            continue;
        total += c < 0x800 ? 2 : 3;
    }
    return total;
}

// What append_escaped writes for the text, kept with it after the first count.
qsizetype kept_counted(const xml::SharedText& t, Escape mode) {
    return t.kept_count(unsigned(mode), [mode](QStringView s) { return counted(s, mode); });
}

// The escaped bytes of texts that many elements share (interned names and values, indents): each
// is escaped once per write and copied after that. Only texts with more than one owner are kept,
// so unique ones (GUIDs, captions) do not fill the store; the tree holds every text while it is
// written, so no address a slot keeps can be reused by another text meanwhile.
class EscapedTexts {
public:
    void append(Sink& sink, const xml::SharedText& text, Escape mode, LineEnds line_ends) {
        const QString& s = text.str();
        if (s.size() < kShortest || !text.isShared()) {
            append_escaped(sink, s, mode, line_ends);
            return;
        }
        // A small subtree is written before the slots would pay for themselves.
        if (slots_.empty()) {
            if (++shared_seen_ < kSharedBeforeSlots) {
                append_escaped(sink, s, mode, line_ends);
                return;
            }
            slots_.resize(kSlots);
        }
        const auto p = reinterpret_cast<quintptr>(text.identity());
        Slot& slot = slots_[((p >> 4) ^ (p >> 18) ^ size_t(s.size()) ^ (size_t(mode) << 3)) & (kSlots - 1)];
        if (slot.data == text.identity() && slot.mode == mode && slot.line_ends == line_ends) {
            char* o = sink.room(slot.length);
            std::memcpy(o, store_.constData() + slot.offset, size_t(slot.length));
            sink.advance(o + slot.length);
            return;
        }
        const qsizetype at = sink.size();
        append_escaped(sink, s, mode, line_ends);
        const qsizetype length = sink.size() - at;
        if (store_.size() + length > kMostStored) {
            std::fill(slots_.begin(), slots_.end(), Slot{});
            store_.clear();
        }
        slot = {text.identity(), mode, line_ends, store_.size(), length};
        store_.append(sink.written(at), length);
    }

private:
    static constexpr qsizetype kShortest = 6;
    static constexpr size_t kSlots = size_t(1) << 12;
    static constexpr qsizetype kMostStored = qsizetype(1) << 22;
    static constexpr int kSharedBeforeSlots = 256;
    int shared_seen_ = 0;
    struct Slot {
        const void* data = nullptr;
        Escape mode = Escape::Text;
        LineEnds line_ends = LineEnds::Lf;
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    std::vector<Slot> slots_;
    QByteArray store_;
};

void append_start_tag(Sink& sink, EscapedTexts& texts, const xml::Element& e) {
    sink.literal("<");
    texts.append(sink, e.sharedTag(), Escape::Name, LineEnds::Lf);
    const xml::AttributeList attributes = e.attributes();
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const xml::AttributeSlot& a = attributes.data()[i];
        sink.literal(" ");
        texts.append(sink, a.name, Escape::Name, LineEnds::Lf);
        sink.literal("=\"");
        texts.append(sink, a.value, Escape::Attribute, LineEnds::Lf);
        sink.literal("\"");
    }
}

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
void prefetch_ahead(const QList<xml::ElementPtr>& children, qsizetype next) {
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

void write_element(QByteArray& out, const xml::Element& elem, bool with_tail, LineEnds line_ends,
                   const std::function<void(QByteArray&)>* drain, ElementFixup fixup = nullptr) {
    Sink sink(out);
    EscapedTexts texts;
    auto open = [&](const xml::Element& e) -> bool {
        append_start_tag(sink, texts, e);
        if (e.childCount() == 0 && e.text().isEmpty()) {
            sink.literal(" />");
            return false;
        }
        sink.literal(">");
        texts.append(sink, e.sharedText(), Escape::Text, line_ends);
        return true;
    };
    auto close = [&](const xml::Element& e) {
        sink.literal("</");
        texts.append(sink, e.sharedTag(), Escape::Name, line_ends);
        sink.literal(">");
    };
    auto tail = [&](const xml::Element& e) { texts.append(sink, e.sharedTail(), Escape::Text, line_ends); };
    constexpr qsizetype DRAIN_AT = 1 << 20;
    auto step = [&] {
        if (drain && sink.size() >= DRAIN_AT) {
            sink.finish();
            (*drain)(out);
            sink.restart();
        }
    };
    auto ahead = [fixup](const QList<xml::ElementPtr>& children, qsizetype next) {
        if (fixup)
            fixup(*children[next]);
        prefetch_ahead(children, next);
    };
    walk_bytes(elem, with_tail, open, close, tail, step, ahead);
    sink.finish();
}

} // namespace

void append_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail, LineEnds line_ends) {
    write_element(out, elem, with_tail, line_ends, nullptr);
}

void append_element_bytes(QByteArray& out, xml::Element& elem, bool with_tail, LineEnds line_ends,
                          ElementFixup fixup) {
    write_element(out, elem, with_tail, line_ends, nullptr, fixup);
}

void stream_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail,
                          const std::function<void(QByteArray&)>& drain) {
    write_element(out, elem, with_tail, LineEnds::Lf, drain ? &drain : nullptr);
}

qsizetype element_byte_size(const xml::Element& elem) {
    // The walk of write_element, adding up instead of writing.
    qsizetype total = 0;
    auto open = [&](const xml::Element& e) -> bool {
        total += 1 + kept_counted(e.sharedTag(), Escape::Name);
        const xml::AttributeList list = e.attributes();
        for (auto it = list.begin(); it != list.end(); ++it)
            total += 1 + kept_counted(it.slot()->name, Escape::Name) + 2 +
                     kept_counted(it.slot()->value, Escape::Attribute) + 1;
        if (e.childCount() == 0 && e.text().isEmpty()) {
            total += 3;
            return false;
        }
        total += 1 + kept_counted(e.sharedText(), Escape::Text);
        return true;
    };
    auto close = [&](const xml::Element& e) { total += 2 + kept_counted(e.sharedTag(), Escape::Name) + 1; };
    auto tail = [&](const xml::Element& e) { total += kept_counted(e.sharedTail(), Escape::Text); };
    walk_bytes(elem, true, open, close, tail, [] {}, [](const QList<xml::ElementPtr>&, qsizetype) {});
    return total;
}

qsizetype written_name_size(const xml::SharedText& t) { return kept_counted(t, Escape::Name); }
qsizetype written_value_size(const xml::SharedText& t) { return kept_counted(t, Escape::Attribute); }
qsizetype written_text_size(const xml::SharedText& t) { return kept_counted(t, Escape::Text); }

QByteArray element_bytes(const xml::Element& elem) {
    QByteArray out;
    append_element_bytes(out, elem, true);
    return out;
}

} // namespace kolmo
