#pragma once
#include "app/filter_condition.h"
#include "app/progress_sink.h"
#include "library/xml_element.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The texts and plain computations of the bulk-edit dialog that need no widgets.
namespace kolmo {

// The dialog's first size: the available screen area less 80 on each axis, within 760..1500 wide
// and 560..850 high; without a screen, as for 1600 x 900.
QSize bulk_edit_dialog_size(const std::optional<QRect>& available);

QString bulk_edit_title(qsizetype element_count);          // "Массовое редактирование (N элементов)"
QString bulk_edit_header_text(qsizetype element_count);    // "Параметры в N отфильтрованных элементах:"

// "Фильтры не применены", or "Логика: И"/"ИЛИ" and one numbered line per condition.
QString active_filter_summary(const std::optional<QList<FilterCondition>>& conditions, bool use_and_logic);

// The groups of the elements' properties (text before the first "|", else NO_GROUP_TITLE) with
// NO_GROUP_TITLE always among them, distinct, in code-point order.
QStringList bulk_group_names(const QList<xml::ElementPtr>& elements);

// Parameter full name -> the distinct non-empty tag texts (as written) of its properties among the
// elements, gathered in one walk. `progress` is shown every 50th element, counted from 1, with
// "Анализ тегов первого параметра... (i/N)", and asked before each element whether to stop the
// walk (the result is then none).
std::optional<QHash<QString, QSet<QString>>> parameter_tag_sets(const QList<xml::ElementPtr>& elements,
                                                                ProgressSink* progress = nullptr);

// "Выбрано атрибутов: N\nСовпавшие теги: a, b" with the reference's tags in code-point order.
QString same_tags_result_text(int selected_count, const QSet<QString>& first_tags);

// One row found by the inconsistent-tag check: the texts of its group and parameter cells and its
// non-empty tag texts.
struct InconsistentTagRow {
    QString group_text;
    QString param_text;
    QStringList tags;
};
QString inconsistent_tags_text(const QList<InconsistentTagRow>& rows);

inline const QString NO_INCONSISTENT_TAGS_TEXT =
    QStringLiteral("Не найдено атрибутов, у которых встречается два или более непустых тега.");

} // namespace kolmo
