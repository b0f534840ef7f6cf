#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace kolmo {

// "• a\n• b…" for the first eight lines, then "\n… и ещё N" when there are more.
QString _bullet_lines(const QStringList& lines);

// One library that a run of saves did not write, with the reason.
struct SaveFailure {
    QString path;
    QString message;
    bool operator==(const SaveFailure&) const = default;
};

// The text of "Сохранение завершено": the saved count, the failures, and the libraries a cancel
// left unwritten.
QString _save_summary_text(int saved, const QList<SaveFailure>& failures, const QStringList& not_written);

// An addition to a save's result box naming the pending files that did not go into their archive
// (and were dropped from the queue); empty when there are none.
QString _unwritten_pending_text(const QStringList& archive_paths);

} // namespace kolmo
