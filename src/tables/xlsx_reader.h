#pragma once
#include "tables/sheet_texts.h"
#include "tables/xlsx_cells.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kolmo::tables {

// Bounds on what one workbook may unpack to; a file beyond them is refused with a Russian text.
struct XlsxLimits {
    quint64 max_part_size = quint64(256) << 20;   // unpacked bytes of one sheet or string table
    quint64 max_meta_size = quint64(32) << 20;    // workbook, relationships and styles
    qsizetype max_cells = 8'000'000;              // cells of one sheet (padding included), shared strings
};

// A workbook read from an .xlsx file: formula cells give their stored results. Every failure
// (a file that is no workbook, damaged or hostile parts) throws kolmo::Error with a Russian text.
class XlsxWorkbook {
public:
    static std::unique_ptr<XlsxWorkbook> open(const QString& path, const XlsxLimits& limits = {});
    ~XlsxWorkbook();

    const QStringList& sheet_titles() const;
    qsizetype active_sheet() const;   // index into sheet_titles()
    bool date1904() const;

    // Rows from row 1 to the last row that holds a cell; each row from column A to its own last
    // cell (a missing row has none); cells as texts by `table`.
    SheetTexts rows(qsizetype sheet, CellTextTable table) const;
    // Rows of the sheet up to its recorded used range, missing rows and cells inside it given as
    // empty cells; without a recorded range as rows() does.
    SheetTexts used_range_rows(qsizetype sheet, CellTextTable table) const;

private:
    XlsxWorkbook();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The whole-workbook reading: the rows of the sheet titled `preferred` when there is one, else of
// the active sheet, as cell texts.
SheetTexts read_xlsx_sheet_texts(const QString& path, const QString& preferred, const XlsxLimits& limits = {});

// The read-only pass: the active sheet to its recorded used range, as cell texts.
SheetTexts read_xlsx_active_sheet_texts(const QString& path, const XlsxLimits& limits = {});

} // namespace kolmo::tables
