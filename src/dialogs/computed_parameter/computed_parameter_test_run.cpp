// The formula test over the working set, its results window, and the busy guard that keeps a
// test and an application from overlapping.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"

#include "app/appearance_settings.h"
#include "app/text.h"
#include "dialogs/editor_services.h"
#include "dialogs/paced_progress_dialog_sink.h"
#include "dialogs/plain_message_box.h"
#include "formula/formula_limits.h"
#include "workspace/computed_target.h"
#include "workspace/library_workspace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

namespace kolmo {

namespace {

// Runs the formula over the working elements, fills the results table and remembers which elements
// succeeded or were skipped. Entry is through test_formula, which raises the busy flag for the
// duration of the run; the same flag disables the buttons and blocks closing. Column 0 of each row
// also holds the GUID under Qt::UserRole and the status under STATUS_ROLE, which filtering,
// searching and activation read back. The recorded totals decide, once the busy state ends,
// whether applying only the successful elements is offered.
constexpr int STATUS_ROLE = Qt::UserRole + 1;

QTableWidgetItem* cell(const QString& text) {
    return new QTableWidgetItem(text);
}

} // namespace

// Returns no dialog for fewer than 100 elements, so 99 gives null and 100 gives a dialog. The
// caller owns the result even though it has this window as parent.
std::unique_ptr<QProgressDialog> ComputedParameterDialog::_make_test_progress(qsizetype total) {
    if (total < 100)
        return nullptr;
    auto progress = std::make_unique<QProgressDialog>(QStringLiteral("Проверка формулы на всём рабочем наборе…"),
                                                      QStringLiteral("Отмена"), 0, int(total), this);
    progress->setWindowTitle(QStringLiteral("Тестирование формулы"));
    progress->setWindowModality(Qt::WindowModal);
    // The dialog shows itself only if the work is expected to take longer than 300 milliseconds,
    // so quick runs do not flash a window.
    progress->setMinimumDuration(300);
    return progress;
}

// Refuses to start while another formula operation is running and returns nullopt. The guard lifts
// the busy state on every exit, including the early returns and exceptions of _run_formula_test.
std::optional<FormulaTestRecord> ComputedParameterDialog::test_formula(bool show_panel) {
    if (_formula_operation_running)
        return std::nullopt;
    _set_formula_operation_busy(true);
    const auto release = qScopeGuard([this] { _set_formula_operation_busy(false); });
    return _run_formula_test(show_panel);
}

// Does the test itself without looking at the busy flag, so its caller must hold it. Nullopt means
// the run was refused with a warning; in that case the table and the last record keep their
// earlier contents.
std::optional<FormulaTestRecord> ComputedParameterDialog::_run_formula_test(bool show_panel) {
    const QString formula = strip(formula_edit->toPlainText());
    if (formula.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Введите формулу"));
        return std::nullopt;
    }
    // A pasted giant is refused before its references are read.
    if (formula::formula_too_long(formula)) {
        plain_box::warning(this, QStringLiteral("Ошибка"), formula::too_long_formula_message());
        return std::nullopt;
    }
    const ComputedParameterInfo info = get_parameter_info();
    const QList<xml::ElementPtr> tested = _resolve_working_elements();
    _refresh_available_parameter_sources();
    if (tested.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Рабочий набор элементов пуст"));
        return std::nullopt;
    }

    const qsizetype total = tested.size();
    results_table->setUpdatesEnabled(false);
    std::unique_ptr<QProgressDialog> progress = _make_test_progress(total);
    // Declared after progress, so it runs before the dialog is destroyed and can still reset it.
    // Table painting resumes on every way out.
    const auto restore = qScopeGuard([this, &progress] {
        if (progress)
            progress->reset();
        results_table->setUpdatesEnabled(true);
    });

    // Built only when there is a dialog. Being declared later, the sink is destroyed before the
    // dialog it refers to.
    std::optional<PacedProgressDialogSink> sink;
    if (progress)
        sink.emplace(*progress);
    const QList<FormulaTestRow> rows = formula_test_rows(formula, info, tested, sink ? &*sink : nullptr,
                                                         CheckpointPace(test_run_clock_));
    if (progress)
        progress->setValue(int(total));
    const qsizetype processed = rows.size();
    // Cancelling shows up as a shorter list: 40 rows for 250 elements means the run was stopped,
    // and only those 40 are shown and counted.
    const bool canceled = processed < total;

    const QCoreApplication* app = QCoreApplication::instance();
    const bool light = app && app->property(UI_THEME_PROPERTY).toString() == u"light";
    const QBrush success_brush(QColor(QLatin1StringView(light ? "#17823b" : "#7bd88f")));
    const QBrush error_brush(QColor(QLatin1StringView(light ? "#b71c1c" : "#ff6b6b")));
    LibraryWorkspace& workspace = services_.workspace();
    int success = 0;
    int errors = 0;
    int skipped = 0;
    _last_formula_successful_elements.clear();
    _last_formula_skipped_elements.clear();
    // The filter rebuilds these texts only when their number differs from the row count. Without
    // this reset, a second run of equal length would be searched with the previous run's texts.
    results_row_texts_.clear();
    results_table->setRowCount(int(processed));
    for (int row = 0; row < int(processed); ++row) {
        const FormulaTestRow& r = rows[row];
        const QString guid = r.element->get(u"Guid");
        const QString path = guid.isEmpty() ? QString() : workspace.guid_to_path(guid);
        // The fallback title applies when the Caption attribute is absent.
        auto* first = cell(r.element->attr(u"Caption").value_or(QStringLiteral("Без названия")));
        // The GUID and the status travel with the first cell, so later lookups need no separate
        // table of rows.
        first->setData(Qt::UserRole, guid);
        first->setData(STATUS_ROLE, r.status);
        QStringList tip;
        if (!guid.isEmpty())
            tip.append(QStringLiteral("GUID: ") + guid);
        // An element without a GUID, or with no known path, simply gets a shorter tooltip and an
        // empty path cell.
        if (!path.isEmpty())
            tip.append(path);
        first->setToolTip(tip.join(u'\n'));
        results_table->setItem(row, 0, first);
        if (r.status == u"skipped") {
            auto* result_cell = cell(QStringLiteral("Пропущено"));
            result_cell->setToolTip(r.message);
            auto* reason = cell(r.message);
            reason->setToolTip(r.message);
            results_table->setItem(row, 1, result_cell);
            results_table->setItem(row, 2, reason);
            ++skipped;
            _last_formula_skipped_elements.append(r.element);
        } else if (r.status == u"success") {
            auto* result_cell = cell(r.result);
            result_cell->setForeground(success_brush);
            results_table->setItem(row, 1, result_cell);
            results_table->setItem(row, 2, cell(QString()));
            ++success;
            _last_formula_successful_elements.append(r.element);
        } else {
            auto* result_cell = cell(QStringLiteral("Ошибка"));
            result_cell->setForeground(error_brush);
            auto* reason = cell(r.message);
            reason->setForeground(error_brush);
            reason->setToolTip(r.message);
            results_table->setItem(row, 1, result_cell);
            results_table->setItem(row, 2, reason);
            ++errors;
        }
        results_table->setItem(row, 3, cell(path));
    }

    QString summary = QStringLiteral("Проверено: %1 из %2 · Успешно: %3 · Пропущено заполненных: %4 · Ошибок: %5")
                          .arg(processed)
                          .arg(total)
                          .arg(success)
                          .arg(skipped)
                          .arg(errors);
    if (canceled)
        summary += QStringLiteral(" · Проверка отменена");
    results_summary_label->setText(summary);
    // A cancelled run is coloured like one with errors, even if every element tested so far
    // succeeded.
    results_summary_label->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;")
                                             .arg(errors != 0 || canceled ? QStringLiteral("#b71c1c")
                                                                          : QStringLiteral("#17823b")));
    results_search_edit->clear();
    // Shows the errors first if there are any, otherwise all rows; the indices are the modes read
    // by _filter_formula_results.
    results_filter_combo->setCurrentIndex(errors != 0 ? 1 : 0);
    // Called directly because the two setters above emit nothing when their value is already the
    // same, yet the new rows still need filtering.
    _filter_formula_results();
    results_table->resize_rows_to_contents();
    apply_successful_btn->setText(QStringLiteral("Применить только успешные (%1)").arg(success));
    // Partial application makes sense only for a complete run with both successes and errors, such
    // as 3 and 2; with 5 and 0 it stays off. Under test_formula the busy flag is still set here,
    // so the button is really enabled when that state is released.
    apply_successful_btn->setEnabled(success != 0 && errors != 0 && !canceled && !_formula_operation_running);

