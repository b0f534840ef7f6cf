// The element tree over a large library in the real window: opening with tree and indexes, the
// rebuild that keeps search and filter, one quick-search keystroke, and ordering a big selection.
// Opening and the rebuild also give x_floor: their wall time over that of unzip + pugixml alone of
// the same library (BM_UnzipAndPugixmlAlone), measured between their own rounds.
#include "floor_read.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/synthetic_library.h"
#include "support/workspace_access.h"
#include "undo/param_index_update.h"

#include <QElapsedTimer>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

using namespace kolmo;

// 20,000 elements in 2,000 folders (1,000 top-level folders with one sub-folder each).
const QString& library_path() {
    static const QString path = [] {
        test::SyntheticLibraryOptions o;
        o.elements = 20000;
        o.parameters = 10;
        o.folders = 1000;
        o.krvt_types = 20;
        o.model_bytes = 16;
        return test::synthetic_libx_for_process(QStringLiteral("tree.libx"), o);
    }();
    return path;
}

XMLParamEditor& loaded_window() {
    static XMLParamEditor* w = [] {
        auto* win = new XMLParamEditor();
        win->_load_xml_path(library_path());
        return win;
    }();
    return *w;
}

double wall_ms(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the step once per round with the floor between rounds, untimed; x_floor is the step's
// fastest round over the floor's fastest. What the window frees on its release thread after a step
// is waited for before the floor, so that the floor runs alone.
void time_against_floor(benchmark::State& state, XMLParamEditor& w, const std::function<void()>& step) {
    double fastest_step = 1e300;
    double fastest_floor = 1e300;
    for (auto _ : state) {
        fastest_step = std::min(fastest_step, wall_ms(step));
        state.PauseTiming();
        test::access(w.workspace()).wait_for_releases();
        fastest_floor = std::min(fastest_floor, wall_ms([] { bench::floor_read(library_path()); }));
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = fastest_floor;
    state.counters["x_floor"] = fastest_step / fastest_floor;
}

void BM_UnzipAndPugixmlAlone(benchmark::State& state) {
    library_path();
    for (auto _ : state)
        bench::floor_read(library_path());
}
BENCHMARK(BM_UnzipAndPugixmlAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenTreeAndIndexes(benchmark::State& state) {
    XMLParamEditor w;
    time_against_floor(state, w, [&] { w._load_xml_path(library_path()); });
    state.counters["rows"] = double(w.tree_panel().guid_to_itemwidget().size());
}
BENCHMARK(BM_OpenTreeAndIndexes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A search and a filter of 2,000 elements kept over a rebuild of everything (`update`: the
// parameter index built again, or followed as after a structural step that changed no parameter).
void rebuild_keeping_search_and_filter(benchmark::State& state, const ParamIndexUpdate& update) {
    XMLParamEditor& w = loaded_window();
    w.workspace().set_filter({w.workspace().all_items().mid(0, 2000)});
    w.tree_panel().search_le()->setText(QStringLiteral("Элемент_0001"));
    time_against_floor(state, w, [&] { test::access(w.workspace()).rebuild(update); });
    w.tree_panel().search_le()->clear();
    w.workspace().set_filter({});
}

void BM_RebuildKeepingSearchAndFilter(benchmark::State& state) {
    rebuild_keeping_search_and_filter(state, ParamIndexUpdate::rebuild());
}
BENCHMARK(BM_RebuildKeepingSearchAndFilter)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RebuildKeepingSearchAndFilterIndexFollowed(benchmark::State& state) {
    rebuild_keeping_search_and_filter(state, ParamIndexUpdate::keep());
}
BENCHMARK(BM_RebuildKeepingSearchAndFilterIndexFollowed)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rows and element indexes alone, without the parameter index.
void BM_TreeRowsAndElementIndexes(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    for (auto _ : state)
        w._refresh_tree_and_collect(true);
}
BENCHMARK(BM_TreeRowsAndElementIndexes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The parameter index part of every rebuild, for comparison.
void BM_ParameterIndexRebuild(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    for (auto _ : state) {
        test::access(w.workspace()).rebuild_parameter_index();
    }
}
BENCHMARK(BM_ParameterIndexRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuickSearchKeystroke(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    w.tree_panel().search_le()->setText(QStringLiteral("Элемент"));
    bool longer = false;
    for (auto _ : state) {
        w.tree_panel().search_le()->setText(longer ? QStringLiteral("Элемент_01") : QStringLiteral("Элемент_0"));
        longer = !longer;
    }
    w.tree_panel().search_le()->clear();
}
BENCHMARK(BM_QuickSearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OrderSelection(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    QList<QTreeWidgetItem*> rows = w.tree_panel().guid_to_itemwidget().values();
    std::reverse(rows.begin(), rows.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(w.tree_panel()._ordered_tree_selection(rows));
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_OrderSelection)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
