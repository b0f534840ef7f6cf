#pragma once
#include "library/clipboard_entry.h"
#include "library/xml_element.h"

#include <QList>
#include <QSet>
#include <QString>

namespace kolmo {

// GUID handling of an element paste. GUIDs compare in lower case, untrimmed; empty ones count for
// nothing.

// The number of elements pasting el brings: the Items below it (not el itself) whose Content or
// ModelFileName attribute is not blank; at least 1.
qsizetype _count_items_in_xml(const xml::ElementPtr& el);

// The lower-cased GUIDs of el and of every element below it, whatever their tag.
QSet<QString> collect_guids(const xml::ElementPtr& el);

// The entries (positions in `entries`) that would bring a GUID the target library already holds, as a
// whole, and the others; entries without an element are in neither list.
struct GuidCensus {
    QList<qsizetype> duplicate_entries;
    QList<qsizetype> new_entries;
};
GuidCensus census_guid_duplicates(const xml::ElementPtr& target_body, const QList<ClipboardEntry>& entries);

// Gives every Item and Body in el's subtree that has a non-empty Guid a new one (lower-case v4, no braces).
void regenerate_guids(const xml::ElementPtr& el);

// Marks the pasted copy and every Item below it as new.
void _register_new_recursive(const xml::ElementPtr& copy, QSet<quint64>& new_elem_ids);

} // namespace kolmo
