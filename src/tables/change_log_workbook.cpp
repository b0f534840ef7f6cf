/*
 * Lays change records out as a one-sheet workbook: a fixed header row, then one row per record in
 * list order, with the save as the last step once every row is handed over.
 */
#include "tables/change_log_workbook.h"

#include "tables/xlsx_writer.h"

namespace kolmo::tables {

void write_change_log(const QString& path, const QList<ChangeRecord>& records) {
    create_workbook_folder(path);
    XlsxSheetWriter writer(path, CHANGE_LOG_SHEET_NAME);
    writer.write_row({QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Parameter"),
                      QStringLiteral("Action"), QStringLiteral("OldValue"), QStringLiteral("NewValue"),
                      QStringLiteral("Note"), QStringLiteral("DeletedAuto")});
    for (const ChangeRecord& r : records) {
        // The whole note is compared, so a note that merely contains the deletion text leaves this
        // column empty.
        const QString deleted_auto = r.note == DELETED_MISSING_NOTE ? QStringLiteral("Да") : QString();
        writer.write_row({r.guid, r.caption, r.param_key, r.action, r.old_value, r.new_value, r.note, deleted_auto});
    }
    writer.save();
}

} // namespace kolmo::tables
