// The parameter import back from a template workbook: the window asks, shows the progress and
// reports; reading, analysis, planning and application are the core's.
#include "main_window/xml_param_editor.h"
#include "dialogs/file_dialogs.h"
#include "dialogs/guarded_slot.h"

#include "app/constants.h"
#include "app/error.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/progress_dialog_sink.h"
#include "dialogs/xlsx_save_boxes.h"
#include "tables/cancelled.h"
#include "tables/param_import.h"
#include "tables/xlsx_reader.h"

#include <optional>

namespace kolmo {

namespace {

// An applied import is no undo step; the cache goes, so no earlier step can bring back
// <Properties> from before it.
const QString HISTORY_REASON_XLSX_IMPORT = QStringLiteral("Кэш отмены очищен после импорта параметров из XLSX");

// A dialog is null as long as the import has not reached the stage that opens it, and the failure
// handler cannot tell which stage that was.
void close_dialog(const std::unique_ptr<QProgressDialog>& d) {
    if (d)
        d->close();
}

// The planning stops on the window's cancel flag as well as on the dialog's.
class PlanningProgress final : public DialogProgressSink {
public:
    // The flag is tested first; the dialog's own state is asked only while the flag is down.
    PlanningProgress(QProgressDialog& dialog, const bool& cancel_flag) : DialogProgressSink(dialog), flag_(cancel_flag) {}
    bool cancelled() override { return flag_ || DialogProgressSink::cancelled(); }

private:
    // A reference, so that a cancel raised after construction is seen at the next poll. The flag
    // must outlive this object; here it is a member of the window.
    const bool& flag_;
};

} // namespace

// Only raises the flag. The planning learns of it when it next calls cancelled() on its
// PlanningProgress.
void XMLParamEditor::_on_excel_import_cancel() { _cancel_excel_import = true; }

// Goes through reading, header analysis, planning, confirmation, application and report. The
// questions that can end the import come before apply_parameter_import, so declining one of them
// returns with no operation of the plan applied.
void XMLParamEditor::import_parameters_from_xlsx() {
    const QString path = get_open_file_name(_fd_parent(), QStringLiteral("Импорт параметров из XLSX"),
                                            QStringLiteral("XLSX files (*.xlsx)"));
    if (path.isEmpty())
        return;
    // Declared outside the guarded block, because the failure handler has to reach the dialogs
    // that were open when the exception was thrown.
    std::unique_ptr<QProgressDialog> progress_prepare, progress, apply_progress;
    // Taken at the apply, held to the end: the history clear, the reports and the failure's box too.
    std::optional<LibraryWorkspace::VerbHold> hold;
    const tables::GuidLookup& lookup = _workspace->guid_to_element();
    run_guarded_or([&] {
        const tables::SheetTexts rows_raw = tables::read_xlsx_sheet_texts(path, EXCEL_TEMPLATE_SHEET_NAME);
        if (rows_raw.isEmpty()) {
            plain_box::show(this, QMessageBox::Warning, QStringLiteral("Импорт"), QStringLiteral("Лист XLSX пуст."));
            return;
        }
        // One row is left out of the count: 11 sheet rows give 10, and a single row gives 0. In
        // that case no dialog is opened and the preparation gets a null progress sink.
        const qsizetype total_rows = rows_raw.size() - 1;
        std::optional<DialogProgressSink> reading;
        if (total_rows > 0) {
            progress_prepare = open_xlsx_progress(this, QStringLiteral("Чтение XLSX…"), int(total_rows), false);
            reading.emplace(*progress_prepare);
        }
        const tables::ImportTable table = tables::prepare_import_table(rows_raw, reading ? &*reading : nullptr);
        if (progress_prepare) {
            // This dialog was opened without automatic close, so reaching the maximum does not
            // hide it and the close has to follow.
            progress_prepare->setValue(int(total_rows));
            progress_prepare->close();
        }
        if (table.rows.isEmpty()) {
            plain_box::show(this, QMessageBox::Warning, QStringLiteral("Импорт"), QStringLiteral("Не найдены строки данных в листе XLSX."));
            return;
        }

        const tables::HeaderAnalysis analysis = tables::analyse_headers(table, lookup);
        // Declining here ends the import, while declining the next question only leaves
        // delete_missing false and the import goes on.
        if (!analysis.new_params_without_group.isEmpty() &&
            !plain_box::ask_yes_no(this, QStringLiteral("Параметры без группы"),
                           tables::no_group_question_text(analysis.new_params_without_group), QMessageBox::Yes))
            return;
        // The question is asked only when there is something to delete; with an empty list the
        // result is false without a box.
        const bool delete_missing =
            !analysis.params_to_delete.isEmpty() &&
            plain_box::ask_yes_no(this, QStringLiteral("Удаление отсутствующих параметров"),
                          tables::delete_missing_question_text(analysis.params_to_delete), QMessageBox::No);

        const qsizetype n = table.rows.size();
        progress = open_xlsx_progress(this, QStringLiteral("Анализ XLSX…"), int(std::max<qsizetype>(1, n)), false);
        progress->setLabelText(QStringLiteral("Подготовка операций…"));
        // The flag belongs to the window and outlives a single import. Left raised by an earlier
        // one, it would make the planning report a cancel at its first poll.
        _cancel_excel_import = false;
        connect(progress.get(), &QProgressDialog::canceled, this, [this] { _on_excel_import_cancel(); });
        PlanningProgress planning(*progress, _cancel_excel_import);
        const tables::ImportPlan plan = tables::plan_import(table, analysis, delete_missing, lookup, &planning);
        // Closing a QProgressDialog can emit canceled and so raise the flag. That has no effect on
        // this plan, which is already complete, and the next import lowers the flag before it
        // plans.
        progress->close();

        if (plan.ops.isEmpty()) {
            plain_box::show(this, QMessageBox::Information, QStringLiteral("Импорт"), QStringLiteral("Изменений нет (операций 0 из 0)."));
            return;
        }
        if (!plain_box::ask_yes_no(this, QStringLiteral("Подтверждение импорта"), tables::confirmation_text(plan), QMessageBox::Yes))
            return;

        hold.emplace(*_workspace);
        apply_progress = open_xlsx_progress(this, QStringLiteral("Применение изменений…"), int(plan.ops.size()), true);
        apply_progress->setLabelText(QStringLiteral("Применение изменений…"));
        tables::ImportApplied applied;
        // The handler at the end closes only the reading and planning dialogs. This one is closed
        // here before the exception travels on, or it would still be open next to the error box.
        try {
            DialogProgressSink applying(*apply_progress);
            applied = _workspace->apply_parameter_import(plan, &applying);
        } catch (...) {
            apply_progress->close();
            throw;
        }
        apply_progress->setValue(int(plan.ops.size()));
        apply_progress->close();
        // One record whose action ends in "-ok" is enough to drop the undo history. Without such a
        // record the history is kept, since no operation is recorded as carried out.
        if (std::any_of(applied.change_log.begin(), applied.change_log.end(),
                        [](const ChangeRecord& r) { return r.action.endsWith(QLatin1String("-ok")); }))
            _workspace->clear_history(HISTORY_REASON_XLSX_IMPORT, false);

        plain_box::show(this, QMessageBox::Information, QStringLiteral("Импорт завершён"), tables::import_summary_text(applied.change_log, applied.left));
        if (plain_box::ask_yes_no(this, QStringLiteral("Отчёт об изменениях"),
                          QStringLiteral("Сформировать отчёт с перечислением только внесённых изменений?"), QMessageBox::Yes))
            _save_import_changelog(applied.change_log);

        // Works on a copy of the filter and hands it back at the end. Null entries and elements
        // whose Guid has left the index are dropped, the rest keep their order: of 5 elements with
        // 1 gone, 4 remain. The index is asked for anew, so the test runs against the state after
        // the import.
        ActiveFilter filter = _workspace->filter();
        QList<xml::ElementPtr> kept;
        for (const xml::ElementPtr& elem : std::as_const(filter.elements))
            if (elem && _workspace->guid_to_element().contains(elem->get(u"Guid")))
                kept << elem;
        filter.elements = std::move(kept);
        _workspace->set_filter(std::move(filter));
    }, [&](const std::exception& e) {
        // Either dialog may be open when a stage throws, and both are closed before the box is
        // shown. A cancel comes through here too, as tables::Cancelled.
        close_dialog(progress_prepare);
        close_dialog(progress);
        if (const auto* cancelled = dynamic_cast<const tables::Cancelled*>(&e))
            plain_box::show(this, QMessageBox::Information, QStringLiteral("Отменено"), cancelled->message());
        else
            plain_box::show(this, QMessageBox::Critical, QStringLiteral("Ошибка импорта"), exception_text(e));
    });
}

} // namespace kolmo
