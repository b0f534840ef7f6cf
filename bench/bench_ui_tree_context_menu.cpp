// The element tree's context menu and its folder commands over a large library in the real
// window: opening the menu with every element row selected, filtering a whole library and
// giving every element of it one KRVT type (the dialogs answered at once).
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/synthetic_library.h"
#include "ui_bench_window.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <QItemSelection>
#include <QMenu>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

// 20,000 elements in 2,000 folders.
XMLParamEditor& loaded_window() {
    // Built on the first call and shared by the three benchmarks below, so whatever one leaves in
    // the window is there for the next.
    static XMLParamEditor& w = [] () -> XMLParamEditor& {
        test::SyntheticLibraryOptions o;
        o.elements = 20000;
        o.parameters = 10;
        o.folders = 1000;
        // BM_KrvtTypeForWholeLibrary takes the third type, so this must not fall below 3.
        o.krvt_types = 20;
        o.model_bytes = 16;
        return shown_window_with_library(QStringLiteral("menu.libx"), o);
    }();
    return w;
}

void BM_MenuOpenWithAllElementsSelected(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    // One selection change for all rows, as a select-all does.
    QItemSelection all;
    // as_const keeps the loop from detaching, and so copying, a shared Qt container.
    for (QTreeWidgetItem* row : std::as_const(w.tree_panel().guid_to_itemwidget())) {
        const QModelIndex index = w.tree_panel().tree_elems()->indexFromItem(row);
        all.select(index, index);
    }
    // Each range above covers a single cell; the Rows flag widens it to the full row.
    w.tree_panel().tree_elems()->selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTreeWidgetItem* clicked = w.tree_panel().guid_to_itemwidget().value(w.workspace().all_items().first()->get(u"Guid"));
    // Must come before visualItemRect, which gives viewport coordinates and has no useful
    // rectangle for a row that is not laid out.
    w.tree_panel().tree_elems()->scrollToItem(clicked);
    const QPoint pos = w.tree_panel().tree_elems()->visualItemRect(clicked).center();
    qsizetype entries = 0;
    // Stands in for the menu's blocking exec: it notes the number of entries and returns no
    // action, so the timed call builds the menu but runs no command.
    w.set_tree_context_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
        entries = menu.actions().size();
        return nullptr;
    });
    for (auto _ : state)
        w._on_main_tree_context_menu(pos);
    // The hook refers to the local `entries`, so it must be removed before this function returns.
    w.set_tree_context_menu_exec(nullptr);
    // Read before the selection is cleared below, which keeps the 20,000 selected rows out of the
    // later benchmarks.
    state.counters["selected"] = double(w.tree_panel().tree_elems()->selectedItems().size());
    state.counters["entries"] = double(entries);
    w.tree_panel().tree_elems()->clearSelection();
}
BENCHMARK(BM_MenuOpenWithAllElementsSelected)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FolderFilterWholeLibrary(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    QTreeWidgetItem* library = w.tree_panel().tree_elems()->topLevelItem(0);
    for (auto _ : state)
        answered_at_once([&] { w.tree_panel()._filter_folder_contents({library}); });
    // Shows how many elements the last filtering let through, so a run that filtered nothing is
    // visible in the results.
    state.counters["filtered"] = double(w.workspace().filtered_elements().size());
}
BENCHMARK(BM_FolderFilterWholeLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KrvtTypeForWholeLibrary(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    QTreeWidgetItem* library = w.tree_panel().tree_elems()->topLevelItem(0);
    // Index 2 is the third type. value() would give a null element for a shorter list, and get()
    // is called on it directly. The title is chosen once, so all rounds ask for the same type.
    const QString title = w.workspace().sources().first()->stg_context->find(u"types")->findAll(u"Item").value(2)->get(u"title");
    for (auto _ : state)
        answered_at_once([&] { w.tree_panel()._assign_krvt_type_to_folder(library); }, title);
    // This is the size of the library, not a count of the elements whose type changed.
    state.counters["elements"] = double(w.workspace().all_items().size());
}
BENCHMARK(BM_KrvtTypeForWholeLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
