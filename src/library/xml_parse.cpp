#include "library/xml_parse.h"

#include "library/xml_transcode.h"

#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kolmo::xml {

namespace {

// Tags, attribute names and most values repeat thousands of times in a library; sharing one
// QString per distinct text keeps a large library small in memory.
class Interner {
public:
    QString get(const char* s) {
        const std::string_view key(s, std::strlen(s));
        if (key.empty())
            return QString();
        if (key.size() > kMaxLength)
            return QString::fromUtf8(key.data(), qsizetype(key.size()));
        auto [it, inserted] = table_.try_emplace(key);
        if (inserted)
            it->second = QString::fromUtf8(key.data(), qsizetype(key.size()));
        return it->second;
    }

private:
    static constexpr size_t kMaxLength = 256;
    std::unordered_map<std::string_view, QString> table_;
};

QString status_text(pugi::xml_parse_status s) {
    switch (s) {
    case pugi::status_out_of_memory: return QStringLiteral("недостаточно памяти");
    case pugi::status_unrecognized_tag: return QStringLiteral("нераспознанная разметка");
    case pugi::status_bad_pi: return QStringLiteral("ошибка в инструкции обработки или объявлении XML");
    case pugi::status_bad_comment: return QStringLiteral("ошибка в комментарии");
    case pugi::status_bad_cdata: return QStringLiteral("ошибка в секции CDATA");
    case pugi::status_bad_doctype: return QStringLiteral("ошибка в объявлении типа документа");
    case pugi::status_bad_pcdata: return QStringLiteral("ошибка в тексте");
    case pugi::status_bad_start_element: return QStringLiteral("ошибка в открывающем теге");
    case pugi::status_bad_attribute: return QStringLiteral("ошибка в атрибуте");
    case pugi::status_bad_end_element: return QStringLiteral("ошибка в закрывающем теге");
    case pugi::status_end_element_mismatch: return QStringLiteral("закрывающий тег не соответствует открывающему");
    case pugi::status_no_document_element: return QStringLiteral("нет корневого элемента");
    default: return QStringLiteral("документ не является корректным XML");
    }
}

QString located(const QByteArray& text, qsizetype offset, const QString& what) {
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
QString take_text(pugi::xml_node& n, Interner& interner) {
    if (!n || !is_text(n))
        return QString();
    pugi::xml_node next = n.next_sibling();
    if (!next || !is_text(next)) {
        QString s = interner.get(n.value());
        n = next;
        return s;
    }
    QByteArray joined;
    for (; n && is_text(n); n = n.next_sibling())
        joined += n.value();
    return QString::fromUtf8(joined);
}

std::expected<ElementPtr, QString> build(const pugi::xml_document& doc, const QByteArray& text) {
    pugi::xml_node root_node;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            if (root_node)
                return std::unexpected(located(text, n.offset_debug(), QStringLiteral("лишний элемент после корневого")));
            root_node = n;
        } else if (is_text(n) && !blank(n.value())) {
            return std::unexpected(located(text, n.offset_debug(), QStringLiteral("текст вне корневого элемента")));
        }
    }
    if (!root_node)
        return std::unexpected(located(text, text.size(), status_text(pugi::status_no_document_element)));

    Interner interner;
    std::unordered_set<std::string_view> seen_names;
    auto make = [&](const pugi::xml_node& n) -> std::expected<ElementPtr, QString> {
        ElementPtr e = Element::create(interner.get(n.name()));
        qsizetype count = 0;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            ++count;
        e->reserveAttributes(count);
        if (count > 1)
            seen_names.clear();
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            if (count > 1 && !seen_names.insert(std::string_view(a.name())).second)
                return std::unexpected(located(text, n.offset_debug(),
                                               QStringLiteral("повторяющийся атрибут %1").arg(QString::fromUtf8(a.name()))));
            e->addAttribute(interner.get(a.name()), interner.get(a.value()));
        }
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
    {
        pugi::xml_node first = root_node.first_child();
        (*root)->setText(take_text(first, interner));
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
        (*child)->setTail(take_text(after, interner));
        f.next = after;
        parent->append(*child);
        pugi::xml_node first = child_node.first_child();
        (*child)->setText(take_text(first, interner));
        stack.push_back({first, child->get()});
    }
    return root;
}

} // namespace

std::expected<ElementPtr, QString> parse_xml_bytes(const QByteArray& bytes) {
    auto utf8 = xml_to_utf8(bytes);
    if (!utf8)
        return std::unexpected(utf8.error());
    QByteArray text = std::move(*utf8);
    pugi::xml_document doc;
    // In-place parsing overwrites the buffer; keep the text for error positions. Fragment mode keeps
    // text outside the root, so that junk there is refused rather than silently skipped.
    QByteArray work = text;
    const unsigned flags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol |
                           pugi::parse_ws_pcdata | pugi::parse_fragment;
    const pugi::xml_parse_result res =
        doc.load_buffer_inplace(work.data(), size_t(work.size()), flags, pugi::encoding_utf8);
    if (!res)
        return std::unexpected(located(text, qsizetype(res.offset), status_text(res.status)));
    return build(doc, text);
}

std::expected<ElementPtr, QString> parse_xml_file(const QString& path) {
    QFile f(path);
    if (!QFileInfo::exists(path))
        return std::unexpected(QStringLiteral("Файл не найден: %1").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::unexpected(QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, f.errorString()));
    return parse_xml_bytes(bytes);
}

} // namespace kolmo::xml
