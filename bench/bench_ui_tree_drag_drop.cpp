// Drag and drop in the element tree of a 20,000-element library: the verdict that every drag-move
// event computes with 5,000 dragged rows, a confirmed drop of 1,000 rows with its one rebuild, and
// the undo and redo of a one-row move in a library of 30 parameters an element.
#include "library/xml_parse.h"
#include "main_window/main_elements_tree_widget.h"
#include "dialogs/tree_rows.h"
#include "main_window/element_tree_panel.h"
#include "main_window/xml_param_editor.h"
#include "support/widgets/modal_driver.h"
#include "support/workspace_access.h"
#include "support/workspace_fixture.h"
#include "support/synthetic_library.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>

#include "thread_time.h"

#include <benchmark/benchmark.h>


namespace {

using namespace kolmo;

constexpr int ELEMENTS = 20000;

xml::ElementPtr fresh_body(int parameters) {
    static QHash<int, QByteArray> libraries;
    QByteArray& bytes = libraries[parameters];
    if (bytes.isEmpty()) {
        test::SyntheticLibraryOptions o;
        o.elements = ELEMENTS;
        o.parameters = parameters;
        o.folders = 20;
        bytes = test::synthetic_library_xml(o);
    }
    auto root = xml::parse_xml_bytes(bytes);
    if (!root)
        qFatal("synthetic library does not parse");
    return (*root)->find(u"Body");
}

// The window with the library in its tree and `dragged` element rows selected, spread over the tree.
struct Loaded {
    XMLParamEditor w;
    QTreeWidgetItem* target = nullptr;   // the first folder row, "Папка 1"
    explicit Loaded(int dragged, int parameters = 2) {
        test::adopt_libraries(w.workspace(), {fresh_body(parameters)});
        w._refresh_tree_and_collect(false);
        w.show();
        QList<QTreeWidgetItem*> elements;
        walk_tree_rows(w.tree_panel().tree_elems(), [&](QTreeWidgetItem* row) {
            if (tree_row_kind(row) == ROW_KIND_ITEM)
                elements.append(row);
            else if (!target && tree_row_kind(row) == ROW_KIND_FOLDER)
                target = row;
        });
        const int step = int(elements.size()) / dragged;
        for (int i = 0; i < dragged; ++i)
            elements[i * step]->setSelected(true);
        w.tree_panel().tree_elems()->scrollToItem(target);
    }
    QPoint target_point() const { return w.tree_panel().tree_elems()->visualItemRect(target).center(); }
};

void BM_DragMoveVerdict(benchmark::State& state) {
    Loaded loaded(int(state.range(0)));
    QMimeData mime;
    const QDropEvent event(QPointF(loaded.target_point()), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    MainElementsTreeWidget* tree = loaded.w.tree_panel().tree_elems();
    for (auto _ : state) {
        // What a drag-move event of the tree's own drag works out: the dragged rows, then the verdict.
        const bool accepted = tree->_is_transfer_drop(&event, loaded.w.tree_panel()._ordered_tree_selection(tree->selectedItems()));
        if (!accepted)
            state.SkipWithError("the drop was refused");
        benchmark::DoNotOptimize(accepted);
    }
}
BENCHMARK(BM_DragMoveVerdict)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_DropRows(benchmark::State& state) {
    QMimeData mime;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<Loaded>(int(state.range(0)));
        // As opening the library builds it: the drop's refresh then brings the index along.
        test::access(loaded->w.workspace()).rebuild_parameter_index([] {});
        MainElementsTreeWidget* tree = loaded->w.tree_panel().tree_elems();
        QDropEvent drop(QPointF(loaded->target_point()), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QTreeWidgetItem* before = tree->topLevelItem(0);
        before->setData(0, Qt::UserRole + 50, true);
        state.ResumeTiming();

        test::drive_modals([&] { tree->_transfer_drop_event(&drop); }, [](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(QMessageBox::Yes)->click();
        });
        // The rows follow from the event loop, once.
        while (tree->topLevelItem(0)->data(0, Qt::UserRole + 50).toBool())
            QCoreApplication::processEvents();

        state.PauseTiming();
        if (!drop.isAccepted() || loaded->w.workspace().undo_manager().undo_stack().size() != std::min<qsizetype>(50, state.range(0)))
            state.SkipWithError("the rows were not moved");
        loaded.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DropRows)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

using bench::ms_of;

// One row moved into a folder, then its undo and redo, each with the rebuild it brings.
void BM_UndoRedoMove(benchmark::State& state) {
    Loaded loaded(1, 30);
    // As opening the library builds it.
    test::access(loaded.w.workspace()).rebuild_parameter_index([] {});
    QMimeData mime;
    QDropEvent drop(QPointF(loaded.target_point()), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    test::drive_modals([&] { loaded.w.tree_panel().tree_elems()->_transfer_drop_event(&drop); }, [](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->button(QMessageBox::Yes)->click();
    });
    QCoreApplication::processEvents();
    if (!loaded.w.workspace().undo_manager().can_undo()) {
        state.SkipWithError("the row was not moved");
        return;
    }
    double undo_ms = 0, redo_ms = 0;
    for (auto _ : state) {
        undo_ms += ms_of([&] {
            loaded.w.undo_step();
            QCoreApplication::processEvents();
        });
        redo_ms += ms_of([&] {
            loaded.w.redo_step();
            QCoreApplication::processEvents();
        });
    }
    state.counters["undo_ms"] = undo_ms / double(state.iterations());
    state.counters["redo_ms"] = redo_ms / double(state.iterations());
}
BENCHMARK(BM_UndoRedoMove)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
