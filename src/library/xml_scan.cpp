#include "library/xml_scan.h"

#include "library/xml_text_table.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kolmo::xml {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// ASCII names only; the general parser takes the rest.
bool is_name_start(char c) {
    const auto u = static_cast<unsigned char>(c);
    return unsigned((u | 0x20) - 'a') < 26u || u == '_' || u == ':';
}
bool is_name_char(char c) { return is_name_start(c) || unsigned(c - '0') < 10u || c == '-' || c == '.'; }

// The texts whose bytes had to be decoded (references, line ends), in blocks that stay where they
// are while the document's table points into them.
class DecodedTexts {
public:
    // Room for n bytes, kept by keep(the bytes used).
    char* room(size_t n) {
        if (size_t(end_ - at_) < n) {
            // Small documents (an undo step's properties) take small blocks; a library, larger ones.
            block_ = std::min(block_ * 2, LARGEST_BLOCK);
            const size_t size = std::max(n, block_);
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            at_ = blocks_.back().get();
            end_ = at_ + size;
        }
        return at_;
    }
    void keep(size_t n) { at_ += n; }

private:
    static constexpr size_t LARGEST_BLOCK = 1 << 20;
    size_t block_ = 2048;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    char* end_ = nullptr;
};

// A run of bytes, in the document or among its decoded texts.
struct Span {
    const char* s;
    size_t length;
};

// Whether two of the names are the same.
bool repeated_span(const QVarLengthArray<Span, 8>& names) {
    auto view = [](const Span& n) { return std::string_view(n.s, n.length); };
    if (names.size() <= 16) {
        for (qsizetype i = 0; i < names.size(); ++i)
            for (qsizetype j = i + 1; j < names.size(); ++j)
                if (view(names[i]) == view(names[j]))
                    return true;
        return false;
    }
    std::unordered_set<std::string_view> seen;
    for (const Span& n : names)
        if (!seen.insert(view(n)).second)
            return true;
    return false;
}

class Scanner {
public:
    // The text runs from begin to last; the bytes up to end are there, the rest arrive through
    // wait_for (see ArrivingText). Without a tree to build the reading only checks, and keeps
    // nothing of what it has read: a check of a whole library costs no more memory than its text.
    Scanner(const char* begin, const char* end, const char* last, const std::function<size_t(size_t)>* wait_for,
            bool build = true)
        : begin_(begin), p_(begin), end_(end), last_(last), wait_for_(wait_for), build_(build),
          names_(64, std::numeric_limits<size_t>::max()), values_(build ? size_t(last - begin) / 512 : 0, 256) {}

    std::optional<ElementPtr> run();
    // Without a tree: whether the root, or one of its direct children, is named tag.
    std::optional<bool> root_or_child_named(QByteArrayView tag) {
        wanted_ = tag;
        if (!run())
            return std::nullopt;
        return found_;
    }

private:
    struct Frame {
        Element* element;
        Span tag;
        size_t first_child;   // in children_
    };

    bool skip_space() {
        const char* from = p_;
        while (p_ < end_ && is_space(*p_))
            ++p_;
        return p_ != from;
    }
    bool name(Span& out) {
        if (p_ == end_ || !is_name_start(*p_))
            return false;
        const char* s = p_;
        while (++p_ < end_ && is_name_char(*p_)) {
        }
        out = {s, size_t(p_ - s)};
        return true;
    }
    bool reference(char*& w);
    bool run_to(char close, bool value, Span& out);
    bool start_tag(ElementPtr& element, Span& tag, bool& empty);
    SharedText value_text(Span v) { return values_.get(values_.key(v.s, v.length), made_text); }
    bool prologue();
    bool end_tag(const Frame& f);
    bool more(const char* from);
    template <typename Step>
    bool attempt(Step&& step);

    const char* const begin_;
    const char* p_;
    const char* end_;           // the bytes there to read
    const char* const last_;    // the end of the whole text
    const std::function<size_t(size_t)>* const wait_for_;
    const bool build_;
    QByteArrayView wanted_;     // a check's tag
    bool found_ = false;
    DecodedTexts decoded_;
    TextTable names_;
    TextTable values_;
    std::vector<ElementPtr> children_;   // of every open element, each list closed at its end tag
};

