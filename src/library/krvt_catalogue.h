#pragma once
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "library/xml_parent_map.h"

#include <QList>
#include <QString>

#include <optional>

namespace kolmo {

// An element's `Type` is the 0-based position of an entry among the `Item` children of its library's
// `StgContext/types`, written in decimal digits. Untitled entries are never offered but still count.

struct KrvtType {            // one offered entry of a library's catalogue
    int position = 0;
    QString title;
    QString id;
    bool operator==(const KrvtType&) const = default;
};

struct KrvtMergedType {      // one title over all loaded libraries
    QString type_num;        // the entry's `type` attribute when present (even empty), else its position
    QString title;
    QString id;
    bool operator==(const KrvtMergedType&) const = default;
};

struct KrvtTypeInfo {        // the entry an element's `Type` names
    QString id;
    QString title;
    QString type_num;
    bool operator==(const KrvtTypeInfo&) const = default;
};

// Titled entries of the element's library, in document order (Body's StgContext first, then the
// source meta's copy).
QList<KrvtType> _collect_krvt_types_for_elem(const xml::ElementPtr& elem, const XmlParentMap& parents,
                                             const QList<SourceMetaPtr>& sources);

// One record per distinct title over all libraries (source meta's copy first, then the Body's),
// sorted by title in code-point order; the earliest library and entry win.
QList<KrvtMergedType> _collect_all_krvt_types(const QList<SourceMetaPtr>& sources);

// Position of the first entry whose title equals title exactly.
std::optional<int> _find_krvt_type_index_by_title(const xml::ElementPtr& elem, const QString& title,
                                                  const XmlParentMap& parents, const QList<SourceMetaPtr>& sources);

// The entry the element's `Type` names: first by an entry's `type` attribute, else by position.
std::optional<KrvtTypeInfo> _get_krvt_type_info(const xml::ElementPtr& elem, const XmlParentMap& parents,
                                                const QList<SourceMetaPtr>& sources);

// The one write of an element's type, whichever view chose it: the catalogue position, or no type
// (removes `Type`). Returns whether the element changed.
bool write_krvt_type(const xml::ElementPtr& elem, std::optional<int> position);

} // namespace kolmo
