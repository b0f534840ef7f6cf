#include "library/xml_parse.h"

#include "files/file_failure_text.h"
#include "library/xml_scan.h"
#include "library/xml_status_text.h"
#include "library/xml_text_table.h"
#include "library/xml_transcode.h"

#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <unordered_set>
#include <string_view>
#include <vector>

namespace kolmo::xml {

namespace {

QString located_in(const QByteArray& text, qsizetype offset, const QString& what) {
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    qsizetype line = 1, col = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++col;
        }
    }
    return QStringLiteral("Ошибка разбора XML (строка %1, столбец %2): %3").arg(line).arg(col).arg(what);
}

bool is_text(const pugi::xml_node& n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

bool blank(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n')
            return false;
    return true;
}

// Text of a run of text nodes starting at n (comments between them are gone, so "a<!---->b" is "ab");
// moves n past the run.
SharedText take_text(pugi::xml_node& n, TextTable& values) {
    if (!n || !is_text(n))
        return SharedText();
    pugi::xml_node next = n.next_sibling();
    if (!next || !is_text(next)) {
        SharedText s = values.get(n.value(), made_text);
        n = next;
        return s;
    }
    QByteArray joined;
    for (; n && is_text(n); n = n.next_sibling())
        joined += n.value();
    return SharedText(QString::fromUtf8(joined));
}

// A repeated attribute name makes the document malformed; many attributes: a set instead of pairs.
const char* duplicate_attribute(const pugi::xml_node& n) {
    pugi::xml_attribute first = n.first_attribute();
    if (!first || !first.next_attribute())
        return nullptr;
    QVarLengthArray<std::string_view, 16> names;
    for (pugi::xml_attribute a = first; a; a = a.next_attribute())
        names.append(std::string_view(a.name()));
    if (names.size() <= 16) {
        for (qsizetype i = 0; i < names.size(); ++i)
            for (qsizetype j = i + 1; j < names.size(); ++j)
                if (names[i] == names[j])
                    return names[i].data();
        return nullptr;
    }
    std::unordered_set<std::string_view> seen;
    for (const std::string_view& name : names)
        if (!seen.insert(name).second)
            return name.data();
    return nullptr;
}

// The one root element, or the error that there is none, or more, or text outside it.
using Located = std::function<QString(qsizetype offset, const QString& what)>;
std::expected<pugi::xml_node, QString> root_of(const pugi::xml_document& doc, qsizetype end, const Located& located) {
    pugi::xml_node root_node;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            if (root_node)
                return std::unexpected(located(n.offset_debug(), QStringLiteral("лишний элемент после корневого")));
            root_node = n;
        } else if (is_text(n) && !blank(n.value())) {
            return std::unexpected(located(n.offset_debug(), QStringLiteral("текст вне корневого элемента")));
        }
    }
    if (!root_node)
        return std::unexpected(located(end, xml_status_text(pugi::status_no_document_element)));
    return root_node;
}

QString repeated_attribute_text(const QString& name) { return QStringLiteral("повторяющийся атрибут %1").arg(name); }
QString repeated_attribute_text(const char* name) { return repeated_attribute_text(QString::fromUtf8(name)); }

std::expected<ElementPtr, QString> build(const pugi::xml_node& root_node, qsizetype document_bytes,
                                         const Located& located) {
    // Every name is kept, whatever its length: the check for repeated attributes relies on it.
    TextTable names(64, std::numeric_limits<size_t>::max());
    // A typical library has a distinct value for every few hundred bytes; a small fragment (an
    // undo step's properties) must not pay for the table a whole library wants.
    TextTable values(size_t(document_bytes / 512), 256);
    auto make = [&](const pugi::xml_node& n) -> std::expected<ElementPtr, QString> {
        ElementPtr e = Element::create(names.get(n.name(), made_name));
        qsizetype count = 0;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            ++count;
        if (count == 0)
            return e;
        e->reserveAttributes(count);
        constexpr qsizetype KEYED = 8;
        if (count <= KEYED) {
            TextTable::Key name_keys[KEYED], value_keys[KEYED];
            qsizetype i = 0;
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute(), ++i) {
                name_keys[i] = names.key(a.name());
                value_keys[i] = values.key(a.value());
            }
            for (i = 0; i < count; ++i)
                e->addAttribute(names.get(name_keys[i], made_name), values.get(value_keys[i], made_text));
        } else {
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
                e->addAttribute(names.get(a.name(), made_name), values.get(a.value(), made_text));
        }
        if (count > 1)
            if (const SharedText* dup = repeated_name(e->attributes()))
                return std::unexpected(located(n.offset_debug(), repeated_attribute_text(dup->str())));
        return e;
    };

    auto root = make(root_node);
    if (!root)
        return root;
    // Explicit stack: a document nested thousands deep must not exhaust the call stack.
    struct Frame {
        pugi::xml_node next;   // next child node still to visit
        Element* element;
    };
    std::vector<Frame> stack;
    // The children list is made once at its size.
    auto reserve_children = [](Element& e, pugi::xml_node first) {
        qsizetype n = 0;
        for (; first; first = first.next_sibling())
            n += first.type() == pugi::node_element;
        if (n > 0)
            e.reserveChildren(n);
    };
    {
        pugi::xml_node first = root_node.first_child();
        reserve_children(**root, first);
        (*root)->setText(take_text(first, values));
        stack.push_back({first, root->get()});
    }
    while (!stack.empty()) {
        Frame& f = stack.back();
        while (f.next && f.next.type() != pugi::node_element)
            f.next = f.next.next_sibling();   // anything left between elements is not text
        if (!f.next) {
            stack.pop_back();
            continue;
        }
        pugi::xml_node child_node = f.next;
        auto child = make(child_node);
        if (!child)
            return child;
        Element* parent = f.element;
        pugi::xml_node after = child_node.next_sibling();
        (*child)->setTail(take_text(after, values));
        f.next = after;
        parent->appendNew(*child);
        pugi::xml_node first = child_node.first_child();
        if (!first)
            continue;
        reserve_children(**child, first);
        (*child)->setText(take_text(first, values));
        stack.push_back({first, child->get()});
    }
    return root;
}

