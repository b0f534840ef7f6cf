/*
 * Builds the Russian messages around a parameter paste by joining fixed phrases with counts. The
 * functions only format: the numbers arrive in the statistics or as a separate count of affected
 * elements, and the two are not compared.
 */
#include "params/props_paste_texts.h"

#include <QStringList>

namespace kolmo {

namespace {

QString num(qsizetype n) { return QString::number(n); }

} // namespace

QString _props_paste_question(const PropsCopyBuffer& buf, const QString& target_label, const PropsPasteStats& stats) {
    // A buffer without a label gets a general word in the nominative here; the undo description
    // needs the genitive form of it.
    QStringList lines{QStringLiteral("Буфер: ") + buf.label.value_or(QStringLiteral("параметры")),
                      QStringLiteral("Куда: ") + target_label,
                      QStringLiteral("Выбрано элементов: ") + num(stats.targets)};
    if (buf.is_group() && stats.existing_group_elements != 0)
        lines << QStringLiteral("Группа уже существует: в ") + num(stats.existing_group_elements) +
                     QStringLiteral(" элементах");
    // Both lines depend on the same count, so a paste that only adds never mentions replacement.
    if (stats.existing_elements != 0) {
        lines << QStringLiteral("Совпадающие параметры будут заменены: в ") + num(stats.existing_elements) +
                     QStringLiteral(" элементах");
        lines << QStringLiteral("Заменяемых записей: ") + num(stats.replaced_records);
    }
    // Written even when zero. Records that replace a property of the same name are not counted
    // here, so this can be lower than the inserted total in the report.
    lines << QStringLiteral("Новых записей: ") + num(stats.added_records);
    if (buf.is_group())
        lines << QStringLiteral("Другие параметры существующей группы останутся без изменений.");
    if (stats.tag_conflicts != 0)
        lines << QStringLiteral("Пропущено из-за занятых тегов: ") + num(stats.tag_conflicts);
    // The leading line feed adds to the separator from the join and leaves an empty line before
    // the question.
    lines << QStringLiteral("\nПродолжить? Операцию можно отменить через Ctrl+Z.");
    return lines.join(QLatin1Char('\n'));
}

QString _props_paste_description(const PropsCopyBuffer& buf, qsizetype affected) {
    return QStringLiteral("Вставка/замена ") + buf.label.value_or(QStringLiteral("параметров")) + QStringLiteral(" в ") +
           num(affected) + QStringLiteral(" элементов");
}

QString _props_paste_result(qsizetype affected, const PropsPasteStats& stats) {
    return QStringLiteral("Обработано элементов: ") + num(affected) + QStringLiteral("\nВставлено записей: ") +
           num(stats.inserted_records) + QStringLiteral("\nЗаменено существующих записей: ") +
           num(stats.replaced_records) + QStringLiteral("\nПропущено из-за тегов: ") + num(stats.tag_conflicts);
}

} // namespace kolmo
