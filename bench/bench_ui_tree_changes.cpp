// Document changes of the real window that end with every row rebuilt, over a library of 20,000
// elements: a folder deleted from the tree and the deletion undone, a second library disconnected,
// a folder layout of every element (the dialogs answered at once).
#include "library/organization_data.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/xml_param_editor.h"
#include "support/synthetic_library.h"
#include "ui_bench_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

// The three benchmarks pass the same file name and these same options, but each keeps its own
// function-local static window, so edits made in one do not reach the window of another.
test::SyntheticLibraryOptions large() {
    test::SyntheticLibraryOptions o;
    o.elements = 20000;
    o.parameters = 10;
    o.folders = 1000;
    o.model_bytes = 16;
    return o;
}

// Every box the action opens answered at once: Yes where it asks, else its default.
void answering_yes(const std::function<void()>& action) {
    // With interval 0 the timer fires whenever an event loop runs, including the nested loop of a
    // modal box. It has to start before the action, which does not return while such a box is
    // open. Being local, it stops answering on return.
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
        }
    });
    timer.start();
    action();
}

// Goes through nanoseconds because elapsed() would give whole milliseconds: 2,500,000 ns becomes
// 2.5.
double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void BM_DeleteFolderAndUndo(benchmark::State& state) {
    static XMLParamEditor& w = shown_window_with_library(QStringLiteral("tree_changes.libx"), large());
    // An element's parent is the Items container, and that container's parent is the folder. The
    // folder is held as a document element because its tree row does not survive a rebuild.
    const xml::ElementPtr folder = w.workspace().all_items().first()->parent()->parent();
    double deleting = 0, undoing = 0;
    for (auto _ : state) {
        // Looked up by Guid in every round, since the undo of the round before has replaced the
        // rows and an older pointer would dangle.
        QTreeWidgetItem* row = w.tree_panel().guid_to_itemwidget().value(folder->get(u"Guid"));
        QElapsedTimer t;
        t.start();
        answering_yes([&] { w.tree_panel()._delete_tree_items({row}); });
        deleting += ms(t);
        // Restarting from zero keeps the deletion out of the undo's figure.
        t.restart();
        w.undo_action();
        undoing += ms(t);
        // The next round also depends on this, as its lookup would yield a null row for a missing
        // Guid.
        if (!w.tree_panel().guid_to_itemwidget().contains(folder->get(u"Guid")))
            state.SkipWithError("the folder did not come back");
    }
    // The benchmark's own time covers both steps together; these counters split it into averages
    // per round.
    state.counters["delete_ms"] = deleting / double(state.iterations());
    state.counters["undo_ms"] = undoing / double(state.iterations());
}
BENCHMARK(BM_DeleteFolderAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DisconnectLibrary(benchmark::State& state) {
    static XMLParamEditor& w = shown_window_with_library(QStringLiteral("tree_changes.libx"), large());
    test::SyntheticLibraryOptions small;
    small.elements = 50;
    small.seed = 7;
    const QString second = test::synthetic_libx_for_process(QStringLiteral("tree_changes_second.libx"), small);
    for (auto _ : state) {
        state.PauseTiming();
        answering_yes([&] { w._add_library_path(second); });
        // Row 0 is the large library, so the one just added is row 1. It can only be fetched after
        // the adding, which stays untimed.
        QTreeWidgetItem* row = w.tree_panel().tree_elems()->topLevelItem(1);
        state.ResumeTiming();
        answering_yes([&] { w._disconnect_library(row); });
        // One source left is also the starting state the next round needs for row 1 to be the
        // second library again.
        if (w.workspace().sources().size() != 1)
            state.SkipWithError("not disconnected");
    }
}
BENCHMARK(BM_DisconnectLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every element into one of two folders in turn, so that each run moves them all.
void BM_FolderLayoutInWindow(benchmark::State& state) {
    static XMLParamEditor& w = shown_window_with_library(QStringLiteral("tree_changes.libx"), large());
    const xml::ElementPtr body = w.workspace().sources().first()->body;
    QList<xml::ElementPtr> folders;
    // Only folders have an Items child, which tells them from elements. The loop keeps the first
    // two, and the indexing by round below needs both.
    for (const xml::ElementPtr& item : body->iter(u"Item"))
        if (item->find(u"Items") && folders.size() < 2)
            folders.append(item);
    OrganizationData data;
    data.elements = w.workspace().all_items();
    data.simple_mode = true;
    data.target_meta = w.workspace().sources().first();
    int round = 0;
    for (auto _ : state) {
        // Three rounds take folders 0, 1 and 0, so no round targets the folder that the one before
        // has just filled.
        data.target_folder = folders[round++ % 2];
        answering_yes([&] { w._execute_organize_by_param(data); });
    }
}
BENCHMARK(BM_FolderLayoutInWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
