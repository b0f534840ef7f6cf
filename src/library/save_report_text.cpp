/*
 * Builds the Russian texts that report how a save went. Lists of paths and causes go through
 * _bullet_lines, which limits their length, while the headings above them give the full counts.
 * _save_result joins the save's own text with the pending files left out and turns the result into
 * a warning if there are any.
 */
#include "library/save_report_text.h"

namespace kolmo {

namespace {
constexpr qsizetype SHOWN_LINES = 8;
}

// Ten lines give eight bullets and "… и ещё 2"; exactly eight give no closing line, and an empty
// list gives an empty string.
QString _bullet_lines(const QStringList& lines) {
    QStringList shown;
    for (qsizetype i = 0; i < lines.size() && i < SHOWN_LINES; ++i)
        shown << QStringLiteral("• ") + lines[i];
    QString text = shown.join(QLatin1Char('\n'));
    if (lines.size() > SHOWN_LINES)
        text += QStringLiteral("\n… и ещё %1").arg(lines.size() - SHOWN_LINES);
    return text;
}

QString _save_summary_text(int saved, const QList<SaveFailure>& failures, const QStringList& not_written) {
    // Each further block is added only when it has entries, so a run without failures or a cancel
    // gives just this line.
    QString text = QStringLiteral("Успешно сохранено: %1").arg(saved);
    if (!failures.isEmpty()) {
        QStringList lines;
        for (const SaveFailure& f : failures)
            lines << f.path + QStringLiteral(": ") + f.message;
        text += QStringLiteral("\nОшибок: %1\n\n").arg(failures.size()) + _bullet_lines(lines);
    }
    if (!not_written.isEmpty())
        text += QStringLiteral("\n\nСохранение отменено, не сохранено: %1\n\n").arg(not_written.size()) +
                _bullet_lines(not_written);
    return text;
}

QString _unwritten_cause_text(const UnwrittenPending& left_out) {
    // Unreadable has no fixed wording and falls through to the recorded reason.
    switch (left_out.loss) {
    case PendingLoss::Gone: return QStringLiteral("файл не найден");
    case PendingLoss::Replaced: return QStringLiteral("файл заменён другим файлом");
    case PendingLoss::Changed: return QStringLiteral("файл изменён после импорта");
    case PendingLoss::NotStagedAgain:
        return QStringLiteral("временная копия не создана заново: ") + left_out.reason;
    case PendingLoss::Unreadable: break;
    }
    return left_out.reason;
}

QString _unwritten_pending_text(const QList<UnwrittenPending>& left_out) {
    // A change whose bytes the editor still has stays queued for the next save; of the others, the
    // archive keeps an old model where it had one.
    const QString headings[] = {QStringLiteral("Не записаны в архив, изменения ждут следующего сохранения: %1"),
                                QStringLiteral("Не записаны в архив, в нём осталась прежняя модель: %1"),
                                QStringLiteral("Не записаны в архив, элементы сохранены без модели: %1")};
    QStringList lines[3];
    // The index must match the order of headings. NotStagedAgain is tested first, so such a file
    // goes under the first heading whatever old_kept says; old_kept divides only the others.
    for (const UnwrittenPending& u : left_out)
        lines[u.loss == PendingLoss::NotStagedAgain ? 0 : u.old_kept ? 1 : 2]
            << u.archive_path + QStringLiteral(": ") + _unwritten_cause_text(u);
    QString text;
    for (int i = 0; i < 3; ++i)
        if (!lines[i].isEmpty())
            text += QStringLiteral("\n\n") + headings[i].arg(lines[i].size()) + QStringLiteral("\n\n") +
                    _bullet_lines(lines[i]);
    return text;
}

SaveResult _save_result(const QString& saved_title, const QString& text, const QList<UnwrittenPending>& left_out) {
    if (left_out.isEmpty())
        return {saved_title, text, false};
    // The caller's title is replaced, but its text is kept in front of the list of files left out.
    return {QStringLiteral("Сохранено не полностью"), text + _unwritten_pending_text(left_out), true};
}

} // namespace kolmo
