#include "tables/import_rows.h"

#include "app/text.h"
#include "library/console.h"
#include "tables/import_files.h"
#include "tables/import_headers.h"

#include <optional>

namespace kolmo::tables {

namespace {

QString cell_of(const QStringList& row, std::optional<qsizetype> column) {
    if (!column || *column >= row.size())
        return QString();
    return strip(row[*column]);
}

bool is_blank(const QStringList& row) {
    for (const QString& cell : row)
        if (!strip(cell).isEmpty())
            return false;
    return true;
}

struct ParamColumn {
    qsizetype index;
    ParsedParamHeader header;
};

} // namespace

QString import_progress_label(qsizetype k, qsizetype n) {
    const qsizetype percent = n > 0 ? k * 100 / n : 0;
    return QStringLiteral("Загрузка элементов… %1%  (%2/%3)").arg(percent).arg(k).arg(n);
}

void process_import_rows(const QList<QStringList>& rows, const QString& source_dir, ExistingElementIndex& existing,
                         QList<ImportedElementData>& out, ProgressSink* progress) {
    if (rows.isEmpty())
        return;
    QStringList headers;
    for (const QString& cell : rows.first())
        headers.append(strip(cell));
    const auto name_col = _find_column(headers, NAME_COLUMN_ALIASES);
    const auto model_col = _find_column(headers, MODEL_COLUMN_ALIASES);
    const auto docs_col = _find_column(headers, DOCUMENTS_COLUMN_ALIASES);
    const auto units_col = _find_column(headers, UNITS_COLUMN_ALIASES);
    const auto path_col = _find_column(headers, PATH_COLUMN_ALIASES);
    QList<ParamColumn> param_columns;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (i == name_col || i == model_col || i == docs_col || i == units_col || i == path_col)
            continue;
        if (headers[i].contains(u'|') || headers[i].contains(u"[["))
            param_columns.append({i, _parse_param_header(headers[i])});
    }
    const qsizetype n = rows.size() - 1;
    for (qsizetype k = 1; k <= n; ++k) {
        if (progress && (k % 10 == 0 || k == n))
            progress->step(k, n, import_progress_label(k, n));
        if (progress && progress->cancelled())
            break;
        const QStringList& row = rows[k];
        if (row.isEmpty() || is_blank(row))
            continue;
        const QString name = cell_of(row, name_col);
        if (name.isEmpty())
            continue;

        ImportedElementData record;
        record.row = int(k + 1);
        record.name = name;
        record.units = cell_of(row, units_col);
        for (const ParamColumn& column : param_columns) {
            if (column.index >= row.size())
                continue;
            const QString value = strip(row[column.index]);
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
                group = &record.custom_params.last();
            }
            group->entries.append({column.header.name, column.header.tag, value});
        }
        record.guid = existing._generate_unique_guid();
        classify_duplicate(record, _get_import_tag_values(record.custom_params), existing);

        RowFiles files = lookup_row_files(source_dir, name, cell_of(row, model_col), cell_of(row, docs_col),
                                          cell_of(row, path_col));
        record.rel_path = files.rel_path;
        record.lib_path = files.rel_path;
        record.model = files.model;
        record.model_src = files.model_src;
        record.documents = std::move(files.documents);
        record.documents_left_out = std::move(files.documents_left_out);
        record.checked = !record.is_duplicate;
        console_line(QStringLiteral("[Parse] #%1: '%2' -> model='%3' | model_src='%4'")
                         .arg(record.row)
                         .arg(record.name, record.model, record.model_src));
        out.append(std::move(record));
    }
}

} // namespace kolmo::tables
