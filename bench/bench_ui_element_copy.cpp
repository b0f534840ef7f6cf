// Element copy in the real window over a .libx of 20,000 elements × 30 parameters, each with its
// own model file: every element through the filtered copy, and one folder row of 5,000 elements.
// The report box is answered at once; the "[Copy] " console lines go to a file.
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/stdout_capture.h"
#include "support/synthetic_library.h"
#include "ui_bench_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

XMLParamEditor& loaded_window() {
    static XMLParamEditor& w = []() -> XMLParamEditor& {
        test::SyntheticLibraryOptions o;
        o.elements = 20000;
        o.parameters = 30;
        o.folders = 4;   // 5,000 elements under each top-level folder
        o.krvt_types = 20;
        o.model_bytes = 256;
        return shown_window_with_library(QStringLiteral("copy.libx"), o);
    }();
    return w;
}

void BM_CopyAllFilteredElements(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    const QList<xml::ElementPtr> elements = w.workspace().all_items();
    for (auto _ : state) {
        test::StdoutCapture console;
        answered_at_once([&] { w._copy_filtered_elements(elements); });
    }
    state.counters["elements"] = double(elements.size());
    state.counters["model_files"] = double(w._copy_buffer()->all_content_files.size());
}
BENCHMARK(BM_CopyAllFilteredElements)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyFolderRowOf5000(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    QTreeWidgetItem* folder = w.tree_panel().tree_elems()->topLevelItem(0)->child(0);
    for (auto _ : state) {
        test::StdoutCapture console;
        answered_at_once([&] { w._copy_tree_items({folder}); });
    }
    state.counters["elements"] = double(_count_child_items(tree_row_element(folder)));
    state.counters["model_files"] = double(w._copy_buffer()->all_content_files.size());
}
BENCHMARK(BM_CopyFolderRowOf5000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