// p_ at '&'; writes the character at w. Only references the general parser reads the same way.
// A reference runs to its ';' at most, so it never reads past the end of its value or text.
bool Scanner::reference(char*& w) {
    const char* r = p_ + 1;
    const size_t left = size_t(end_ - r);
    auto named = [&](const char* rest, size_t n, char c) {
        if (left < n || std::memcmp(r, rest, n) != 0)
            return false;
        *w++ = c;
        p_ = r + n;
        return true;
    };
    if (left == 0)
        return false;
    switch (*r) {
    case 'l': return named("lt;", 3, '<');
    case 'g': return named("gt;", 3, '>');
    case 'q': return named("quot;", 5, '"');
    case 'a': return named("amp;", 4, '&') || named("apos;", 5, '\'');
    case '#': break;
    default: return false;
    }
    ++r;
    const bool hex = r < end_ && *r == 'x';
    r += hex;
    quint32 cp = 0;
    int digits = 0;
    for (; r < end_ && digits <= 8; ++r, ++digits) {
        const auto c = static_cast<unsigned char>(*r);
        unsigned d;
        if (unsigned(c - '0') < 10u)
            d = c - '0';
        else if (hex && unsigned((c | 0x20) - 'a') < 6u)
            d = (c | 0x20) - 'a' + 10;
        else
            break;
        cp = cp * (hex ? 16 : 10) + d;
    }
    if (digits == 0 || digits > 8 || r == end_ || *r != ';' || cp == 0 || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    // The shortest reference ("&#1;") is longer than its character's bytes: the decoded text is
    // never longer than its source.
    if (cp < 0x80) {
        *w++ = char(cp);
    } else if (cp < 0x800) {
        *w++ = char(0xC0 | (cp >> 6));
        *w++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *w++ = char(0xE0 | (cp >> 12));
        *w++ = char(0x80 | ((cp >> 6) & 0x3F));
        *w++ = char(0x80 | (cp & 0x3F));
    } else {
        *w++ = char(0xF0 | (cp >> 18));
        *w++ = char(0x80 | ((cp >> 12) & 0x3F));
        *w++ = char(0x80 | ((cp >> 6) & 0x3F));
        *w++ = char(0x80 | (cp & 0x3F));
    }
    p_ = r + 1;
    return true;
}

// Bytes that need decoding: in a value (besides its closing quote), in a text.
struct Stops {
    bool value[256] = {};
    bool text[256] = {};
    constexpr Stops() {
        for (unsigned char c : {'&', '<', '\0', '\t', '\n', '\r'})
            value[c] = true;
        for (unsigned char c : {'&', '\0', '\r'})
            text[c] = true;
    }
};
constexpr Stops STOPS;

const char* first_stop(const char* p, const char* end, const bool* stop) {
    while (p < end && !stop[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

// The run from p_ to the next close, p_ left there. Read where it is when nothing in it needs
// decoding. In a value each white-space character becomes a space (CR LF one space); in a text
// line ends become LF.
bool Scanner::run_to(char close_char, bool value, Span& out) {
    const auto* close = static_cast<const char*>(std::memchr(p_, close_char, size_t(end_ - p_)));
    if (!close)
        return false;   // a value or an element left open
    const char* stop = first_stop(p_, close, value ? STOPS.value : STOPS.text);
    if (stop == close) {
        out = {p_, size_t(close - p_)};
        p_ = close;
        return true;
    }
    char* const s = decoded_.room(size_t(close - p_));
    char* w = std::copy(p_, stop, s);
    p_ = stop;
    while (p_ < close) {
        const char c = *p_;
        if (c == '&') {
            if (!reference(w) || p_ > close)
                return false;
            continue;
        }
        if (c == '<' || c == '\0')   // '<' in a value, NUL anywhere: the general parser's to judge
            return false;
        if (c == '\r') {
            *w++ = value ? ' ' : '\n';
            if (++p_ < close && *p_ == '\n')
                ++p_;
            continue;
        }
        *w++ = value && (c == '\t' || c == '\n') ? ' ' : c;
        ++p_;
    }
    if (build_)
        decoded_.keep(size_t(w - s));   // a check reads the next decoded run into the same room
    out = {s, size_t(w - s)};
    return true;
}

// p_ just after '<'; empty tells "<a/>".
bool Scanner::start_tag(ElementPtr& element, Span& tag, bool& empty) {
    if (!name(tag))
        return false;
    struct Pending {
        TextTable::Key name, value;
    };
    // Every attribute is keyed first, so that the waits for the tables' slots overlap.
    QVarLengthArray<Pending, 8> pending;
    QVarLengthArray<Span, 8> checked;   // a check's names
    for (;;) {
        const bool spaced = skip_space();
        if (p_ == end_)
            return false;
        if (*p_ == '>') {
            ++p_;
            empty = false;
            break;
        }
        if (*p_ == '/') {
            if (end_ - p_ < 2 || p_[1] != '>')
                return false;
            p_ += 2;
            empty = true;
            break;
        }
        Span n, v;
        if (!spaced || !name(n))
            return false;
        skip_space();
        if (p_ == end_ || *p_ != '=')
            return false;
        ++p_;
        skip_space();
        if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
            return false;
        const char quote = *p_++;
        if (!run_to(quote, true, v))
            return false;
        ++p_;
        if (build_)
            pending.append({names_.key(n.s, n.length), values_.key(v.s, v.length)});
        else
            checked.append(n);
    }
    if (!build_)
        return !repeated_span(checked);
    element = Element::create(names_.get(names_.key(tag.s, tag.length), made_name));
    if (pending.isEmpty())
        return true;
    element->reserveAttributes(pending.size());
    for (const Pending& a : pending)
        element->addAttribute(names_.get(a.name, made_name), values_.get(a.value, made_text));
    // A repeated name is an error the general parser words.
    return pending.size() == 1 || !repeated_name(element->attributes());
}

// More bytes for the step that began at from and stopped at the end of those there: at least as
// many again as the step has seen, so that a long step is tried again only a few times.
bool Scanner::more(const char* from) {
    if (end_ == last_ || !wait_for_)
        return false;
    const size_t there = size_t(end_ - begin_);
    const size_t want = std::min(size_t(last_ - begin_), there + std::max<size_t>(size_t(end_ - from), 1));
    const size_t got = (*wait_for_)(want);
    if (got <= there)
        return false;   // no more will come
    end_ = begin_ + got;
    return true;
}

// A step reads from p_ and changes nothing else until it has succeeded: one that stops short of
// its end, or fails on bytes that may not all be there yet, is taken again from its start with more.
template <typename Step>
bool Scanner::attempt(Step&& step) {
    const char* const from = p_;
    for (;;) {
        if (step())
            return true;
        p_ = from;
        if (!more(from))
            return false;
    }
}

// The declaration, then nothing but white space before the root's '<'.
bool Scanner::prologue() {
    if (end_ - p_ > 5 && std::memcmp(p_, "<?xml", 5) == 0 && is_space(p_[5])) {
        const char* close = nullptr;
        for (const char* q = p_ + 6; q + 1 < end_; ++q)
            if (q[0] == '?' && q[1] == '>') {
                close = q;
                break;
            }
        if (!close)
            return false;
        p_ = close + 2;
    } else if (end_ - p_ <= 5 && end_ != last_) {
        return false;   // a declaration's start may be all that is there
    }
    skip_space();
    if (p_ == end_ || *p_ != '<')
        return false;
    ++p_;
    return true;
}

// p_ just after "</".
bool Scanner::end_tag(const Frame& f) {
    const size_t n = f.tag.length;
    if (size_t(end_ - p_) < n || std::memcmp(p_, f.tag.s, n) != 0)
        return false;
    p_ += n;
    if (p_ < end_ && is_name_char(*p_))
        return false;
    skip_space();
    if (p_ == end_ || *p_ != '>')
        return false;
    ++p_;
    return true;
}

std::optional<ElementPtr> Scanner::run() {
    ElementPtr root;
    Span tag;
    bool empty = false;
    if (!attempt([&] { return prologue() && start_tag(root, tag, empty); }))
        return std::nullopt;
    auto wanted = [this](const Span& t) { return QByteArrayView(t.s, qsizetype(t.length)) == wanted_; };
    found_ = !build_ && wanted(tag);
    std::vector<Frame> open;
    if (!empty)
        open.push_back({root.get(), tag, 0});
    while (!open.empty()) {
        // A text and the tag after it, one step.
        Span t;
        bool closing = false;
        ElementPtr child;
        const bool read = attempt([&] {
            if (!run_to('<', false, t))
                return false;
            ++p_;   // past '<'
            closing = p_ < end_ && *p_ == '/';
            if (closing) {
                ++p_;
                return end_tag(open.back());
            }
            return start_tag(child, tag, empty);
        });
        if (!read)
            return std::nullopt;
        if (t.length > 0 && build_) {
            Frame& f = open.back();
            if (children_.size() > f.first_child)
                children_.back()->setTail(value_text(t));
            else
                f.element->setText(value_text(t));
        }
        if (closing) {
            const Frame& f = open.back();
            // The children list is made once at its size.
            if (children_.size() > f.first_child) {
                f.element->reserveChildren(qsizetype(children_.size() - f.first_child));
                for (size_t i = f.first_child; i < children_.size(); ++i)
                    f.element->appendNew(std::move(children_[i]));
                children_.resize(f.first_child);
            }
            open.pop_back();
            continue;
        }
        if (!build_)
            found_ = found_ || (open.size() == 1 && wanted(tag));
        Element* const made = child.get();
        if (build_)
            children_.push_back(std::move(child));
        if (!empty)
            open.push_back({made, tag, children_.size()});
    }
    // Nothing but white space after the root.
    if (!attempt([&] {
            skip_space();
            return p_ == last_;
        }))
        return std::nullopt;
    return root;
}

} // namespace

std::optional<ElementPtr> scan_plain_document(const QByteArray& utf8) {
    const char* const end = utf8.constData() + utf8.size();
    return Scanner(utf8.constData(), end, end, nullptr).run();
}

std::optional<ElementPtr> scan_plain_document(const ArrivingText& text) {
    const char* const last = text.data + text.size;
    return Scanner(text.data, text.data, last, &text.wait_for).run();
}

std::optional<bool> scan_plain_root_or_child(const ArrivingText& text, QByteArrayView tag) {
    const char* const last = text.data + text.size;
    return Scanner(text.data, text.data, last, &text.wait_for, false).root_or_child_named(tag);
}

} // namespace kolmo::xml
