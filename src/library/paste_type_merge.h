#pragma once
#include "library/clipboard_entry.h"
#include "library/source_meta.h"
#include "library/xml_element.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kolmo {

// One catalogue entry a paste appended: where it went and at which child position.
struct AppendedKrvtType {
    xml::ElementPtr container;   // the catalogue's `types`
    xml::ElementPtr element;
    qsizetype index = 0;         // children of `types` (any tag) before the append
};

struct KrvtTypeMerge {
    QHash<QString, QString> old_to_new_index;   // source position text -> target position text
    QList<AppendedKrvtType> appended;
    int krvt_types_added = 0;
};

// Carries the clipboard's types into the target catalogue: a known title (else a known id) maps to
// its entry, a new type is appended. Creates StgContext/types when the target has none (and only when
// there is something to merge); the target meta then names the catalogue used.
KrvtTypeMerge merge_krvt_types(const KrvtTypeDefinitions& all_krvt_types, const xml::ElementPtr& target_body,
                               SourceMeta& target_meta);

// Rewrites the Type of el and of the Items below it (direct ones and those of its first Items)
// through the map; exact text match.
void update_types(const xml::ElementPtr& el, const QHash<QString, QString>& old_to_new_index);

} // namespace kolmo
