// The bulk-edit dialog's entries side over one parameter of 20,000 filtered elements with 30
// parameters each (20,000 entries), in the real window: the duplicate maps, a full re-filter, one
// cell edit with its summary and entry refresh, and a mass assignment to every row with its undo.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "main_window/xml_param_editor.h"
#include "planning/entries_filter_proxy_model.h"
#include "support/synthetic_library.h"
#include "support/widgets/modal_driver.h"
#include "ui_bench_window.h"
#include "workspace/param_entries_table_model.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace kolmo;

// The function-local static loads the library on the first call and returns the same window
// afterwards, so edits made by one benchmark stay visible to the next unless they are undone.
XMLParamEditor& loaded_window() {
    static XMLParamEditor& w = shown_window_all_filtered(QStringLiteral("entries.libx"));
    return w;
}

// The dialog with the overview row held by the most elements selected.
BulkEditDialog& dialog() {
    // Held by a static pointer that is never deleted, so no destructor runs at exit. The
    // benchmarks call this before their loops, which keeps the one-time construction out of the
    // measured iterations.
    static BulkEditDialog* dlg = [] {
        XMLParamEditor& w = loaded_window();
        auto* d = new BulkEditDialog(w, w.workspace().filtered_elements());
        QTreeWidgetItem* best = nullptr;
        for (int i = 0; i < d->widgets().params_table->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = d->widgets().params_table->topLevelItem(i);
            // The strict comparison keeps the first of several equal rows: with sizes 20,000,
            // 20,000 and 500, row 0 stays the best. The overview must hold at least one row, since
            // `best` is used unconditionally after the loop.
            if (!best || BulkEditDialog::row_data(item)->elements.size() > BulkEditDialog::row_data(best)->elements.size())
                best = item;
        }
        // The entries side follows the overview's selection, so this gives the benchmarks below
        // the model, proxy and entries they read.
        best->setSelected(true);
        return d;
    }();
    return *dlg;
}

void BM_DuplicateMaps(benchmark::State& state) {
    BulkEditDialog& dlg = dialog();
    for (auto _ : state)
        dlg.state().model->_rebuild_duplicate_maps();
    state.counters["entries"] = dlg.state().model->rowCount();
}
BENCHMARK(BM_DuplicateMaps)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FullRefilter(benchmark::State& state) {
    BulkEditDialog& dlg = dialog();
    for (auto _ : state)
        dlg.state().proxy->setTextFilter(QStringLiteral("элемент"));
    state.counters["visible"] = dlg.state().proxy->rowCount();
    // The proxy is shared through `dialog()`, so the filter is emptied for the benchmarks that
    // follow; the counter above is read first because it reports the rows that matched.
    dlg.state().proxy->setTextFilter(QString());
}
BENCHMARK(BM_FullRefilter)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CellEdit(benchmark::State& state) {
    BulkEditDialog& dlg = dialog();
    // Numbering makes each edit write a new text, from "правка 1" to "правка 5". These edits are
    // not undone here.
    int n = 0;
    for (auto _ : state) {
        // The index is fetched again in each iteration, as a QModelIndex is not meant to be kept
        // across changes to its model.
        const QModelIndex cell = dlg.state().proxy->index(0, 2);
        dlg.state().proxy->setData(cell, QStringLiteral("правка %1").arg(++n));
    }
    state.counters["entries"] = double(dlg.state().current_entries.size());
}
BENCHMARK(BM_CellEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MassAssignmentAndUndo(benchmark::State& state) {
    BulkEditDialog& dlg = dialog();
    XMLParamEditor& w = loaded_window();
    int n = 0;
    // The iteration time covers assignment and undo together; these sums split it into two
    // counters.
    double assign_ms = 0, undo_ms = 0;
    for (auto _ : state) {
        dlg.widgets().mass_value_le->setEditText(QStringLiteral("массово %1").arg(++n));
        const auto start = std::chrono::steady_clock::now();
        // The callback closes message boxes, so a modal report cannot block the run; other modal
        // widgets are left alone.
        test::drive_modals([&] { dlg.apply_mass(2, QStringLiteral("all")); }, [](QWidget* modal) {
            if (qobject_cast<QMessageBox*>(modal))
                modal->close();
        });
        const auto applied = std::chrono::steady_clock::now();
        // Undone through the window rather than the dialog, so the next assignment starts from the
        // earlier values.
        w.undo_action();
        const auto undone = std::chrono::steady_clock::now();
        assign_ms += std::chrono::duration<double, std::milli>(applied - start).count();
        undo_ms += std::chrono::duration<double, std::milli>(undone - applied).count();
    }
    // kAvgIterations divides the sum by the iteration count: 300 ms over 2 iterations is reported
    // as 150.
    state.counters["assign_ms"] = benchmark::Counter(assign_ms, benchmark::Counter::kAvgIterations);
    state.counters["undo_ms"] = benchmark::Counter(undo_ms, benchmark::Counter::kAvgIterations);
    state.counters["entries"] = dlg.state().model ? dlg.state().model->rowCount() : 0;
}
BENCHMARK(BM_MassAssignmentAndUndo)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
