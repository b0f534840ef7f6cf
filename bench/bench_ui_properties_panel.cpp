// The properties panel refill on every step through the element tree, for elements with 500
// parameters each, in the real window.
#include "main_window/main_elements_tree_widget.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "support/synthetic_library.h"

#include <QItemSelectionModel>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

const QString& library_path() {
    static const QString path = [] {
        test::SyntheticLibraryOptions o;
        o.elements = 40;
        o.parameters = 500;
        o.folders = 2;
        o.model_bytes = 16;
        return test::synthetic_libx_for_process(QStringLiteral("props.libx"), o);
    }();
    return path;
}

// One selection change from element to element, as a key press in the tree makes it.
void BM_SelectElementWith500Parameters(benchmark::State& state) {
    XMLParamEditor w;
    w._load_xml_path(library_path());
    const QList<QTreeWidgetItem*> rows = w.tree_panel().guid_to_itemwidget().values();
    qsizetype next = 0;
    for (auto _ : state) {
        w.tree_panel().tree_elems()->selectionModel()->select(w.tree_panel().tree_elems()->indexFromItem(rows[next]),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        next = (next + 1) % rows.size();
    }
    int shown = 0;
    for (int i = 0; i < w.properties_panel().tree_props()->topLevelItemCount(); ++i)
        shown += w.properties_panel().tree_props()->topLevelItem(i)->childCount();
    state.counters["rows"] = double(shown);
}
BENCHMARK(BM_SelectElementWith500Parameters)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
