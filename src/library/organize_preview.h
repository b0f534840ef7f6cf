#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace kolmo::organize {

// One row of the layout preview, in display order; parent is the index of its parent row in the
// same list, -1 for a top-level row (which is shown expanded).
struct PreviewRow {
    qsizetype parent = -1;
    QString name;
    QString count;
    bool warning = false;   // the group of elements without a value
};

struct LayoutPreview {
    QList<PreviewRow> rows;
    QString stats;
};

inline const QString NO_LEVELS_TEXT = QStringLiteral("Добавьте хотя бы один уровень для раскладки");
inline const QString NO_PARAM_GROUP_TEXT = QStringLiteral("⚠ Без нужных параметров");
inline const char* const NO_PARAM_GROUP_COLOR = "#e0922a";

// What the organize settings would do with the elements: in simple mode one summary row with up to
// ten elements; otherwise the folders each element's level names give (prefix + value), sibling
// folders in code-point order, with counts over all elements, up to five elements under each
// last-level folder, and the elements lacking a value, up to five, in a last group. value_of gives
// an element's trimmed value of a tag, empty where it has none.
using TagValueOf = std::function<QString(const xml::ElementPtr& elem, const QString& tag)>;
LayoutPreview build_layout_preview(const QList<xml::ElementPtr>& elements,
                                   const QList<std::pair<QString, QString>>& levels, bool simple_mode,
                                   const TagValueOf& value_of);

} // namespace kolmo::organize
