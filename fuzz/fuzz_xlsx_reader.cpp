// libFuzzer target for the XLSX reader: the input is written as a workbook file and read in both
// ways (the whole workbook, every sheet; the read-only pass over the active sheet), under limits
// small enough that a bomb is refused rather than unpacked.
#include "app/error.h"
#include "tables/xlsx_reader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("input.xlsx"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    kolmo::tables::XlsxLimits limits;
    limits.max_part_size = 1 << 24;
    limits.max_meta_size = 1 << 22;
    limits.max_cells = 1 << 18;
    try {
        const auto wb = kolmo::tables::XlsxWorkbook::open(path, limits);
        for (qsizetype i = 0; i < wb->sheet_titles().size() && i < 8; ++i) {
            try {
                const kolmo::tables::SheetTexts rows = wb->rows(i, kolmo::tables::CellTextTable::Whole);
                for (qsizetype r = 0; r < rows.size(); ++r)
                    for (qsizetype c = 0; c < rows.row_size(r); ++c)
                        (void)rows.cell(r, c).size();
            } catch (const kolmo::Error&) {
            }
        }
    } catch (const kolmo::Error&) {
    }
    try {
        (void)kolmo::tables::read_xlsx_active_sheet_texts(path, limits);
    } catch (const kolmo::Error&) {
    }
    return 0;
}
