/*
 * Reads the type catalogue of a library, translates between an entry's title and its position, and
 * writes the chosen position into an element. Lookups for one element climb to its Body and share
 * one helper that picks the catalogue, so the list offered, the title search and the type lookup
 * count the same entries. The merged list instead visits each source in turn and keeps one record
 * per title. A position taken from one library's catalogue has no meaning in another's.
 */
#include "library/krvt_catalogue.h"

#include "app/text.h"
#include "library/codepoint_order.h"
#include "library/xml_structure.h"

#include <QSet>

#include <algorithm>

namespace kolmo {

namespace {

const QString STG_CONTEXT = QStringLiteral("StgContext");

// The catalogue of the element's library: the Body's StgContext, else the first matching source
// meta's copy. Once a StgContext is chosen, a missing `types` in it means no catalogue.
xml::ElementPtr types_for_elem(const xml::ElementPtr& elem, const XmlParentMap& parents,
                               const QList<SourceMetaPtr>& sources) {
    if (!elem)
        return nullptr;
    const xml::ElementPtr body = _root_body_for_xml(elem, parents);
    if (!body)
        return nullptr;
    xml::ElementPtr ctx = body->find(STG_CONTEXT);
    if (!ctx) {
        // The match is by object identity of the Body, not by path or caption. The first source
        // with this Body ends the search even if it holds no StgContext.
        for (const auto& meta : sources)
            if (meta && meta->body == body) {
                ctx = meta->stg_context;
                break;
            }
    }
    return ctx ? ctx->find(u"types") : nullptr;
}

} // namespace

QList<KrvtType> _collect_krvt_types_for_elem(const xml::ElementPtr& elem, const XmlParentMap& parents,
                                             const QList<SourceMetaPtr>& sources) {
    QList<KrvtType> out;
    const xml::ElementPtr types = types_for_elem(elem, parents, sources);
    if (!types)
        return out;
    // Positions count Item children alone, and an untitled one still takes its number: titles "A",
    // "", "B" give A at 0 and B at 2.
    int position = 0;
    for (const auto& entry : types->children()) {
        if (entry->tag() != u"Item")
            continue;
        const QString title = entry->get(u"title");
        if (!title.isEmpty())
            out.append({position, title, entry->get(u"id")});
        ++position;
    }
    return out;
}

QList<KrvtMergedType> _collect_all_krvt_types(const QList<SourceMetaPtr>& sources) {
    QSet<QString> seen;
    QList<KrvtMergedType> out;
    for (const auto& meta : sources) {
        if (!meta)
            continue;
        xml::ElementPtr ctx = meta->stg_context;
        if (!ctx && meta->body)
            ctx = meta->body->find(STG_CONTEXT);
        if (!ctx)
            continue;
        const xml::ElementPtr types = ctx->find(u"types");
        if (!types)
            continue;
        int position = 0;
        for (const auto& entry : types->children()) {
            if (entry->tag() != u"Item")
                continue;
            // The fallback number is read before position moves on, so an entry without the
            // attribute gets its own 0-based place. An attribute that is present but empty is kept
            // as it is.
            const QString type_num = entry->attr(u"type").value_or(QString::number(position));
            const QString title = entry->get(u"title");
            ++position;
            // Position has already advanced, so skipping an untitled or repeated title does not
            // shift the numbers of later entries.
            if (title.isEmpty() || seen.contains(title))
                continue;
            seen.insert(title);
            out.append({type_num, title, entry->get(u"id")});
        }
    }
    // Titles are distinct by now, so an unstable sort still gives one fixed order.
    std::sort(out.begin(), out.end(),
              [](const KrvtMergedType& a, const KrvtMergedType& b) { return codepoint_less(a.title, b.title); });
    return out;
}

std::optional<int> _find_krvt_type_index_by_title(const xml::ElementPtr& elem, const QString& title,
                                                  const XmlParentMap& parents, const QList<SourceMetaPtr>& sources) {
    if (!elem || title.isEmpty())
        return std::nullopt;
    const xml::ElementPtr types = types_for_elem(elem, parents, sources);
    if (!types)
        return std::nullopt;
    int position = 0;
    for (const auto& entry : types->children()) {
        if (entry->tag() != u"Item")
            continue;
        // Untitled entries cannot match, as an empty title was turned away above, yet they are
        // counted.
        if (entry->get(u"title") == title)
            return position;
        ++position;
    }
    return std::nullopt;
}

std::optional<KrvtTypeInfo> _get_krvt_type_info(const xml::ElementPtr& elem, const XmlParentMap& parents,
                                                const QList<SourceMetaPtr>& sources) {
    if (!elem)
        return std::nullopt;
    const QString type = elem->get(u"Type");
    if (type.isEmpty())
        return std::nullopt;
    const xml::ElementPtr types = types_for_elem(elem, parents, sources);
    if (!types)
        return std::nullopt;
    const QList<xml::ElementPtr> entries = types->findAll(u"Item");
    // The attribute pass covers the whole catalogue before any position is tried. With entries
    // typed "1" and "0", Type "0" names the second entry, although position 0 is the first.
    for (const auto& entry : entries)
        if (entry->get(u"type") == type)
            return KrvtTypeInfo{entry->get(u"id"), entry->get(u"title"), entry->get(u"type")};
    // Surrounding blanks, a sign and leading zeros still read as a number here.
    const std::optional<qlonglong> n = parse_int(type);
    // The bound check also covers an empty catalogue. The element's own text is handed back as
    // type_num, so Type "02" finds entry 2 but is still reported as "02".
    if (n && *n >= 0 && *n < entries.size())
        return KrvtTypeInfo{entries[*n]->get(u"id"), entries[*n]->get(u"title"), type};
    return std::nullopt;
}

bool write_krvt_type(const xml::ElementPtr& elem, std::optional<int> position) {
    if (!elem)
        return false;
    if (!position)
        return elem->removeAttribute(u"Type");
    const QString text = QString::number(*position);
    // The texts are compared, not the numbers: "02" is rewritten as "2" and counts as a change,
    // while an equal text leaves the element untouched and reports false.
    if (elem->attr(u"Type") == text)
        return false;
    elem->set(QStringLiteral("Type"), text);
    return true;
}

} // namespace kolmo
