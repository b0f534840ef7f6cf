#include "library/library_xml_bytes.h"

#include "app/error.h"
#include "app/text.h"
#include "library/console.h"
#include "library/xml_bytes.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace kolmo {

namespace {

// Documents are written with CR LF line ends as they go; nothing is converted afterwards.
const QByteArray XML_DECLARATION = QByteArrayLiteral("<?xml version='1.0' encoding='utf-8'?>\r\n");

bool is_whitespace_only(const QString& s) {
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!is_space(c))
            return false;
    return true;
}

bool is_blank(const QString& s) { return s.isEmpty() || is_whitespace_only(s); }

bool has_direct_stg_context(const xml::Element& body) { return body.find(u"StgContext") != nullptr; }

// Calls visit on every element below root in document order (root too when asked): every save
// walks the whole library, so no list of all its elements is made and no count is touched.
template <typename Visit>
void visit_subtree(xml::Element& root, bool with_root, Visit&& visit) {
    std::vector<xml::Element*> stack;
    auto push_children = [&stack](const xml::Element& e) {
        for (qsizetype i = e.childCount() - 1; i >= 0; --i)
            stack.push_back(e.children()[i].get());
    };
    if (with_root)
        stack.push_back(&root);
    else
        push_children(root);
    while (!stack.empty()) {
        xml::Element* e = stack.back();
        stack.pop_back();
        visit(*e);
        push_children(*e);
    }
}

// One shared text per depth: the layout gives thousands of elements the same few indents.
class Indents {
public:
    const xml::SharedText& at(int depth) {
        while (texts_.size() <= size_t(depth))
            texts_.emplace_back(QStringLiteral("\n") + QString(2 * qsizetype(texts_.size()), QLatin1Char(' ')));
        return texts_[size_t(depth)];
    }

private:
    std::vector<xml::SharedText> texts_;
};

// The two-space layout of the standard element-tree indenter, over the children of a virtual
// root at depth 0 (the root's own text is written by the caller).
void indent_children(const QList<xml::ElementPtr>& top) {
    struct Frame {
        xml::Element* e;
        int depth;
        qsizetype next;
    };
    // Children of the root at depth 0: indent by 2, last one's tail dedented to "\n".
    std::vector<Frame> stack;
    Indents indents;
    auto indent_text = [&indents](int depth) -> const xml::SharedText& { return indents.at(depth); };
    auto finish_child = [&](xml::Element& child, int depth) {
        if (is_blank(child.tail()))
            child.setTail(indent_text(depth + 1));
    };
    auto dedent_last = [&](xml::Element& last, int depth) {
        if (is_whitespace_only(last.tail()))
            last.setTail(indent_text(depth));
    };
    for (const auto& c : top) {
        if (c->childCount() > 0) {
            if (is_blank(c->text()))
                c->setText(indent_text(2));
            stack.push_back({c.get(), 1, 0});
            while (!stack.empty()) {
                Frame& f = stack.back();
                if (f.next > 0)
                    finish_child(*f.e->children()[f.next - 1], f.depth);
                if (f.next < f.e->childCount()) {
                    xml::Element* ch = f.e->children()[f.next++].get();
                    if (ch->childCount() > 0) {
                        if (is_blank(ch->text()))
                            ch->setText(indent_text(f.depth + 2));
                        stack.push_back({ch, f.depth + 1, 0});
                    }
                    continue;
                }
                dedent_last(*f.e->children().back(), f.depth);
                stack.pop_back();
            }
        }
        finish_child(*c, 0);
    }
    if (!top.isEmpty())
        dedent_last(*top.back(), 0);
}

// The declaration; the elements are written after it with CR LF into the same buffer, which grows
// by half at a time (a large one is moved by the system, not copied) and is cut to size at the end.
QByteArray document_start() {
    QByteArray out;
    out.reserve(XML_DECLARATION.size() + 4096);
    out.append(XML_DECLARATION);
    return out;
}

// Document order over several roots, as if they were the children of one root.
QList<DuplicateGuid> duplicate_guids_in(const QList<xml::ElementPtr>& roots) {
    QList<DuplicateGuid> out;
    QHash<QString, xml::Element*> first;
    for (const auto& root : roots)
        visit_subtree(*root, true, [&](xml::Element& e) {
            if (e.tag() != u"Item")
                return;
            const QString guid = e.get(u"Guid");
            if (guid.isEmpty())
                return;
            auto it = first.constFind(guid);
            if (it == first.constEnd())
                first.insert(guid, &e);
            else
                out.append({guid, e.get(u"Caption"), it.value()->get(u"Caption")});
        });
    return out;
}

