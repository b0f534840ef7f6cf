#include "library/xml_bytes.h"

#include <vector>

namespace kolmo {

namespace {

enum class Escape { Text, Attribute, Name };

bool is_forbidden(char32_t c) {
    if (c < 0x20)
        return c != 0x09 && c != 0x0A && c != 0x0D;
    return c == 0xFFFE || c == 0xFFFF;
}

void append_utf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

void append_escaped(QByteArray& out, QStringView s, Escape mode) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '&':
                if (mode != Escape::Name) { out.append("&amp;"); continue; }
                break;
            case '<':
                if (mode != Escape::Name) { out.append("&lt;"); continue; }
                break;
            case '>':
                if (mode != Escape::Name) { out.append("&gt;"); continue; }
                break;
            case '"':
                if (mode == Escape::Attribute) { out.append("&quot;"); continue; }
                break;
            case '\r':
                if (mode != Escape::Name) { out.append("&#13;"); continue; }
                break;
            case '\n':
                if (mode == Escape::Attribute) { out.append("&#10;"); continue; }
                break;
            case '\t':
                if (mode == Escape::Attribute) { out.append("&#09;"); continue; }
                break;
            default:
                break;
            }
            if (is_forbidden(c) || (mode == Escape::Name && (c == '\r' || c == '\n' || c == '\t')))
                continue;
            out.append(char(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
            } else {
                continue; // unpaired surrogate
            }
        }
        if (is_forbidden(c))
            continue;
        append_utf8(out, c);
    }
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
    while (!stack.empty()) {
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
