// Element paste in the real window: a copied folder of 5,000 elements (a 4 KB model each) pasted
// from a .libx holding it into another .libx of 20,000 elements × 30 parameters, from the call to the closed
// summary: census, file plan, the target archive's rewrite, type merge, insertion and the rebuild.
// Every model name clashes with the target's, so each file is renamed. The paste is undone between
// runs, outside the timing; the second benchmark times that undo, the third the redo after it.
// The "[Paste] " console lines go to a file.
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/stdout_capture.h"
#include "support/synthetic_library.h"
#include "ui_bench_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

test::SyntheticLibraryOptions library(int elements, int folders, quint32 seed) {
    test::SyntheticLibraryOptions o;
    o.elements = elements;
    o.parameters = 30;
    o.folders = folders;
    o.krvt_types = 20;
    o.model_bytes = 4096;
    o.seed = seed;
    return o;
}

XMLParamEditor& loaded_window() {
    static XMLParamEditor& w = []() -> XMLParamEditor& {
        // The source holds the one folder of 5,000 that is copied; the target 20,000 in four folders.
        XMLParamEditor& win = shown_window_with_library(QStringLiteral("source.libx"), library(5000, 1, 1));
        const QString target = test::synthetic_libx_for_process(QStringLiteral("target.libx"), library(20000, 4, 2));
        test::StdoutCapture console;
        answered_at_once([&] { win._add_library_path(target); });
        return win;
    }();
    return w;
}

// Answers the paste's boxes: keep the GUIDs (or give new ones on a clash), close the summary.
void answering_paste(const std::function<void()>& action) {
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        const QString wanted = box->windowTitle() == QStringLiteral("GUID") ? QStringLiteral("Нет")
                                                                            : QStringLiteral("Добавить с новыми GUID");
        for (QAbstractButton* b : box->buttons())
            if (b->text() == wanted) {
                b->click();
                return;
            }
        if (box->defaultButton())
            box->defaultButton()->click();   // the confirmation's Yes
        else
            box->accept();
    });
    timer.start();
    action();
}

// The window with the source's folder of 5,000 in its copy buffer.
XMLParamEditor& window_with_folder_copied() {
    XMLParamEditor& w = loaded_window();
    QTreeWidgetItem* folder = w.tree_panel().tree_elems()->topLevelItem(0)->child(0);
    test::StdoutCapture console;
    answered_at_once([&] { w._copy_tree_items({folder}); });
    return w;
}

void paste_into_target(XMLParamEditor& w) {
    test::StdoutCapture console;
    answering_paste([&] { w._paste_tree_items(w.tree_panel().tree_elems()->topLevelItem(1)); });
}

void BM_PasteFolderOf5000IntoArchiveOf20000(benchmark::State& state) {
    XMLParamEditor& w = window_with_folder_copied();
    qsizetype pasted = 0;
    qsizetype rows_after = 0;
    for (auto _ : state) {
        test::StdoutCapture console;
        answering_paste([&] { w._paste_tree_items(w.tree_panel().tree_elems()->topLevelItem(1)); });
        state.PauseTiming();
        pasted = w.workspace().undo_manager().undo_stack().size();
        rows_after = w.tree_panel().tree_elems()->topLevelItem(1)->childCount();
        answered_at_once([&] { w.undo_action(); });
        state.ResumeTiming();
    }
    state.counters["elements"] = double(_count_child_items(w._copy_buffer()->entries.first().xml_element));
    state.counters["model_files"] = double(w._copy_buffer()->all_content_files.size());
    state.counters["steps_recorded"] = double(pasted);
    state.counters["target_top_rows"] = double(rows_after);
}
BENCHMARK(BM_PasteFolderOf5000IntoArchiveOf20000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Its undo alone: the files out of the archive, the copies out of the tree, the rows and the
// parameter index brought along. The paste before each round is not timed.
void BM_UndoPasteOfFolderOf5000(benchmark::State& state) {
    XMLParamEditor& w = window_with_folder_copied();
    for (auto _ : state) {
        state.PauseTiming();
        paste_into_target(w);
        state.ResumeTiming();
        answered_at_once([&] { w.undo_action(); });
    }
}
BENCHMARK(BM_UndoPasteOfFolderOf5000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Its redo alone: the files back into the archive, the copies back into the tree, the rows and
// the parameter index brought along. The paste and the undo before each round, and the undo
// after it, are not timed.
void BM_RedoPasteOfFolderOf5000(benchmark::State& state) {
    XMLParamEditor& w = window_with_folder_copied();
    for (auto _ : state) {
        state.PauseTiming();
        paste_into_target(w);
        answered_at_once([&] { w.undo_action(); });
        state.ResumeTiming();
        answered_at_once([&] { w.redo_action(); });
        state.PauseTiming();
        answered_at_once([&] { w.undo_action(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RedoPasteOfFolderOf5000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
