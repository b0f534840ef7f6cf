// The bulk-edit dialog over 20,000 filtered elements with 30 parameters each, in the real window:
// opening it (construction and the first overview; also over 100,000), a refresh that carries a
// selection over, the entries following the overview's selection in the shown dialog (one more row
// with 29 selected, all 30 at once; 20,000 and 100,000 elements, with plain tags and with tags that
// 25 parameters of each element share in groups of 4-5), and, over an overview of 2,000 rows, a
// search keystroke and the same-tag selection. The selections are timed twice: as the first of a
// dialog just opened (one round per dialog, each round reported, with their median), and again and
// again in one dialog. main_cpu_ms is the processor time of the main thread per selection.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "main_window/xml_param_editor.h"
#include "workspace/param_entries_table_model.h"
#include "support/synthetic_library.h"
#include "support/widgets/modal_driver.h"
#include "thread_time.h"
#include "ui_bench_window.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTest>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

XMLParamEditor& loaded_window() {
    static XMLParamEditor& w = shown_window_all_filtered(QStringLiteral("bulk.libx"));
    return w;
}

// 20,000 elements whose 30 parameters spread over 2,000 names, each with its own tag: 2,000 rows.
QList<xml::ElementPtr>& wide_elements() {
    static QList<xml::ElementPtr> elements = [] {
        QList<xml::ElementPtr> out;
        for (int i = 0; i < 20000; ++i) {
            xml::ElementPtr item = xml::Element::create(QStringLiteral("Item"));
            item->set(QStringLiteral("Guid"), QStringLiteral("w%1").arg(i));
            item->set(QStringLiteral("Caption"), QStringLiteral("Элемент %1").arg(i));
            xml::ElementPtr props = item->sub(QStringLiteral("Properties"));
            for (int j = 0; j < 30; ++j) {
                const int p = (i * 30 + j) % 2000;
                xml::ElementPtr prop = props->sub(QStringLiteral("Property"));
                prop->set(QStringLiteral("Name"), QStringLiteral("Группа %1|Параметр %2").arg(p % 40).arg(p));
                prop->set(QStringLiteral("Value"), QString::number((i + j) % 17));
                prop->set(QStringLiteral("Tag"), QStringLiteral("T%1").arg(p % 1000));
            }
            out.append(item);
        }
        return out;
    }();
    return elements;
}

XMLParamEditor& large_window() {
    static XMLParamEditor& w = shown_window_all_filtered(QStringLiteral("bulk100k.libx"), 100000);
    return w;
}

void BM_OpenDialog(benchmark::State& state) {
    XMLParamEditor& w = state.range(0) > 20000 ? large_window() : loaded_window();
    int rows = 0;
    for (auto _ : state) {
        auto dlg = std::make_unique<BulkEditDialog>(w, w.workspace().filtered_elements());
        state.PauseTiming();
        rows = dlg->widgets().params_table->topLevelItemCount();
        dlg.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["elements"] = double(w.workspace().filtered_elements().size());
}
BENCHMARK(BM_OpenDialog)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The window the selection cases work on: 20,000 or 100,000 elements, plain or shared tags.
XMLParamEditor& selection_window(int elements, bool shared_tags) {
    if (elements > 20000 && shared_tags) {
        static XMLParamEditor& w = shown_window_all_filtered(QStringLiteral("bulk100k_shared.libx"), 100000, true);
        return w;
    }
    if (elements > 20000)
        return large_window();
    if (shared_tags) {
        static XMLParamEditor& w = shown_window_all_filtered(QStringLiteral("bulk_shared.libx"), 20000, true);
        return w;
    }
    return loaded_window();
}

// The dialog shown, as the user sees it while selecting.
void show_dialog(BulkEditDialog& dlg) {
    dlg.show();
    if (!QTest::qWaitForWindowExposed(&dlg))
        qFatal("the bulk-edit dialog was not shown");
}

// Selects the overview rows [first, last] as one change, as a Ctrl+click or a Shift+click does;
// what the old entries model leaves to be freed, and what the shown dialog does with the posted
// events (layout, painting), is counted too, since the user waits for it as well.
void select_row_range(QTreeWidget& tree, int first, int last) {
    QAbstractItemModel* m = tree.model();
    tree.selectionModel()->select(QItemSelection(m->index(first, 0), m->index(last, m->columnCount() - 1)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void clear_rows(QTreeWidget& tree) {
    tree.clearSelection();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void selection_counters(benchmark::State& state, const BulkEditDialog& dlg) {
    state.counters["selected"] = double(dlg.widgets().params_table->selectedItems().size());
    state.counters["entries"] = double(dlg.state().current_entries.size());
    state.counters["marked"] = [&] {
        int n = 0;
        for (int r = 0; r < dlg.state().model->rowCount(); ++r)
            n += dlg.state().model->duplicate_level(r) > 0;
        return double(n);
    }();
}

// Both kinds of tags at one size; the larger size takes fewer iterations. With `Rounds`, each
// round is reported on its own, with their median.
template <int Elements, int Iterations, int Rounds = 1>
void selection_cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"elements", "shared_tags"})
        ->Args({Elements, 0})
        ->Args({Elements, 1})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Iterations);
    if (Rounds > 1)
        b->Repetitions(Rounds);
}

// One timed selection of the rows [first, last]; its main thread's processor time is added to `cpu_ms`.
void timed_selection(QTreeWidget& tree, int first, int last, double& cpu_ms) {
    cpu_ms += bench::ms_of([&] { select_row_range(tree, first, last); });
}

void selection_cpu_counter(benchmark::State& state, double cpu_ms) {
    state.counters["main_cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
}

void BM_SelectOneMoreRow(benchmark::State& state) {
    XMLParamEditor& w = selection_window(int(state.range(0)), state.range(1) != 0);
    BulkEditDialog dlg(w, w.workspace().filtered_elements());
    show_dialog(dlg);
    QTreeWidget& tree = *dlg.widgets().params_table;
    const int last = tree.topLevelItemCount() - 1;
    double cpu_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clear_rows(tree);
        select_row_range(tree, 0, last - 1);
        state.ResumeTiming();
        timed_selection(tree, last, last, cpu_ms);
    }
    selection_counters(state, dlg);
    selection_cpu_counter(state, cpu_ms);
}
BENCHMARK(BM_SelectOneMoreRow)->Apply(selection_cases<20000, 10>);
BENCHMARK(BM_SelectOneMoreRow)->Apply(selection_cases<100000, 5>);

void BM_SelectAllRowsAtOnce(benchmark::State& state) {
    XMLParamEditor& w = selection_window(int(state.range(0)), state.range(1) != 0);
    BulkEditDialog dlg(w, w.workspace().filtered_elements());
    show_dialog(dlg);
    QTreeWidget& tree = *dlg.widgets().params_table;
    double cpu_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clear_rows(tree);
        state.ResumeTiming();
        timed_selection(tree, 0, tree.topLevelItemCount() - 1, cpu_ms);
    }
    selection_counters(state, dlg);
    selection_cpu_counter(state, cpu_ms);
}
BENCHMARK(BM_SelectAllRowsAtOnce)->Apply(selection_cases<20000, 10>);
BENCHMARK(BM_SelectAllRowsAtOnce)->Apply(selection_cases<100000, 5>);