void require_body(const xml::ElementPtr& body) {
    if (!body)
        throw Error(QStringLiteral("Не найден body"));
}

void print_duplicate_warning(const QList<DuplicateGuid>& dups) {
    console_line(QStringLiteral("[WARNING] Найдено %1 дубликатов GUID:").arg(dups.size()));
    for (qsizetype i = 0; i < dups.size() && i < 10; ++i)
        console_line(QStringLiteral("  GUID=") + dups[i].guid + QStringLiteral(": '") + dups[i].caption +
                     QStringLiteral("' и '") + dups[i].first_caption + QStringLiteral("'"));
}

// An <Items> without aType gets aType="0" as its last attribute.
const MissingAttribute& items_atype() {
    static const MissingAttribute rule{QStringLiteral("Items"), QStringLiteral("aType"), QStringLiteral("0")};
    return rule;
}

void give_items_atype(xml::Element& e) {
    const MissingAttribute& rule = items_atype();
    if (e.tag() == rule.tag && !e.hasAttribute(rule.name))
        e.set(rule.name, rule.value);
}

} // namespace

void _repair_items_atype(const xml::ElementPtr& root_elem) {
    if (!root_elem)
        return;
    visit_subtree(*root_elem, false, give_items_atype);
}

QList<DuplicateGuid> _check_duplicate_guids(const xml::ElementPtr& root_elem) {
    if (!root_elem)
        return {};
    return duplicate_guids_in({root_elem});
}

void _strip_xml_whitespace(const xml::ElementPtr& elem) {
    if (!elem)
        return;
    visit_subtree(*elem, true, [](xml::Element& e) {
        if (is_whitespace_only(e.text()))
            e.setText(QString());
        if (is_whitespace_only(e.tail()))
            e.setTail(QString());
    });
}

QByteArray _build_xml_bytes(const QList<xml::ElementPtr>& bodies, const xml::ElementPtr& stg_context,
                            QList<BodyBytes>* body_bytes, qsizetype expected_size) {
    // The live elements stay in their documents; <Stg> is only written around them.
    QList<xml::ElementPtr> top;
    bool has_embedded_context = false;
    for (const auto& body : bodies) {
        require_body(body);
        _repair_items_atype(body);
        top.append(body);
        has_embedded_context = has_embedded_context || has_direct_stg_context(*body);
    }
    if (stg_context && !has_embedded_context)
        top.append(stg_context);

    const QList<DuplicateGuid> dups = duplicate_guids_in(top);
    if (!dups.isEmpty())
        print_duplicate_warning(dups);

    for (const auto& t : top)
        _strip_xml_whitespace(t);
    indent_children(top);

    QByteArray out = document_start();
    if (top.isEmpty()) {
        out.append("<Stg />");
        return out;
    }
    // Room for what the libraries held last: a large body's parts then go straight into it, not
    // into blocks of their own copied in after (two copies of the document at once).
    out.reserve(std::max(out.capacity(), expected_size + expected_size / 64 + 4096));
    out.append("<Stg>\r\n  ");
    for (qsizetype i = 0; i < top.size(); ++i) {
        const qsizetype begin = out.size();
        append_element_bytes(out, *top[i], true, LineEnds::CrLf, nullptr);
        if (body_bytes && i < bodies.size())
            body_bytes->append({begin, out.size() - begin});
    }
    out.append("</Stg>");
    out.squeeze();
    return out;
}

void _append_xml_bytes_for(QByteArray& out, const xml::ElementPtr& body, const xml::ElementPtr& stg_context,
                           BodyBytes* body_bytes) {
    require_body(body);
    const bool with_context = stg_context && !has_direct_stg_context(*body);
    out.append(XML_DECLARATION);
    out.append("<Stg>");
    const qsizetype body_begin = out.size();
    // aType is repaired as the body is written: one pass over a large library, not two.
    append_element_bytes(out, *body, true, LineEnds::CrLf, &items_atype());
    if (body_bytes)
        *body_bytes = {body_begin, out.size() - body_begin};
    if (with_context)
        append_element_bytes(out, *stg_context, true, LineEnds::CrLf, nullptr);
    out.append("</Stg>");
}

QByteArray _build_xml_bytes_for(const xml::ElementPtr& body, const xml::ElementPtr& stg_context,
                                qsizetype expected_size, BodyBytes* body_bytes) {
    QByteArray out;
    // Room for what the library held last: a large body's parts then go straight into it.
    out.reserve(std::max(XML_DECLARATION.size() + 4096, expected_size + expected_size / 64 + 4096));
    _append_xml_bytes_for(out, body, stg_context, body_bytes);
    out.squeeze();
    return out;
}

} // namespace kolmo
