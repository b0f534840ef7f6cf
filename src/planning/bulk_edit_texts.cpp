#include "planning/bulk_edit_texts.h"

#include "app/constants.h"
#include "app/parallel_ranges.h"
#include "library/codepoint_order.h"
#include "library/property_walk.h"
#include "params/filter_operators.h"

#include <algorithm>
#include <mutex>

namespace kolmo {

namespace {

void sort_codepoint(QStringList& texts) {
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
}

} // namespace

QSize bulk_edit_dialog_size(const std::optional<QRect>& available) {
    const QRect r = available.value_or(QRect(0, 0, 1600, 900));
    return {std::min(std::max(r.width() - 80, 760), 1500), std::min(std::max(r.height() - 80, 560), 850)};
}

QString bulk_edit_title(qsizetype element_count) {
    return QStringLiteral("Массовое редактирование (%1 элементов)").arg(element_count);
}

QString bulk_edit_header_text(qsizetype element_count) {
    return QStringLiteral("Параметры в %1 отфильтрованных элементах:").arg(element_count);
}

QString active_filter_summary(const std::optional<QList<FilterCondition>>& conditions, bool use_and_logic) {
    if (!conditions || conditions->isEmpty())
        return QStringLiteral("Фильтры не применены");
    QStringList lines{QStringLiteral("Логика: ") + (use_and_logic ? QStringLiteral("И") : QStringLiteral("ИЛИ"))};
    int number = 0;
    for (const FilterCondition& c : *conditions) {
        QString param = c.param;
        if (!c.tag.isEmpty())
            param += QStringLiteral(" (тег: ") + c.tag + QLatin1Char(')');
        const QString label = operator_label_for_code(c.op);
        QString line = QString::number(++number) + QStringLiteral(". ") + param + QLatin1Char(' ') +
                       (label.isEmpty() ? c.op : label);
        if (!is_value_free_operator_code(c.op))
            line += QStringLiteral(" '") + c.value + QLatin1Char('\'');
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList bulk_group_names(const QList<xml::ElementPtr>& elements) {
    QSet<QString> seen{NO_GROUP_TITLE};
    std::mutex lock;
    // By ranges of elements on a few threads: the walk only reads the tree.
    for_each_range(size_t(elements.size()), kLeastElementsPerThread, [&](size_t begin, size_t end) {
        QSet<QString> groups;
        QSet<QString> names;   // Names repeat from element to element: each is split once
        for (size_t i = begin; i < end; ++i)
            for_each_property(elements[qsizetype(i)], [&](const xml::ElementPtr& prop) {
                const QString name = prop->get(u"Name");
                if (names.contains(name))
                    return;
                names.insert(name);
                const qsizetype bar = name.indexOf(QLatin1Char('|'));
                groups.insert(bar < 0 ? NO_GROUP_TITLE : name.left(bar));
            });
        const std::lock_guard<std::mutex> held(lock);
        seen.unite(groups);
    });
    QStringList out(seen.begin(), seen.end());
    sort_codepoint(out);
    return out;
}

std::optional<QHash<QString, QSet<QString>>> parameter_tag_sets(const QList<xml::ElementPtr>& elements,
                                                                ProgressSink* progress) {
    QHash<QString, QSet<QString>> out;
    const qsizetype total = elements.size();
    for (qsizetype i = 0; i < total; ++i) {
        if (progress) {
            if (i % 50 == 0)
                progress->step(i + 1, total,
                               QStringLiteral("Анализ тегов первого параметра... (%1/%2)").arg(i + 1).arg(total));
            if (progress->cancelled())
                return std::nullopt;
        }
        for_each_property(elements[i], [&](const xml::ElementPtr& prop) {
            const QString tag = prop->get(u"Tag");
            if (!tag.isEmpty())
                out[prop->get(u"Name")].insert(tag);
        });
    }
    return out;
}

QString same_tags_result_text(int selected_count, const QSet<QString>& first_tags) {
    QStringList tags(first_tags.begin(), first_tags.end());
    sort_codepoint(tags);
    return QStringLiteral("Выбрано атрибутов: %1\nСовпавшие теги: ").arg(selected_count) + tags.join(QStringLiteral(", "));
}

QString inconsistent_tags_text(const QList<InconsistentTagRow>& rows) {
    QString text = QStringLiteral("Найдено атрибутов с несколькими тегами: %1").arg(rows.size()) +
                   QStringLiteral("\n\nПроверяется один и тот же атрибут внутри своей группы; поиск не объединяет "
                                  "одноимённые атрибуты из разных групп.\n\n");
    QStringList lines;
    for (qsizetype i = 0; i < rows.size() && i < 10; ++i) {
        QStringList tags = rows[i].tags;
        sort_codepoint(tags);
        lines.append(QStringLiteral("• ") + rows[i].group_text + QStringLiteral(" → ") + rows[i].param_text +
                     QStringLiteral(": ") + tags.join(QStringLiteral(", ")));
    }
    text += lines.join(QLatin1Char('\n'));
    if (rows.size() > 10)
        text += QStringLiteral("\n... и еще %1 параметров").arg(rows.size() - 10);
    return text;
}

} // namespace kolmo
