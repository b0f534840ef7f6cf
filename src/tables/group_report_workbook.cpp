/*
 * Feeds a header and rows to one sheet writer while telling the caller how far it is; a cancel
 * leaves by exception, so the save is reached only after the last row.
 */
#include "tables/group_report_workbook.h"

#include "tables/cancelled.h"
#include "tables/xlsx_writer.h"

namespace kolmo::tables {

GroupReportExportResult write_group_report(const QString& path, const QStringList& headers,
                                           const QList<QStringList>& rows, ExportProgress& progress) {
    XlsxSheetWriter writer(path, GROUP_REPORT_SHEET_NAME);
    writer.write_guarded_row(headers);
    const qsizetype n = rows.size();
    progress.rows_start(n);
    for (qsizetype k = 1; k <= n; ++k) {
        // Asked before the row is written: a refusal at k = 3 leaves after two rows, with no save.
        // k counts from 1, hence rows[k - 1].
        if (!progress.before_row(k, n))
            throw Cancelled(EXPORT_CANCELLED_TEXT);
        writer.write_guarded_row(rows[k - 1]);
    }
    progress.saving(n);
    writer.save();
    return {n, writer.cut_cells()};
}

QString group_report_done_text(const GroupReportExportResult& result) {
    QString text = QStringLiteral("Экспортировано строк: %1").arg(result.rows);
    if (result.cut_cells > 0)
        text += QStringLiteral("\nОбрезано ячеек длиннее 32767 символов: %1").arg(result.cut_cells);
    return text;
}

} // namespace kolmo::tables
