/*
 * Compares and replaces GUIDs for a paste by walking whole element subtrees;
 * census_guid_duplicates collects the target's GUIDs once and tests each entry's set against them.
 */
#include "library/paste_guids.h"

#include "app/text.h"
#include "library/xml_structure.h"

namespace kolmo {

// The iteration may yield el itself, hence the identity test. An element with no referring Items
// below it still counts as 1.
qsizetype _count_items_in_xml(const xml::ElementPtr& el) {
    qsizetype count = 0;
    for (const xml::ElementPtr& item : el->iter(u"Item")) {
        if (item == el)
            continue;
        if (!strip(item->get(u"Content")).isEmpty() || !strip(item->get(u"ModelFileName")).isEmpty())
            ++count;
    }
    return std::max<qsizetype>(count, 1);
}

QSet<QString> collect_guids(const xml::ElementPtr& el) {
    QSet<QString> out;
    for (const xml::ElementPtr& e : el->iter())
        if (const QString guid = e->get(u"Guid"); !guid.isEmpty())
            out.insert(lower(guid));
    return out;
}

// One shared GUID anywhere in an entry's subtree puts the whole entry among the duplicates.
GuidCensus census_guid_duplicates(const xml::ElementPtr& target_body, const QList<ClipboardEntry>& entries) {
    GuidCensus census;
    const QSet<QString> existing = collect_guids(target_body);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!entries[i].xml_element)
            continue;
        (collect_guids(entries[i].xml_element).intersects(existing) ? census.duplicate_entries : census.new_entries)
            .append(i);
    }
    return census;
}

// Elements without a Guid are not given one, and Guids on other tags stay as they are.
void regenerate_guids(const xml::ElementPtr& el) {
    for (const xml::ElementPtr& e : el->iter())
        if ((e->tag() == u"Item" || e->tag() == u"Body") && !e->get(u"Guid").isEmpty())
            e->set(QStringLiteral("Guid"), _new_guid());
}

// The copy is inserted separately because its own tag need not be Item; the set absorbs a repeated
// id.
void _register_new_recursive(const xml::ElementPtr& copy, QSet<quint64>& new_elem_ids) {
    new_elem_ids.insert(copy->id());
    for (const xml::ElementPtr& item : copy->iter(u"Item"))
        new_elem_ids.insert(item->id());
}

} // namespace kolmo
