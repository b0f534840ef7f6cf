#pragma once
#include "app/progress_sink.h"
#include "library/xml_element.h"
#include "tables/import_file_plan.h"
#include "tables/import_file_transfer.h"
#include "tables/import_record.h"

#include <QList>
#include <QString>

namespace kolmo::tables {

// "Добавление элементов… P%  (i/T)" before record i (from 1) of T.
QString import_insert_label(qsizetype i, qsizetype total);

// Builds one element per record and appends it under its folder chain below `body` (existing
// folders matched regardless of case, missing ones created once). Stops at a cancel. `inserted`
// counts the records inserted, from the first on, also when a step throws. `progress` is shown each
// record before it is made and then asked to stop.
void insert_imported_elements(const QList<const ImportedElementData*>& records, const xml::ElementPtr& body,
                              qsizetype& inserted, ProgressSink* progress = nullptr);

// The plan's entries of the records inserted (the first `inserted` of them).
QList<FileToCopy> files_of_inserted(const QList<FileToCopy>& files, qsizetype inserted);

// "Добавлено элементов: N", and for a .libx with queued files the count and the reminder to save;
// then each file not copied with its reason.
QString import_report_text(qsizetype added, bool is_libx, qsizetype pending_files,
                           const QList<FileNotCopied>& not_copied = {});

} // namespace kolmo::tables