    // Must be stored before the busy state ends, because the release reads this record to set the
    // button. Skipped elements are not part of it.
    _last_formula_test = FormulaTestRecord{success, errors, canceled};
    if (show_panel)
        _set_results_visible(true);
    return _last_formula_test;
}

// Entering disables the listed controls at once. Leaving does not simply enable them all again,
// since some depend on the working set and on the last result.
void ComputedParameterDialog::_set_formula_operation_busy(bool busy) {
    // Set before anything else, so code called from here already sees the new state.
    _formula_operation_running = busy;
    if (busy) {
        for (QWidget* w : std::initializer_list<QWidget*>{test_formula_btn, apply_formula_btn, apply_successful_btn,
                                                          reset_working_set_btn, formula_close_buttons})
            w->setEnabled(false);
        return;
    }
    _update_working_set_ui();
    formula_close_buttons->setEnabled(true);
    // If no test has been recorded yet, a default record is used in place of a result.
    const FormulaTestRecord record = _last_formula_test.value_or(FormulaTestRecord{});
    // Repeats the condition from the test run without the busy flag, and also requires a non-empty
    // element list.
    apply_successful_btn->setEnabled(!elements.isEmpty() && record.success != 0 && record.errors != 0 &&
                                     !record.canceled);
}

// Builds the lower-case search text of a row from its cells and the GUID, which has no column of
// its own. Cells are joined by spaces, so a search for "pipe 12" can match a caption ending in
// Pipe followed by a result starting with 12.
QString ComputedParameterDialog::results_row_text(int row) const {
    QStringList texts;
    for (int column = 0; column < results_table->columnCount(); ++column)
        if (const QTableWidgetItem* item = results_table->item(row, column))
            texts.append(item->text());
    QString row_text = kolmo::lower(texts.join(u' '));
    if (const QTableWidgetItem* first = results_table->item(row, 0))
        row_text += u' ' + kolmo::lower(first->data(Qt::UserRole).toString());
    return row_text;
}

