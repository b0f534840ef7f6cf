#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Sorted lists of distinct texts (code point order), joined without sorting them again: the
// entries filters list the distinct values of several overview rows, each row's worked out once.
namespace kolmo {

// The distinct non-empty texts, sorted.
QStringList sorted_distinct(QStringList texts);
// The union of sorted distinct lists that join and leave, each text with the number of lists
// holding it: lists that join or leave are merged into it in one walk, their own texts never
// sorted again.
class SortedTextUnion {
public:
    // Each list sorted and distinct, as sorted_distinct gives it; a list that leaves has joined.
    void add(const QList<const QStringList*>& lists);
    void remove(const QList<const QStringList*>& lists);
    void clear();
    const QStringList& texts() const { return texts_; }

private:
    QStringList texts_;
    QList<int> holding_;   // by position in texts_
};

} // namespace kolmo
