#include "undo/properties_xml_codec.h"

#include "app/error.h"

#include <pugixml.hpp>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kolmo {

namespace {

bool needs_escape(QChar c, bool attribute) {
    switch (c.unicode()) {
    case '&': case '<': case '>': case '\r': return true;
    case '"': case '\n': case '\t': return attribute;
    default: return false;
    }
}

void append_escaped(QString& out, const QString& text, bool attribute) {
    const QChar* begin = text.constData();
    const QChar* const end = begin + text.size();
    for (const QChar* p = begin; p != end; ++p) {
        if (!needs_escape(*p, attribute))
            continue;
        out.append(begin, p - begin);
        begin = p + 1;
        switch (p->unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        // A literal CR would be folded into LF by a reader; a literal tab or line break in an
        // attribute into a space. References keep them exactly.
        case '\r': out += QLatin1String("&#13;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        }
    }
    out.append(begin, end - begin);
}

void append_start_tag(QString& out, const xml::Element& e) {
    out += QLatin1Char('<');
    out += e.tag();
    for (const auto& [name, value] : e.attributes()) {
        out += QLatin1Char(' ');
        out += name;
        out += QLatin1String("=\"");
        append_escaped(out, value, true);
        out += QLatin1Char('"');
    }
}

// Tag and attribute names, and indentation runs, come from a small set: each is shared by every node
// that uses it, so restored steps of thousands of properties stay small.
QString shared_string(const char* utf8) {
    thread_local std::unordered_map<std::string, QString> strings;
    std::string key(utf8);
    if (auto it = strings.find(key); it != strings.end())
        return it->second;
    QString s = QString::fromStdString(key);
    if (strings.size() < 4096)
        strings.emplace(std::move(key), s);
    return s;
}

bool is_short_blank(const char* utf8) {
    int n = 0;
    for (const char* p = utf8; *p; ++p, ++n)
        if (n >= 64 || (*p != ' ' && *p != '\n' && *p != '\r' && *p != '\t'))
            return false;
    return true;
}

QString text_of(const pugi::xml_node& n) {
    return is_short_blank(n.value()) ? shared_string(n.value()) : QString::fromUtf8(n.value());
}

} // namespace

QByteArray serialize_xml_fragment(const xml::Element& node) {
    QString out;
    // Each frame is an element whose start tag is written and the index of its next child.
    std::vector<std::pair<const xml::Element*, qsizetype>> stack;
    auto open = [&](const xml::Element& e) {
        append_start_tag(out, e);
        if (e.childCount() == 0 && e.text().isEmpty()) {
            out += QLatin1String("/>");
            append_escaped(out, e.tail(), false);
            return;
        }
        out += QLatin1Char('>');
        append_escaped(out, e.text(), false);
        stack.emplace_back(&e, 0);
    };
    open(node);
    while (!stack.empty()) {
        auto& [e, next] = stack.back();
        if (next < e->childCount()) {
            const xml::Element& child = *e->children()[next++];
            open(child);
            continue;
        }
        out += QLatin1String("</");
        out += e->tag();
        out += QLatin1Char('>');
        append_escaped(out, e->tail(), false);
        stack.pop_back();
    }
    return out.toUtf8();
}

xml::ElementPtr parse_xml_fragment(const QByteArray& bytes) {
    pugi::xml_document doc;
    const unsigned options = pugi::parse_fragment | pugi::parse_escapes | pugi::parse_ws_pcdata | pugi::parse_cdata;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()), options,
                                                          pugi::encoding_utf8);
    if (!parsed)
        throw Error(QStringLiteral("Снимок параметров повреждён: ошибка разбора XML в позиции %1")
                        .arg(qlonglong(parsed.offset)));
    pugi::xml_node top;
    int elements = 0;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) {
            top = n;
            ++elements;
        }
    if (elements != 1)
        throw Error(QStringLiteral("Снимок параметров повреждён: ожидался ровно один узел XML"));

    auto make = [](const pugi::xml_node& n) {
        auto e = xml::Element::create(shared_string(n.name()));
        for (const pugi::xml_attribute& a : n.attributes())
            e->set(shared_string(a.name()), QString::fromUtf8(a.value()));
        return e;
    };
    xml::ElementPtr root = make(top);
    std::vector<std::pair<pugi::xml_node, xml::ElementPtr>> pending{{top, root}};
    while (!pending.empty()) {
        auto [n, e] = std::move(pending.back());
        pending.pop_back();
        QString text;
        xml::ElementPtr last_child;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element) {
                if (last_child)
                    last_child->setTail(std::exchange(text, QString()));
                else
                    e->setText(std::exchange(text, QString()));
                last_child = make(c);
                e->append(last_child);
                pending.emplace_back(c, last_child);
            } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                text += text_of(c);
            }
        }
        if (last_child)
            last_child->setTail(text);
        else
            e->setText(text);
    }
    return root;
}

} // namespace kolmo
