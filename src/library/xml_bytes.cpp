/*
 * Writes an element tree as UTF-8 XML and can count the bytes without writing them. walk_bytes
 * drives an ElementWriter through the tree; its texts go through EscapedTexts, which copies
 * earlier output of a shared text or calls append_escaped. Output lands in a QByteArray through
 * the raw cursors of an ArraySink, and finish() is called before that array is handed on. Counting
 * repeats the escaping rules in code of its own, so a change to one side must be made in the
 * other.
 */
#include "library/xml_bytes.h"

#include "library/xml_bytes_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kolmo {

namespace xml_write {

// Takes up the array as it now is, which matters after a drain has changed it. Cursor and end
// meet, leaving no room until refill().
void ArraySink::restart() {
    cur_ = out_.data() + out_.size();
    end_ = cur_;
}

// len is what has been written; the array itself may be longer. When capacity is short it grows by
// half plus 256, so len 1000 and n 10 give 1756. Resizing can move the bytes, so both cursors are
// set anew.
void ArraySink::refill(qsizetype n) {
    const qsizetype len = size();
    const qsizetype need = len + n;
    // Room the array already has is used before it grows.
    out_.resize(need <= out_.capacity() ? out_.capacity() : std::max(need, len + len / 2 + 256));
    cur_ = out_.data() + len;
    end_ = out_.data() + out_.size();
}

namespace {

// Units written as they are, per mode: everything from the space up except what is markup there.
constexpr std::array<bool, 128> plain_table(Escape mode) {
    std::array<bool, 128> t{};
    // U+007F is included; the controls below the space stay false and are left to the switch in
    // append_escaped.
    for (int c = 0x20; c < 0x80; ++c)
        t[size_t(c)] = true;
    // Names are written without entities, so markup counts as plain there. The quote needs
    // escaping only inside an attribute value.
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

// c must be 0x80 or above and no surrogate: the caller handles ASCII itself, joins pairs and drops
// lone halves. U+0416 gives D0 96.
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
    // N includes the literal's closing null, which must not reach the output.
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
        // All sixteen mask bits mean eight plain units. A single other unit ends the fast run, and
        // the caller's loop takes the block unit by unit.
        if (_mm_movemask_epi8(plain) != 0xFFFF)
            break;
        // The units are 0x20 to 0x7F here, so the saturating pack loses nothing.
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
    // Without SSE2 i comes back unchanged and the caller's loop does all the copying.
    return i;
}

} // namespace

// Returns where the output begins; it ends at the sink's cursor. The pointer holds only until the
// sink next makes room, since that may move the array.
const char* append_escaped(Sink& sink, QStringView s, Escape mode, LineEnds line_ends) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    if (n == 0)
        return sink.cursor();
    const std::array<bool, 128>& plain =
        mode == Escape::Text ? PLAIN_TEXT : mode == Escape::Attribute ? PLAIN_ATTRIBUTE : PLAIN_NAME;
    const bool markup = mode != Escape::Name;
    const bool attr = mode == Escape::Attribute;
    // At most 6 bytes ("&quot;") per UTF-16 unit.
    char* const start = sink.room(n * 6);
    char* o = start;
    for (qsizetype i = 0; i < n; ++i) {
        i = copy_plain_run(p, i, n, o, mode);
        if (i == n)
            break;
        // The rest of a run, and short runs, unit by unit.
        while (p[i] < 0x80 && plain[p[i]]) {
            *o++ = char(p[i]);
            // The run may end the text, and then p[i] must not be read again.
            if (++i == n) {
                sink.advance(o);
                return start;
            }
        }
        char32_t c = p[i];
        if (c < 0x80) {
            // Plain units were taken above, so only controls and the mode's own markup arrive
            // here, and quotes where they need escaping. Each continue belongs to the for loop, so
            // no ASCII unit falls through to the UTF-8 step.
            switch (c) {
            case '&': o = markup ? put(o, "&amp;") : put(o, "&"); continue;
            case '<': o = markup ? put(o, "&lt;") : put(o, "<"); continue;
            case '>': o = markup ? put(o, "&gt;") : put(o, ">"); continue;
            case '"': o = attr ? put(o, "&quot;") : put(o, "\""); continue;
            // An XML parser turns a raw carriage return into a line feed, so it is written as a
            // reference. In a name it is dropped.
            case '\r': if (markup) o = put(o, "&#13;"); continue;
            case '\n':
                // A parser reads a raw line break or tab in an attribute value as a space, so both
                // are written there as references; text keeps them raw, with the line end asked
                // for.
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
                // Joins the two halves: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                // The extra ++i steps over the second half.
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
            } else {
                continue;  // unpaired surrogate
            }
        }
        // These two are not XML characters either, so they are dropped like the C0 controls.
        if (c == 0xFFFE || c == 0xFFFF)
            continue;
        o = put_utf8(o, c);
    }
    sink.advance(o);
    return start;
}

