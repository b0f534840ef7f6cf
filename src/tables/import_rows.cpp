/*
 * Turns the texts of a sheet into import records. The header row is read once to fix the columns;
 * then each data row passes through parameter grouping, duplicate classification and the file
 * look-up before it is appended to `out`. Rows without a name give no record. Records appended
 * before a cancel or an exception stay in `out`.
 */
#include "tables/import_rows.h"

#include "app/text.h"
#include "library/console.h"
#include "tables/import_files.h"
#include "tables/import_headers.h"

#include <optional>

namespace kolmo::tables {

namespace {

QString cell_of(const SheetTexts& rows, qsizetype r, std::optional<qsizetype> column) {
    // A column the table lacks and a row too short to reach it both read as an empty cell.
    if (!column || *column >= rows.row_size(r))
        return QString();
    return strip(rows.cell(r, *column));
}

// Keeps the sheet column together with its parsed header, so headers are split once and not again
// for every row.
struct ParamColumn {
    qsizetype index;
    ParsedParamHeader header;
};

} // namespace

QString import_progress_label(qsizetype k, qsizetype n) {
    const qsizetype percent = n > 0 ? k * 100 / n : 0;
    return QStringLiteral("Загрузка элементов… %1%  (%2/%3)").arg(percent).arg(k).arg(n);
}

void process_import_rows(const SheetTexts& rows, const QString& source_dir, ExistingElementIndex& existing,
                         QList<ImportedElementData>& out, ProgressSink* progress) {
    if (rows.isEmpty())
        return;
    QStringList headers;
    for (qsizetype c = 0; c < rows.row_size(0); ++c)
        headers.append(strip(rows.cell(0, c)));
    const auto name_col = _find_column(headers, NAME_COLUMN_ALIASES);
    const auto model_col = _find_column(headers, MODEL_COLUMN_ALIASES);
    const auto docs_col = _find_column(headers, DOCUMENTS_COLUMN_ALIASES);
    const auto units_col = _find_column(headers, UNITS_COLUMN_ALIASES);
    const auto path_col = _find_column(headers, PATH_COLUMN_ALIASES);
    QList<ParamColumn> param_columns;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        // A fixed column that was not found is an empty optional, which equals no index, so it
        // excludes nothing.
        if (i == name_col || i == model_col || i == docs_col || i == units_col || i == path_col)
            continue;
        if (headers[i].contains(u'|') || headers[i].contains(u"[["))
            param_columns.append({i, _parse_param_header(headers[i])});
    }
    // Row 0 holds the headers, so a sheet with nothing else gives n = 0 and the loop does not run.
    const qsizetype n = rows.size() - 1;
    for (qsizetype k = 1; k <= n; ++k) {
        // Progress is shown at every tenth row and the last: 25 rows report 10, 20 and 25. It
        // comes before the row is skipped, so a blank last row still completes it. Cancelling is
        // checked at every row.
        if (progress && (k % 10 == 0 || k == n))
            progress->step(k, n, import_progress_label(k, n));
        if (progress && progress->cancelled())
            break;
        if (rows.is_blank_row(k))
            continue;
        const QString name = cell_of(rows, k, name_col);
        if (name.isEmpty())
            continue;

        ImportedElementData record;
        // Sheet rows count from 1 with the header as row 1, so k = 1 is row 2.
        record.row = int(k + 1);
        record.name = name;
        record.units = cell_of(rows, k, units_col);
        for (const ParamColumn& column : param_columns) {
            if (column.index >= rows.row_size(k))
                continue;
            const QString value = strip(rows.cell(k, column.index));
            // This marker and a row that ends early give no entry at all, while an empty cell
            // gives an entry with an empty value.
            if (value == u"[[None]]")
                continue;
            ImportParamGroup* group = nullptr;
            for (ImportParamGroup& g : record.custom_params)
                if (g.group == column.header.group) {
                    group = &g;
                    break;
                }
            if (!group) {
                record.custom_params.append({column.header.group, {}});
                // The pointer is taken after the append, which may move the list's items.
                group = &record.custom_params.last();
            }
            group->entries.append({column.header.name, column.header.tag, value});
        }
        record.guid = existing._generate_unique_guid();
        classify_duplicate(record, _get_import_tag_values(record.custom_params), existing);

        // An unreadable documents folder throws from here and ends the whole run, as nothing in
        // this loop catches it.
        RowFiles files = lookup_row_files(source_dir, name, cell_of(rows, k, model_col), cell_of(rows, k, docs_col),
                                          cell_of(rows, k, path_col));
        record.rel_path = files.rel_path;
        // A starting value only; _apply_distribution overwrites it.
        record.lib_path = files.rel_path;
        record.model = files.model;
        record.model_src = files.model_src;
        record.documents = std::move(files.documents);
        record.documents_left_out = std::move(files.documents_left_out);
        // Duplicates start unchecked. This has to follow classify_duplicate, as is_duplicate is
        // false in a fresh record.
        record.checked = !record.is_duplicate;
        // Logged before the record is moved into `out`, after which its texts can no longer be
        // relied on.
        console_line(QStringLiteral("[Parse] #%1: '%2' -> model='%3' | model_src='%4'")
                         .arg(record.row)
                         .arg(record.name, record.model, record.model_src));
        out.append(std::move(record));
    }
}

} // namespace kolmo::tables
