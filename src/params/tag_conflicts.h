#pragma once
#include "library/xml_element.h"

#include <QList>
#include <QString>

// Properties of one element that share a tag key, flagged for the user; advisory only.
namespace kolmo {

inline const QString TAG_CONFLICT_COLOR = QStringLiteral("#ab8a72");    // same tag key
inline const QString FULL_CONFLICT_COLOR = QStringLiteral("#ef5350");   // same tag key and value

struct TagConflictMark {
    int level = 0;   // 0 none, 1 shared tag key, 2 shared tag key and semantic value
    QString note;    // the tooltip that replaces the row's description
    bool operator==(const TagConflictMark&) const = default;
};

// One mark per property, in the order given. Properties without a tag key are never marked.
QList<TagConflictMark> _tag_conflict_marks(const QList<xml::ElementPtr>& props);

} // namespace kolmo