// The first selection of a dialog just opened, one round per dialog: with `one_more`, every row but
// the last selected untimed as one change, then the last alone; else every row at once.
void first_selection_rounds(benchmark::State& state, bool one_more) {
    XMLParamEditor& w = selection_window(int(state.range(0)), state.range(1) != 0);
    double cpu_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dlg = std::make_unique<BulkEditDialog>(w, w.workspace().filtered_elements());
        show_dialog(*dlg);
        QTreeWidget& tree = *dlg->widgets().params_table;
        const int last = tree.topLevelItemCount() - 1;
        if (one_more)
            select_row_range(tree, 0, last - 1);
        state.ResumeTiming();
        timed_selection(tree, one_more ? last : 0, last, cpu_ms);
        state.PauseTiming();
        selection_counters(state, *dlg);
        dlg.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    selection_cpu_counter(state, cpu_ms);
}

// The 30th row after 29 selected in one change, in a dialog just opened.
void BM_FirstDialogOneMoreRow(benchmark::State& state) {
    first_selection_rounds(state, true);
}
BENCHMARK(BM_FirstDialogOneMoreRow)->Apply(selection_cases<20000, 1, 9>);
BENCHMARK(BM_FirstDialogOneMoreRow)->Apply(selection_cases<100000, 1, 5>);

// All rows at once as the first selection of a dialog just opened.
void BM_FirstDialogAllRows(benchmark::State& state) {
    first_selection_rounds(state, false);
}
BENCHMARK(BM_FirstDialogAllRows)->Apply(selection_cases<20000, 1, 9>);
BENCHMARK(BM_FirstDialogAllRows)->Apply(selection_cases<100000, 1, 5>);

void BM_RefreshWithSelection(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    BulkEditDialog dlg(w, w.workspace().filtered_elements());
    for (int i = 0; i < 5; ++i)
        dlg.widgets().params_table->topLevelItem(i)->setSelected(true);
    for (auto _ : state)
        dlg.refresh_table();
    state.counters["selected"] = double(dlg.widgets().params_table->selectedItems().size());
}
BENCHMARK(BM_RefreshWithSelection)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchKeystroke2000Rows(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    BulkEditDialog dlg(w, wide_elements());
    QLineEdit* edit = dlg.widgets().params_search_le;
    for (auto _ : state) {
        state.PauseTiming();
        edit->setText(QStringLiteral("параметр 1"));
        edit->end(false);
        state.ResumeTiming();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        QApplication::sendEvent(edit, &key);
    }
    int visible = 0;
    for (int i = 0; i < dlg.widgets().params_table->topLevelItemCount(); ++i)
        visible += dlg.widgets().params_table->topLevelItem(i)->isHidden() ? 0 : 1;
    state.counters["rows"] = dlg.widgets().params_table->topLevelItemCount();
    state.counters["visible"] = visible;
}
BENCHMARK(BM_SearchKeystroke2000Rows)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SameTags2000Rows(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    BulkEditDialog dlg(w, wide_elements());
    int selected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dlg.widgets().params_table->clearSelection();
        dlg.widgets().params_table->topLevelItem(0)->setSelected(true);
        state.ResumeTiming();
        // The result box is closed as soon as it shows; the progress dialog is left alone.
        test::drive_modals([&] { dlg.select_same_tags(); }, [](QWidget* modal) {
            if (qobject_cast<QMessageBox*>(modal))
                modal->close();
        });
        state.PauseTiming();
        selected = int(dlg.widgets().params_table->selectedItems().size());
        state.ResumeTiming();
    }
    state.counters["rows"] = dlg.widgets().params_table->topLevelItemCount();
    state.counters["selected"] = selected;
}
BENCHMARK(BM_SameTags2000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
