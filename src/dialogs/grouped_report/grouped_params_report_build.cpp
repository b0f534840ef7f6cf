// The grouped report dialog's report: exclusions, build, preview and the XLSX export.
#include "dialogs/grouped_report/grouped_params_report_dialog.h"

#include "app/error.h"
#include "dialogs/editor_services.h"
#include "dialogs/exclusions_dialog.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/xlsx_save_boxes.h"
#include "dialogs/guarded_slot.h"
#include "tables/cancelled.h"
#include "tables/group_report_workbook.h"
#include "workspace/library_workspace.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace kolmo {

namespace {
const QString ATTENTION = QStringLiteral("Внимание");

// The tree paths of the scope's GUIDs, one index look-up each.
QHash<QString, QString> scope_paths(const LibraryWorkspace& ws, const QList<xml::ElementPtr>& scope) {
    // Elements without a GUID get no entry, and a GUID that occurs twice takes one, so the map may
    // be smaller than the scope.
    QHash<QString, QString> paths;
    paths.reserve(scope.size());
    for (const xml::ElementPtr& element : scope)
        if (const QString guid = element->get(u"Guid"); !guid.isEmpty())
            paths.insert(guid, ws.guid_to_path(guid));
    return paths;
}
} // namespace

// Accepting only stores the new exclusions. The report already built and its preview stay as they
// are until the next build_report, and Cancel leaves the old exclusions in force.
void GroupedParamsReportDialog::_open_exclusions_dialog() {
    const ExclusionCandidates candidates = exclusion_candidates(main_window.workspace().params(), pairs_.tags());
    ExclusionsDialog dialog(this, candidates, exclusions_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    exclusions_ = dialog.get_exclusions();
}

// Gathers the options and the scope, then replaces report_, which both the preview and the export
// read. The two early returns come before that, so a refused build leaves the previous report,
// preview and summary in place.
void GroupedParamsReportDialog::build_report() {
    GroupedReportOptions options;
    options.group_by = _selected_group_by();
    if (options.group_by.isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Выберите хотя бы один параметр для группировки"));
        return;
    }
    const LibraryWorkspace& ws = main_window.workspace();
    const QList<xml::ElementPtr> scope = report_scope(ws.all_items(), ws.filtered_elements(), scope_filtered_rb->isChecked());
    if (scope.isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Нет элементов для анализа"));
        return;
    }
    options.include_guids = include_guids_cb->isChecked();
    options.include_paths = include_paths_cb->isChecked();
    options.merge_by_tag = merge_by_tag_cb->isChecked();
    options.exclusions = exclusions_;
    // The look-ups cost one per element, so they are made only when paths are asked for; otherwise
    // the builder gets an empty map.
    const QHash<QString, QString> paths = options.include_paths ? scope_paths(ws, scope) : QHash<QString, QString>();
    report_ = build_grouped_report(ws.params(), scope, paths, options);
    // A build without rows also disables the export that an earlier build had enabled.
    export_btn->setEnabled(!report_.rows.isEmpty());
    // The limit applies to the table alone; report_ keeps all its rows for the export.
    _fill_preview_table(REPORT_PREVIEW_ROWS);
    summary_label->setText(grouped_report_summary(report_));
}

void GroupedParamsReportDialog::_fill_preview_table(qsizetype max_rows) {
    // Repainting is off while the cells are filled and must be turned on again at the end, or the
    // table stays frozen.
    table->setUpdatesEnabled(false);
    table->clear();
    // clear() removes items and header texts but keeps the table's dimensions, so both counts are
    // reset separately.
    table->setRowCount(0);
    table->setColumnCount(0);
    if (!report_.headers.isEmpty()) {
        table->setColumnCount(int(report_.headers.size()));
        table->setHorizontalHeaderLabels(report_.headers);
        // With max_rows 100, a report of 250 rows shows its first 100 and a report of 30 shows all
        // 30.
        const qsizetype shown = std::min(max_rows, report_.rows.size());
        table->setRowCount(int(shown));
        for (qsizetype r = 0; r < shown; ++r) {
            const QStringList& row = report_.rows[r];
            for (qsizetype c = 0; c < row.size(); ++c)
                table->setItem(int(r), int(c), new QTableWidgetItem(row[c]));
        }
        table->resizeColumnsToContents();
    }
    table->setUpdatesEnabled(true);
}

// Builds a report first when there is none. If that still gives nothing, it stops before asking
// for a path.
void GroupedParamsReportDialog::export_report() {
    if (report_.rows.isEmpty() || report_.headers.isEmpty()) {
        build_report();
        if (report_.rows.isEmpty() || report_.headers.isEmpty())
            return;
    }
    const QString path = ask_xlsx_save_path(this, QStringLiteral("Экспорт группировки в XLSX"));
    if (path.isEmpty())
        return;
    XlsxExportProgress progress(this, QStringLiteral("Строка %1/%2…"), std::nullopt);
    tables::GroupReportExportResult result;
    // Cancelling arrives as an exception like any failure, and the handler tells the two apart by
    // type: a cancel gets an information box, the rest an error box. It has already spoken when
    // written is false, so the method then just returns.
    const bool written = run_guarded_or([&] { result = tables::write_group_report(path, report_.headers, report_.rows, progress); },
                                        [&](const std::exception& e) {
        // The progress window is closed before a box opens, here as well as after a successful
        // export.
        progress.close();
        if (const auto* cancelled = dynamic_cast<const tables::Cancelled*>(&e))
            plain_box::information(this, QStringLiteral("Экспорт отменён"), cancelled->message());
        else
            plain_box::critical(this, QStringLiteral("Ошибка экспорта"), exception_text(e));
    });
    if (!written)
        return;
    progress.close();
    plain_box::information(this, QStringLiteral("Готово"), tables::group_report_done_text(result));
}

} // namespace kolmo
