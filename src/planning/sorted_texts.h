#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Sorted lists of distinct texts (code point order), joined without sorting them again: the
// entries filters list the distinct values of several overview rows, each row's worked out once.
namespace kolmo {

// The distinct non-empty texts, sorted.
QStringList sorted_distinct(QStringList texts);
// The union of sorted distinct lists, sorted and distinct.
QStringList merge_sorted_distinct(const QList<const QStringList*>& lists);

} // namespace kolmo
