#include "library/xml_parse.h"

#include "library/xml_transcode.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVarLengthArray>

#include <pugixml.hpp>

#include <cstring>
#include <string_view>
#include <vector>

namespace kolmo::xml {

namespace {

// Tags, attribute names and most values repeat thousands of times in a library; sharing one
// QString per distinct text keeps a large library small in memory. A direct-mapped cache rather
// than a full table: a collision only costs one unshared copy, and lookups stay cache-friendly.
class Interner {
public:
    // Small tables stay in the processor's caches; names need few slots, values some more.
    explicit Interner(size_t slot_bits) : mask_((size_t(1) << slot_bits) - 1), slots_(mask_ + 1) {}

    QString get(const char* s) {
        const size_t len = std::strlen(s);
        if (len == 0)
            return QString();
        if (len > kMaxLength)
            return QString::fromUtf8(s, qsizetype(len));
        const quint64 h = hash(s, len);
        Slot& slot = slots_[size_t(h >> 40) & mask_];
        if (slot.hash == h && slot.key.size() == len && std::memcmp(slot.key.data(), s, len) == 0)
            return slot.value;
        slot.hash = h;
        slot.key = std::string_view(s, len);
        slot.value = QString::fromUtf8(s, qsizetype(len));
        return slot.value;
    }

private:
    // Eight bytes per step; only needs to spread well over the slots.
    static quint64 hash(const char* s, size_t len) {
        quint64 h = 0x9E3779B97F4A7C15ull ^ len;
        size_t i = 0;
        for (; i + 8 <= len; i += 8) {
            quint64 w;
            std::memcpy(&w, s + i, 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        quint64 w = 0;
        std::memcpy(&w, s + i, len - i);
        h = (h ^ w) * 0x94D049BB133111EBull;
        return h ^ (h >> 29);
    }

    static constexpr size_t kMaxLength = 256;
    size_t mask_;
    struct Slot {
        quint64 hash = 0;
        std::string_view key;      // points into the parser's buffer, alive while building
        QString value;
    };
    std::vector<Slot> slots_;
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

    Interner names(9);    // tags and attribute names
    Interner values(13);  // attribute values, text and tails
    // A repeated attribute name makes the document malformed; names are interned, so equal ones
    // mostly share data and compare fast. Many attributes: a set instead of pairs.
    auto duplicate_name = [](const QList<Attribute>& attrs) -> QString {
        if (attrs.size() <= 16) {
            for (qsizetype i = 0; i < attrs.size(); ++i)
                for (qsizetype j = i + 1; j < attrs.size(); ++j)
                    if (attrs[i].first == attrs[j].first)
                        return attrs[i].first;
            return QString();
        }
        QSet<QString> seen;
        for (const auto& a : attrs) {
            if (seen.contains(a.first))
                return a.first;
            seen.insert(a.first);
        }
        return QString();
    };
    QVarLengthArray<std::pair<const char*, const char*>, 16> raw;
    auto make = [&](const pugi::xml_node& n) -> std::expected<ElementPtr, QString> {
        ElementPtr e = Element::create(names.get(n.name()));
        raw.clear();
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            raw.append({a.name(), a.value()});
        if (raw.isEmpty())
            return e;
        e->reserveAttributes(raw.size());
        for (const auto& [name, value] : raw)
            e->addAttribute(names.get(name), values.get(value));
        if (raw.size() > 1) {
            if (const QString dup = duplicate_name(e->attributes()); !dup.isEmpty())
                return std::unexpected(located(text, n.offset_debug(), QStringLiteral("повторяющийся атрибут %1").arg(dup)));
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
        (*child)->setText(take_text(first, values));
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