// The document's UTF-8 text parsed by pugixml, checked as far as pugixml checks it.
struct PugiDocument {
    pugi::xml_document doc;
    QByteArray buffer;   // the parsed text, overwritten by the in-place parse
    pugi::xml_node root;
};

// Fragment mode keeps text outside the root, so that junk there is refused rather than silently
// skipped.
constexpr unsigned TREE_FLAGS = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol |
                                pugi::parse_ws_pcdata | pugi::parse_fragment;
// For a check alone: what the other flags add to the nodes refuses nothing, and leaving them out
// spares the white-space nodes, about half of a library's.
constexpr unsigned CHECK_FLAGS = pugi::parse_fragment;

// Error positions are counted in the document's text before the in-place parse overwrote it; the
// text is only made again on an error, so a read keeps one copy of the document beside the caller's.
std::expected<std::unique_ptr<PugiDocument>, QString> pugi_parse(const QByteArray& bytes, unsigned flags) {
    auto utf8 = xml_to_utf8(bytes);
    if (!utf8)
        return std::unexpected(utf8.error());
    auto parsed = std::make_unique<PugiDocument>();
    parsed->buffer = std::move(*utf8);
    const qsizetype size = parsed->buffer.size();
    const Located located = [&bytes](qsizetype offset, const QString& what) {
        return located_in(xml_to_utf8(bytes).value_or(QByteArray()), offset, what);
    };
    const pugi::xml_parse_result res =
        parsed->doc.load_buffer_inplace(parsed->buffer.data(), size_t(size), flags, pugi::encoding_utf8);
    if (!res)
        return std::unexpected(located(qsizetype(res.offset), xml_status_text(res.status)));
    auto root = root_of(parsed->doc, size, located);
    if (!root)
        return std::unexpected(root.error());
    parsed->root = *root;
    return parsed;
}

} // namespace

std::expected<ElementPtr, QString> parse_xml_bytes(const QByteArray& bytes) {
    auto utf8 = xml_to_utf8(bytes);
    if (!utf8)
        return std::unexpected(utf8.error());
    if (auto tree = scan_plain_document(*utf8))
        return std::move(*tree);
    return parse_xml_bytes_general(bytes);
}

std::expected<ElementPtr, QString> parse_xml_bytes_general(const QByteArray& bytes) {
    auto parsed = pugi_parse(bytes, TREE_FLAGS);
    if (!parsed)
        return std::unexpected(parsed.error());
    return build((*parsed)->root, (*parsed)->buffer.size(), [&bytes](qsizetype offset, const QString& what) {
        return located_in(xml_to_utf8(bytes).value_or(QByteArray()), offset, what);
    });
}

std::expected<bool, QString> root_or_child_named(const QByteArray& bytes, QStringView tag) {
    auto parsed = pugi_parse(bytes, CHECK_FLAGS);
    if (!parsed)
        return std::unexpected(parsed.error());
    const pugi::xml_node root = (*parsed)->root;
    // The same refusals as a full parse, without building the tree.
    const QByteArray wanted = tag.toUtf8();
    bool found = wanted == root.name();
    std::vector<pugi::xml_node> stack{root};
    while (!stack.empty()) {
        const pugi::xml_node n = stack.back();
        stack.pop_back();
        if (const char* dup = duplicate_attribute(n))
            return std::unexpected(
                located_in(xml_to_utf8(bytes).value_or(QByteArray()), n.offset_debug(), repeated_attribute_text(dup)));
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            if (n == root && !found && wanted == c.name())
                found = true;
            stack.push_back(c);
        }
    }
    return found;
}

std::expected<QByteArray, QString> read_xml_file_bytes(const QString& path) {
    QFile f(path);
    if (!QFileInfo::exists(path))
        return std::unexpected(_missing_file_text(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::unexpected(_open_failure_text(path, f));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::unexpected(_read_failure_text(path, f));
    return bytes;
}

std::expected<ElementPtr, QString> parse_xml_file(const QString& path) {
    const auto bytes = read_xml_file_bytes(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    return parse_xml_bytes(*bytes);
}

} // namespace kolmo::xml