namespace {

// What append_escaped writes for s (line ends as LF), counted without writing.
qsizetype counted(QStringView s, Escape mode) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    const std::array<bool, 128>& plain =
        mode == Escape::Text ? PLAIN_TEXT : mode == Escape::Attribute ? PLAIN_ATTRIBUTE : PLAIN_NAME;
    const bool markup = mode != Escape::Name;
    const bool attr = mode == Escape::Attribute;
    // In text mode "a<é" adds 1 + 4 + 2 = 7 bytes.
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
                // A pair is one code point above U+FFFF, four bytes in UTF-8. A lone half adds
                // nothing, as the writer skips it.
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
    // The mode goes with the count because one text has several: a quote is 1 byte as text and 6
    // in an attribute value.
    return t.kept_count(unsigned(mode), [mode](QStringView s) { return counted(s, mode); });
}

} // namespace

// A cache with one possible slot per text. A hit copies stored bytes; a miss escapes into the
// sink, then keeps a copy and replaces whatever held the slot. Texts are matched by identity and
// not by content, so they must stay alive and unchanged while this object is in use.
void EscapedTexts::append(Sink& sink, const xml::SharedText& text, Escape mode, LineEnds line_ends) {
    const QString& s = text.str();
    if (s.size() < kShortest || !text.isShared()) {
        append_escaped(sink, s, mode, line_ends);
        return;
    }
    // A small subtree is written before the slots would pay for themselves.
    if (slots_.empty()) {
        // The first kSharedBeforeSlots - 1 eligible texts are written directly; the next one
        // allocates the slots.
        if (++shared_seen_ < kSharedBeforeSlots) {
            append_escaped(sink, s, mode, line_ends);
            return;
        }
        slots_.resize(kSlots);
    }
    const auto p = reinterpret_cast<quintptr>(text.identity());
    // Mixes address, length and mode. The mask needs kSlots to be a power of two.
    Slot& slot = slots_[((p >> 4) ^ (p >> 18) ^ size_t(s.size()) ^ (size_t(mode) << 3)) & (kSlots - 1)];
    // Mode and line end fill the low three bits and the length starts at bit 3: length 20 with way
    // 5 is stored as 165. The line end is part of the match because a text with line breaks has
    // different bytes for each.
    const quint32 way = quint32(mode) << 1 | quint32(line_ends);
    if (slot.data == text.identity() && (slot.length_and_way & 7) == way) {
        const qsizetype length = qsizetype(slot.length_and_way >> 3);
        const char* from = store_.constData() + slot.offset;
        // A short text is copied at the fixed size kShortCopy, but the cursor moves by length
        // only, so later output overwrites the excess. store_ keeps kShortCopy spare bytes at its
        // end so that this read stays inside it.
        if (length <= kShortCopy) {
            char* o = sink.room(kShortCopy);
            std::memcpy(o, from, size_t(kShortCopy));
            sink.advance(o + length);
        } else {
            char* o = sink.room(length);
            std::memcpy(o, from, size_t(length));
            sink.advance(o + length);
        }
        return;
    }
    // The sink is not used again before the memcpy below, so this pointer still holds there.
    const char* const from = append_escaped(sink, s, mode, line_ends);
    const qsizetype length = sink.cursor() - from;
    // Longer than the whole store may be, so it is written but not kept.
    if (length > kMostStored)
        return;
    // Offsets start again from zero, so all slots must be emptied, or an old one would give
    // another text's bytes. The fill moves nothing, so the slot reference still holds.
    if (stored_ + length > kMostStored) {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        stored_ = 0;
    }
    // Resizing may move the store, which is why slots hold offsets and not pointers.
    if (store_.size() < stored_ + length + kShortCopy)
        store_.resize(std::max(stored_ + length + kShortCopy, 2 * store_.size()));
    std::memcpy(store_.data() + stored_, from, size_t(length));
    slot = {text.identity(), quint32(stored_), quint32(length) << 3 | way};
    stored_ += length;
}

ElementWriter::ElementWriter(Sink& sink, LineEnds line_ends, const MissingAttribute* repair, const xml::Element* root)
    : sink_(sink), line_ends_(line_ends), repair_(repair), root_(root) {
    // The name and value become shared texts once, so each repaired element writes the same two
    // objects.
    if (repair_) {
        repair_name_ = xml::intern_name(repair_->name);
        repair_value_ = xml::SharedText(repair_->value);
    }
}

void ElementWriter::start_tag(const xml::Element& e) {
    sink_.literal("<");
    // The line end makes no difference in names and attribute values: a line break there is
    // dropped or written as a reference.
    texts_.append(sink_, e.sharedTag(), Escape::Name, LineEnds::Lf);
    const xml::AttributeList attributes = e.attributes();
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const xml::AttributeSlot& a = attributes.data()[i];
        sink_.literal(" ");
        texts_.append(sink_, a.name, Escape::Name, LineEnds::Lf);
        sink_.literal("=\"");
        texts_.append(sink_, a.value, Escape::Attribute, LineEnds::Lf);
        sink_.literal("\"");
    }
    // The subtree's root is exempt, told by address. The missing attribute is written now but set
    // on the element later, so the tree does not change while it is being walked.
    if (repair_ && &e != root_ && e.tag() == repair_->tag && !e.hasAttribute(repair_->name)) {
        sink_.literal(" ");
        texts_.append(sink_, repair_name_, Escape::Name, LineEnds::Lf);
        sink_.literal("=\"");
        texts_.append(sink_, repair_value_, Escape::Attribute, LineEnds::Lf);
        sink_.literal("\"");
        // The caller handed the tree over to be changed; only the change waits for the bytes.
        repaired.push_back(const_cast<xml::Element*>(&e));
    }
}

