#pragma once
#include "library/source_meta.h"
#include "library/xml_element.h"

#include <QList>
#include <QString>

namespace kolmo::organize {

// One row of the organize dialog's target tree, in display order; parent is the index of the parent
// row, -1 for a library root row (shown expanded). element and meta are what the row targets.
struct TargetFolderRow {
    qsizetype parent = -1;
    QString text;
    xml::ElementPtr element;
    SourceMetaPtr meta;
};

// A root row "📁 <file> (корень)" per loaded library with a body, then its folders depth first: under
// each parent the folders of its Items containers, then the direct ones, in document order. An
// element (an Item with a model reference) and everything below it get no row; an Item met twice gets
// one row.
QList<TargetFolderRow> target_folder_rows(const QList<SourceMetaPtr>& sources);

} // namespace kolmo::organize
