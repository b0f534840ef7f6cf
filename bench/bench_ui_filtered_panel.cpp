// The filtered elements panel's row tools over 20,000 filtered elements × 30 parameters in the real
// window: the context menu with every row selected, "Выбрать все", following one row into the tree,
// and one KRVT type for all filtered elements (the dialogs answered at once).
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/synthetic_library.h"
#include "ui_bench_window.h"

#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

// Every element of the library filtered.
XMLParamEditor& loaded_window() {
    static XMLParamEditor& w = []() -> XMLParamEditor& {
        test::SyntheticLibraryOptions o;
        o.elements = 20000;
        o.parameters = 30;
        o.folders = 100;
        o.krvt_types = 20;
        o.model_bytes = 16;
        XMLParamEditor& win = shown_window_with_library(QStringLiteral("filtered.libx"), o);
        win.workspace().set_filter({win.workspace().all_items()});
        win.filtered_group().update_filtered_tree();
        return win;
    }();
    return w;
}

void BM_MenuWithEveryRowSelected(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    w.filtered_group().filtered_tree->selectAll();
    qsizetype entries = 0;
    w.set_filtered_tree_context_menu_exec([&](QMenu& menu, const QPoint&) -> QAction* {
        entries = menu.actions().size();
        return nullptr;
    });
    for (auto _ : state)
        w._on_filtered_tree_context_menu(QPoint(5, 5));
    w.set_filtered_tree_context_menu_exec(nullptr);
    state.counters["selected"] = double(w.filtered_group().filtered_tree->selectedItems().size());
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_MenuWithEveryRowSelected)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectAll(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    for (auto _ : state) {
        state.PauseTiming();
        w.filtered_group().filtered_tree->clearSelection();
        state.ResumeTiming();
        w.filtered_group()._select_all_filtered_elements();
        QApplication::processEvents();
    }
    state.counters["selected"] = double(w.filtered_group().filtered_tree->selectedItems().size());
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// Following one row: into a tree whose folders are open, and into a collapsed tree (its folders are
// opened on the way). Both include the properties panel and the model preview of the element.
void follow_rows(benchmark::State& state, bool collapsed) {
    XMLParamEditor& w = loaded_window();
    int row = 0;
    w.tree_panel().tree_elems()->expandAll();
    for (auto _ : state) {
        state.PauseTiming();
        if (collapsed)
            w.tree_panel().tree_elems()->collapseAll();
        QTreeWidgetItem* item = w.filtered_group().filtered_tree->topLevelItem((row += 997) % w.filtered_group().filtered_tree->topLevelItemCount());
        state.ResumeTiming();
        w.filtered_group().filtered_tree->setCurrentItem(item);   // one selected row: the tree follows it
        QApplication::processEvents();
    }
}
void BM_FollowOneRow(benchmark::State& state) { follow_rows(state, false); }
BENCHMARK(BM_FollowOneRow)->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_FollowOneRowIntoCollapsedTree(benchmark::State& state) { follow_rows(state, true); }
BENCHMARK(BM_FollowOneRowIntoCollapsedTree)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_KrvtTypeForAllFiltered(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    const QString title =
        w.workspace().sources().first()->stg_context->find(u"types")->findAll(u"Item").value(2)->get(u"title");
    for (auto _ : state)
        answered_at_once([&] { w.filtered_group()._assign_krvt_type_to_filtered(); }, title);
    state.counters["elements"] = double(w.workspace().filtered_elements().size());
}
BENCHMARK(BM_KrvtTypeForAllFiltered)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
