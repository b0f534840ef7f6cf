#pragma once
#include "tables/export_progress.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kolmo::tables {

inline const QString GROUP_REPORT_SHEET_NAME = QStringLiteral("GroupReport");

struct GroupReportExportResult {
    qsizetype rows = 0;        // report rows written, the header row not counted
    qsizetype cut_cells = 0;   // cells cut to the longest text a cell holds
};

// Writes the grouped report workbook: one protected sheet "GroupReport", the headers in row 1
// (frozen), then every row, each cell a locked text cell guarded against being read as a date,
// number or formula. Throws Cancelled (with EXPORT_CANCELLED_TEXT) or kolmo::Error; an existing
// file at path is replaced only by a complete workbook.
GroupReportExportResult write_group_report(const QString& path, const QStringList& headers,
                                           const QList<QStringList>& rows, ExportProgress& progress);

// The text of the "Готово" box: "Экспортировано строк: n", and the count of cut cells when any.
QString group_report_done_text(const GroupReportExportResult& result);

} // namespace kolmo::tables
