#include "library/xml_bytes.h"

#include <vector>

namespace kolmo {

namespace {

enum class Escape { Text, Attribute, Name };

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

char* put(char* o, const char* lit) {
    while (*lit)
        *o++ = *lit++;
    return o;
}

void append_escaped(QByteArray& out, QStringView s, Escape mode) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    if (n == 0)
        return;
    // Written straight into the buffer: at most 6 bytes ("&quot;") per UTF-16 unit.
    const qsizetype start = out.size();
    out.resize(start + n * 6);
    char* const begin = out.data() + start;
    char* o = begin;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            if (c >= 0x3F || (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"')) {
                *o++ = char(c);
                continue;
            }
            const bool markup = mode != Escape::Name;
            const bool attr = mode == Escape::Attribute;
            switch (c) {
            case '&': o = markup ? put(o, "&amp;") : put(o, "&"); continue;
            case '<': o = markup ? put(o, "&lt;") : put(o, "<"); continue;
            case '>': o = markup ? put(o, "&gt;") : put(o, ">"); continue;
            case '"': o = attr ? put(o, "&quot;") : put(o, "\""); continue;
            case '\r': if (markup) o = put(o, "&#13;"); continue;
            case '\n': if (markup) o = attr ? put(o, "&#10;") : put(o, "\n"); continue;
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
    out.truncate(start + (o - begin));
}

void append_start_tag(QByteArray& out, const xml::Element& e) {
    out.append('<');
    append_escaped(out, e.tag(), Escape::Name);
    for (const auto& a : e.attributes()) {
        out.append(' ');
        append_escaped(out, a.first, Escape::Name);
        out.append("=\"");
        append_escaped(out, a.second, Escape::Attribute);
        out.append('"');
    }
}

} // namespace

void append_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail) {
    stream_element_bytes(out, elem, with_tail, nullptr);
}

void stream_element_bytes(QByteArray& out, const xml::Element& elem, bool with_tail,
                          const std::function<void(QByteArray&)>& drain) {
    // Iterative walk: a frame is an element and the index of its next child to write.
    struct Frame {
        const xml::Element* e;
        qsizetype next;
    };
    std::vector<Frame> stack;
    auto open = [&](const xml::Element& e) -> bool {
        append_start_tag(out, e);
        if (e.childCount() == 0 && e.text().isEmpty()) {
            out.append(" />");
            return false;
        }
        out.append('>');
        append_escaped(out, e.text(), Escape::Text);
        return true;
    };
    auto close = [&](const xml::Element& e) {
        out.append("</");
        append_escaped(out, e.tag(), Escape::Name);
        out.append('>');
    };
    if (!open(elem)) {
        if (with_tail)
            append_escaped(out, elem.tail(), Escape::Text);
        return;
    }
    stack.push_back({&elem, 0});
    constexpr qsizetype DRAIN_AT = 1 << 20;
    while (!stack.empty()) {
        if (drain && out.size() >= DRAIN_AT)
            drain(out);
        Frame& top = stack.back();
        if (top.next < top.e->childCount()) {
            const xml::Element& c = *top.e->children()[top.next++];
            if (open(c))
                stack.push_back({&c, 0});
            else
                append_escaped(out, c.tail(), Escape::Text);
            continue;
        }
        const xml::Element* done = top.e;
        stack.pop_back();
        close(*done);
        if (!stack.empty() || with_tail)
            append_escaped(out, done->tail(), Escape::Text);
    }
}

QByteArray element_bytes(const xml::Element& elem) {
    QByteArray out;
    append_element_bytes(out, elem, true);
    return out;
}

} // namespace kolmo