// Returns whether an end tag is still due. Without children and text the element closes itself
// here, and false tells the walk so.
bool ElementWriter::open(const xml::Element& e) {
    start_tag(e);
    if (e.childCount() == 0 && e.text().isEmpty()) {
        sink_.literal(" />");
        return false;
    }
    sink_.literal(">");
    texts_.append(sink_, e.sharedText(), Escape::Text, line_ends_);
    return true;
}

void ElementWriter::close(const xml::Element& e) {
    sink_.literal("</");
    texts_.append(sink_, e.sharedTag(), Escape::Name, line_ends_);
    sink_.literal(">");
}

void ElementWriter::tail(const xml::Element& e) { texts_.append(sink_, e.sharedTail(), Escape::Text, line_ends_); }

void write_subtree(ElementWriter& w, const xml::Element& elem, bool with_tail) {
    walk_bytes(
        elem, with_tail, [&](const xml::Element& e) { return w.open(e); }, [&](const xml::Element& e) { w.close(e); },
        [&](const xml::Element& e) { w.tail(e); }, [] {}, prefetch_ahead);
}

void apply_repair(const std::vector<xml::Element*>& repaired, const MissingAttribute& repair) {
    // Runs only after the walk, because changing an element invalidates the attribute views that
    // start_tag reads through.
    for (xml::Element* e : repaired)
        e->set(repair.name, repair.value);
}

void append_one_thread(QByteArray& out, xml::Element& elem, bool with_tail, LineEnds line_ends,
                       const MissingAttribute* repair) {
    ArraySink sink(out);
    ElementWriter w(sink, line_ends, repair, &elem);
    write_subtree(w, elem, with_tail);
    // The output is complete before the tree is touched, so an exception during writing leaves the
    // elements unrepaired.
    sink.finish();
    if (repair)
        apply_repair(w.repaired, *repair);
}

} // namespace xml_write

using namespace xml_write;

void append_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail, LineEnds line_ends) {
    ArraySink sink(out);
    ElementWriter w(sink, line_ends, nullptr, &elem);
    write_subtree(w, elem, with_tail);
    sink.finish();
}

void stream_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail,
                          const std::function<void(QByteArray&)>& drain) {
    ArraySink sink(out);
    ElementWriter w(sink, LineEnds::Lf, nullptr, &elem);
    constexpr qsizetype DRAIN_AT = 1 << 20;
    // Hands the output over once 1 MiB (1048576 bytes) or more has gathered. finish() must come
    // before drain, which reads the array, and restart() after it, as the old cursors may no
    // longer fit. drain should empty the array: while it stays that large, every step calls drain
    // again. Without a drain everything gathers in out.
    auto step = [&] {
        if (drain && sink.size() >= DRAIN_AT) {
            sink.finish();
            drain(out);
            sink.restart();
        }
    };
    walk_bytes(
        elem, with_tail, [&](const xml::Element& e) { return w.open(e); }, [&](const xml::Element& e) { w.close(e); },
        [&](const xml::Element& e) { w.tail(e); }, step, prefetch_ahead);
    // The last part stays in out for the caller; drain is not called for it.
    sink.finish();
}

qsizetype element_byte_size(const xml::Element& elem) {
    // The writer's walk, adding up instead of writing.
    qsizetype total = 0;
    auto open = [&](const xml::Element& e) -> bool {
        // For <a b="c" /> this adds 2 for the bracket and tag, 6 for the attribute with its space,
        // equals sign and quotes, and 3 for the ending: 11 bytes.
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
    // The tail is counted too. The total is for LF output; with CRLF each line feed in a text or
    // tail takes one byte more.
    walk_bytes(elem, true, open, close, tail, [] {}, [](const QList<xml::ElementPtr>&, qsizetype) {});
    return total;
}

// This and the next two give the escaped text alone, without the brackets, quotes or equals sign
// around it.
qsizetype written_name_size(const xml::SharedText& t) { return kept_counted(t, Escape::Name); }
qsizetype written_value_size(const xml::SharedText& t) { return kept_counted(t, Escape::Attribute); }
qsizetype written_text_size(const xml::SharedText& t) { return kept_counted(t, Escape::Text); }

QByteArray element_bytes(const xml::Element& elem) {
    QByteArray out;
    // The tail is written as well, so text that follows the element's end tag is part of the
    // result.
    append_element_bytes(out, elem, true);
    return out;
}

} // namespace kolmo
