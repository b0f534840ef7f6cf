#pragma once
#include "tables/import_duplicates.h"
#include "tables/import_record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kolmo::tables {

// The progress line of the row processing at data row k of n: "Загрузка элементов… P%  (k/N)".
QString import_progress_label(qsizetype k, qsizetype n);

// Where the row processing reports and asks whether to go on.
struct ImportRowsProgress {
    std::function<void(qsizetype n)> start;                              // before the first row
    std::function<void(qsizetype k, qsizetype n, const QString& label)> step;   // every tenth row and the last
    std::function<bool()> cancelled;                                     // polled before each row
};

// Turns the table's data rows (the first row is the header row) into records appended to `out`:
// blank and nameless rows skipped, a fresh GUID, the duplicate status against `existing`, the model
// and documents found from `source_dir`. A cancel keeps the records made so far; an error (a
// documents folder that cannot be listed) leaves them in `out` and is thrown.
void process_import_rows(const QList<QStringList>& rows, const QString& source_dir, ExistingElementIndex& existing,
                         QList<ImportedElementData>& out, const ImportRowsProgress& progress = {});

} // namespace kolmo::tables
