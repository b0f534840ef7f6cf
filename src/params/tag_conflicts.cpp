/*
 * Groups the properties of an element by tag key, and by tag key plus semantic value, then marks
 * each row of a group that has two or more members. One pass fills both groupings; two later
 * passes write the marks, and their order decides which note a row keeps.
 */
#include "params/tag_conflicts.h"

#include "app/text.h"
#include "params/tag_grammar.h"
#include "params/value_conversion.h"

#include <QHash>
#include <QPair>

namespace kolmo {

QList<TagConflictMark> _tag_conflict_marks(const QList<xml::ElementPtr>& props) {
    QList<TagConflictMark> marks(props.size());
    QHash<QString, QList<qsizetype>> by_key;
    QHash<QPair<QString, QString>, QList<qsizetype>> by_key_val;
    for (qsizetype i = 0; i < props.size(); ++i) {
        const QString tag = strip(props[i]->get(u"Tag"));
        const QString key = _property_tag_key(tag);
        // Without this, untagged properties would all share the empty key and be reported as
        // conflicting.
        if (key.isEmpty())
            continue;
        const QString value = strip(props[i]->get(u"Value"));
        by_key[key].append(i);
        by_key_val[{key, _semantic_property_value_key(tag, value, props[i])}].append(i);
    }
    for (auto it = by_key.cbegin(); it != by_key.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        const QString note = QStringLiteral("Конфликт: Tag='") + it.key() +
                             QStringLiteral("' назначен нескольким параметрам (вхождений: ") +
                             QString::number(it.value().size()) + QLatin1Char(')');
        // Three rows with one key, two of them with the same value, all get level 1 and a count of
        // 3 here; the next loop then moves the two to level 2 with a count of 2.
        for (qsizetype row : it.value())
            marks[row] = {qMax(marks[row].level, 1), note};
    }
    // Last, so a full conflict shows only its own note.
    for (auto it = by_key_val.cbegin(); it != by_key_val.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        const QString note = QStringLiteral("Полный конфликт Tag+Value: Tag='") + it.key().first +
                             QStringLiteral("', Value='") + it.key().second + QStringLiteral("' (вхождений: ") +
                             QString::number(it.value().size()) + QLatin1Char(')');
        for (qsizetype row : it.value())
            marks[row] = {2, note};
    }
    return marks;
}

} // namespace kolmo
