#pragma once
#include <QString>
#include <QStringList>

#include <memory>

namespace kolmo::tables {

// One protected worksheet of text cells, written row by row and saved over the target only after
// the whole workbook is complete. Every cell is a string cell in the text number format ("@"),
// locked; the header row is frozen. A target that is a symbolic link stands for the file it leads
// to (_replacing_write_target): that file is replaced in its own folder and the link stays; a link
// that leads to nothing is refused at once ("Не удалось создать книгу XLSX «<path>»: <cause>").
// Failures throw kolmo::Error with a Russian text; a writer destroyed before save() leaves nothing
// behind and the target as it was.
class XlsxSheetWriter {
public:
    XlsxSheetWriter(const QString& target_path, const QString& sheet_title);
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter&) = delete;
    XlsxSheetWriter& operator=(const XlsxSheetWriter&) = delete;

    // Writes the next row (the first call writes row 1), from column A on.
    void write_row(const QStringList& cells);
    // The same with every text guarded as a spreadsheet must get it to show it unchanged: a text it
    // would read as a date, number or formula becomes the formula ="…" whose stored result is the
    // text (one too long for a formula's string stays a text cell, which the text format keeps as
    // it is); a text longer than a cell holds is cut to MAX_CELL_TEXT, ending in "…".
    void write_guarded_row(const QStringList& cells);
    // Cells write_guarded_row has cut so far.
    qsizetype cut_cells() const;
    // Protects the sheet without a password, writes the workbook and renames it over the target.
    void save();

    // Longest text a cell holds, counted as spreadsheets count it (UTF-16 units).
    static constexpr qsizetype MAX_CELL_TEXT = 32767;
    // Longest string constant a formula may hold.
    static constexpr qsizetype MAX_FORMULA_STRING = 255;

private:
    void write_cell(int row, int col, const QString& text, const QString* formula);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The text as it must be handed to the workbook so that a reader that decodes "_xHHHH_" escapes
// gets it back unchanged, or the reason it cannot be stored in a cell.
QString _cell_text_for_writer(const QString& text);

// Creates the folder of a workbook's target with every missing parent. A failure throws what a
// workbook that cannot be made says: "Не удалось создать книгу XLSX «…»: <cause>".
void create_workbook_folder(const QString& target_path);

// The extension rule of both XLSX save dialogs: ".xlsx" is appended unless the name, compared in
// lower case, already ends with it.
QString _with_xlsx_suffix(const QString& path);

} // namespace kolmo::tables
