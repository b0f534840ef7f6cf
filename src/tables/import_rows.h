#pragma once
#include "app/progress_sink.h"
#include "tables/import_duplicates.h"
#include "tables/import_record.h"
#include "tables/sheet_texts.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kolmo::tables {

// The progress line of the row processing at data row k of n: "Загрузка элементов… P%  (k/N)".
QString import_progress_label(qsizetype k, qsizetype n);

// Turns the table's data rows (the first row is the header row) into records appended to `out`:
// blank and nameless rows skipped, a fresh GUID, the duplicate status against `existing`, the model
// and documents found from `source_dir`. A cancel keeps the records made so far; an error (a
// documents folder that cannot be listed) leaves them in `out` and is thrown. `progress` is shown
// data row k of the n (the rows after the header) at every tenth row and the last, and asked to
// stop before each row.
void process_import_rows(const SheetTexts& rows, const QString& source_dir, ExistingElementIndex& existing,
                         QList<ImportedElementData>& out, ProgressSink* progress = nullptr);

} // namespace kolmo::tables
