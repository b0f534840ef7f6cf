/*
 * Adds the cells in order and ends the row after each list, even one without cells.
 */
#include "support/sheet_rows.h"

namespace kolmo::test {

tables::SheetTexts sheet_of(const QList<QStringList>& rows) {
    tables::SheetTexts sheet;
    for (const QStringList& row : rows) {
        for (const QString& cell : row)
            sheet.add_text(cell);
        sheet.end_row();
    }
    return sheet;
}

} // namespace kolmo::test
