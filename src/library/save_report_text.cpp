#include "library/save_report_text.h"

namespace kolmo {

namespace {
constexpr qsizetype SHOWN_LINES = 8;
}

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

QString _unwritten_pending_text(const QStringList& archive_paths) {
    if (archive_paths.isEmpty())
        return {};
    return QStringLiteral("\n\nНе записаны в архив, элементы сохранены без модели (файл не найден или не читается): %1\n\n").arg(archive_paths.size()) +
           _bullet_lines(archive_paths);
}

} // namespace kolmo
