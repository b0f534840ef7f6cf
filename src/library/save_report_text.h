#pragma once
#include "library/pending_archive_files.h"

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

// Why the pending file was left out, as its line in the result box tells it: "файл не найден", ….
QString _unwritten_cause_text(const UnwrittenPending& left_out);

// An addition to a save's result box naming the pending files that did not go into their archive,
// each with its cause, under one heading per outcome: still queued for the next save (a staged file
// that could not be made again), dropped with the archive's old model kept, or dropped with the
// element saved without a model; empty when there are none.
QString _unwritten_pending_text(const QList<UnwrittenPending>& left_out);

// A save's result box: a save that left a model out is a warning, "Сохранено не полностью", whatever
// the title of the save's own box.
struct SaveResult {
    QString title;
    QString text;
    bool warning = false;
    bool operator==(const SaveResult&) const = default;
};
SaveResult _save_result(const QString& saved_title, const QString& text, const QList<UnwrittenPending>& left_out);

} // namespace kolmo
