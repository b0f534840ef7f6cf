/*
 * Sends one text through the workbook writer picked by name, so the same input can be tried on
 * several of them. A name that matches none of the three compared falls to the plain sheet writer.
 */
#include "support/workbook_writers.h"

#include "support/item_builder.h"
#include "tables/change_log_workbook.h"
#include "tables/export_progress.h"
#include "tables/group_report_workbook.h"
#include "tables/param_template.h"
#include "tables/xlsx_writer.h"

namespace kolmo::test {

using namespace kolmo::tables;

void write_with(const QString& writer, const QString& path, const QString& text) {
    // Only the grouped report and the template take a progress object; it is passed as it was
    // made.
    ExportProgress progress;
    if (writer == u"change log")
        write_change_log(path, {ChangeRecord{text, QStringLiteral("c"), QStringLiteral("Г|П"), QStringLiteral("update-ok"),
                                             QStringLiteral("1"), QStringLiteral("2")}});
    else if (writer == u"grouped report")
        write_group_report(path, {QStringLiteral("h")}, {{text}}, progress);
    else if (writer == u"template")
        write_param_template(path, {make_item(text, QStringLiteral("c"))}, progress);
    else {
        // Gives two rows, the heading h and the text below it; save() comes once both are in.
        XlsxSheetWriter w(path, QStringLiteral("Лист"));
        w.write_row({QStringLiteral("h")});
        w.write_row({text});
        w.save();
    }
}

} // namespace kolmo::test