// Applies the status mode and the search together: 0 shows every status, 1 only errors, 2 only
// successes. Skipped rows therefore appear only in mode 0. It returns at once if the table does
// not exist yet.
void ComputedParameterDialog::_filter_formula_results() {
    if (!results_table)
        return;
    const int mode = results_filter_combo->currentIndex();
    const QString search = kolmo::lower(strip(results_search_edit->text()));
    // The rows' search texts are made once per test run, not per keystroke.
    if (!search.isEmpty() && results_row_texts_.size() != results_table->rowCount()) {
        results_row_texts_.clear();
        results_row_texts_.reserve(results_table->rowCount());
        for (int row = 0; row < results_table->rowCount(); ++row)
            results_row_texts_.append(results_row_text(row));
    }
    results_table->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this] { results_table->setUpdatesEnabled(true); });
    for (int row = 0; row < results_table->rowCount(); ++row) {
        const QTableWidgetItem* first = results_table->item(row, 0);
        const QString status = first ? first->data(STATUS_ROLE).toString() : QString();
        bool shown = mode == 0 || (mode == 1 && status == u"error") || (mode == 2 && status == u"success");
        if (shown && !search.isEmpty())
            shown = results_row_texts_[row].contains(search);
        // Hidden and shown are opposites, so equal values mean the row is in the wrong state. Rows
        // that are already right are left alone.
        if (results_table->isRowHidden(row) == shown)
            results_table->setRowHidden(row, !shown);
    }
}

// Passes the GUID of the row to the services so the element can be focused. A missing cell or an
// empty GUID does nothing.
void ComputedParameterDialog::_activate_result_element(int row) {
    const QTableWidgetItem* first = results_table->item(row, 0);
    const QString guid = first ? first->data(Qt::UserRole).toString() : QString();
    if (!guid.isEmpty())
        services_.focus_computed_test_element(guid);
}

// Refuses to close during a formula operation, because the running test still uses this dialog's
// widgets. Otherwise the results panel, if it was created, is closed first.
void ComputedParameterDialog::closeEvent(QCloseEvent* event) {
    if (_formula_operation_running) {
        event->ignore();
        return;
    }
    if (results_panel)
        results_panel->close();
    QDialog::closeEvent(event);
}

} // namespace kolmo
