// The bulk-edit dialog's parameter operations and renames over 20,000 filtered elements with 30
// parameters each, in the real window: each from its button (questions answered Yes) to the
// rebuilt overview, its planning alone, and its undo. A whole group of 30 parameters is renamed
// over 20,000 elements held in memory.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/dedupe_options_dialog.h"
#include "dialogs/parameter_merge_dialog.h"
#include "main_window/xml_param_editor.h"
#include "planning/bulk_parameter_ops.h"
#include "planning/bulk_rename.h"
#include "support/synthetic_library.h"
#include "support/widgets/modal_driver.h"
#include "ui_bench_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace kolmo;
using Clock = std::chrono::steady_clock;

// One window serves all the benchmarks here, so each has to hand the library back as it found it;
// `run_with_undo` does that by undoing after every operation.
XMLParamEditor& loaded_window() {
    static XMLParamEditor& w = shown_window_all_filtered(QStringLiteral("operations.libx"));
    return w;
}

BulkEditDialog& dialog() {
    // Unlike the dialogs built on `one_group_elements()`, this one works on the window's filtered
    // elements. It starts with no row selected by this function: benchmarks that need a selection
    // make it in their prepare step.
    static BulkEditDialog* dlg = [] {
        XMLParamEditor& w = loaded_window();
        return new BulkEditDialog(w, w.workspace().filtered_elements());
    }();
    return *dlg;
}

// 20,000 elements whose 30 parameters all belong to one group.
QList<xml::ElementPtr>& one_group_elements() {
    // Built once and kept outside the window's library. Both group-rename benchmarks work on these
    // same elements, so a rename that was not undone would leave the second one without the group
    // it looks for.
    static QList<xml::ElementPtr> elements = [] {
        QList<xml::ElementPtr> out;
        for (int i = 0; i < 20000; ++i) {
            xml::ElementPtr item = xml::Element::create(QStringLiteral("Item"));
            item->set(QStringLiteral("Guid"), QStringLiteral("grp%1").arg(i));
            item->set(QStringLiteral("Caption"), QStringLiteral("Элемент %1").arg(i));
            xml::ElementPtr props = item->sub(QStringLiteral("Properties"));
            for (int j = 0; j < 30; ++j) {
                xml::ElementPtr prop = props->sub(QStringLiteral("Property"));
                // The part before "|" is the group that the group renames replace, and the number
                // keeps the 30 names distinct within an element.
                prop->set(QStringLiteral("Name"), QStringLiteral("Группа|Параметр %1").arg(j));
                prop->set(QStringLiteral("Value"), QString::number((i + j) % 17));
                // Every fifth parameter goes without a tag: j = 4, 9, 14, 19, 24 and 29, which
                // leaves 24 tagged and 6 untagged per element.
                if (j % 5 != 4)
                    prop->set(QStringLiteral("Tag"), QStringLiteral("G%1").arg(j));
            }
            out.append(item);
        }
        return out;
    }();
    return elements;
}

// Replaces the selection with the rows whose full name matches exactly; a name without a row is
// skipped silently. Rows are selected one by one, so each match is a selection change of its own,
// not one change for the whole list.
void select_rows(BulkEditDialog& dlg, const QStringList& full_names) {
    dlg.widgets().params_table->clearSelection();
    for (int i = 0; i < dlg.widgets().params_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = dlg.widgets().params_table->topLevelItem(i);
        if (const ParamRowDataPtr d = BulkEditDialog::row_data(item); d && full_names.contains(d->full_name))
            item->setSelected(true);
    }
}

// The entries models a selection replaced: the last ones to hold what the benchmark's undo put back.
void free_deferred() {
    // Objects passed to deleteLater() wait for an event loop to free them. Naming the
    // DeferredDelete type delivers those events at once, and the null receiver covers all objects
    // of this thread. Called in a prepare step, it keeps that freeing out of the operation's own
    // figure.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every question is answered Yes, every report closed; `on_dialog` answers an option dialog.
void answered(const std::function<void()>& action, const std::function<void(QDialog*)>& on_dialog = {}) {
    test::drive_modals(action, [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // A box without a Yes button yields null here and counts as a report, which is closed.
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->close();
            // QMessageBox is itself a QDialog, so without this return a message box would also
            // reach `on_dialog`, whose callers cast to their own dialog type and use the result
            // directly.
            return;
        }
        // The handler is optional, and calling an empty std::function would throw, hence the
        // second test.
        if (auto* d = qobject_cast<QDialog*>(modal); d && on_dialog)
            on_dialog(d);
    });
}

// The double-based duration keeps fractions of a millisecond: 1,500 microseconds become 1.5.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the operation and its undo once per iteration; reports both and the planning alone.
void run_with_undo(benchmark::State& state, XMLParamEditor& w, const std::function<void()>& prepare,
                   const std::function<void()>& operation, const std::function<void()>& planning) {
    // Timing is never paused, so the benchmark's own iteration time also includes `prepare`; these
    // sums separate the three parts of interest.
    double op_ms = 0, undo_ms = 0, plan_ms = 0;
    for (auto _ : state) {
        // Runs in every round because the operation and its undo may leave the dialog's rows,
        // selection or inputs different from what the next round needs.
        prepare();
        Clock::time_point start = Clock::now();
        // Planned before the operation, while the elements still have the names and values the
        // plan is made from. It must not change them, as the undo below is meant for the operation
        // alone.
        planning();
        plan_ms += ms_since(start);
        start = Clock::now();
        operation();
        op_ms += ms_since(start);
        start = Clock::now();
        // The check covers an operation that recorded nothing, such as a deduplication that finds
        // no duplicates. One step is taken back per round, so an operation has to be a single undo
        // step for the next round to start from the same library.
        if (w.workspace().undo_manager().can_undo())
            w.undo_action();
        undo_ms += ms_since(start);
    }
    using benchmark::Counter;
    // Each sum is divided by the iteration count: rounds of 400 and 440 ms give 420.
    state.counters["op_ms"] = Counter(op_ms, Counter::kAvgIterations);
    state.counters["plan_ms"] = Counter(plan_ms, Counter::kAvgIterations);
    state.counters["undo_ms"] = Counter(undo_ms, Counter::kAvgIterations);
}

// Full names as the overview rows hold them, group and parameter joined by "|"; `select_rows`
// compares them exactly, so a different spelling would select nothing.
const QString FIRST = QStringLiteral("Группа 1|Параметр 1");
const QString SECOND = QStringLiteral("Группа 2|Параметр 2");

void BM_CreateInEveryElement(benchmark::State& state) {
    BulkEditDialog& dlg = dialog();
    XMLParamEditor& w = loaded_window();
    run_with_undo(
        state, w,
        [&] {
            // The inputs are filled again each round, so a creation does not depend on what the
            // previous one left in them. The planning call gets the same group, name and value,
            // which makes its figure comparable with the operation's.
            dlg.widgets().new_group_cb->setEditText(QStringLiteral("Новая"));
            dlg.widgets().new_param_le->setText(QStringLiteral("Параметр"));
            dlg.widgets().new_value_le->setEditText(QStringLiteral("1"));
        },
        [&] { answered([&] { dlg.create_new_parameter(); }); },
        [&] { plan_parameter_creation(dlg.state().filtered_elements, QStringLiteral("Новая"), QStringLiteral("Параметр"), "1", ""); });
}
BENCHMARK(BM_CreateInEveryElement)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Delete(benchmark::State& state) {
    BulkEditDialog& dlg = dialog();
    XMLParamEditor& w = loaded_window();
    // The refresh comes first because the previous round's undo changed the elements after the
    // dialog had rebuilt its rows; the row to delete has to exist again before it can be selected.
    run_with_undo(
        state, w, [&] { dlg.refresh_table(); select_rows(dlg, {FIRST}); free_deferred(); },
        [&] { answered([&] { dlg.request_selected_parameter_delete(); }); }, [] {});   // no planning: one question
    // The last undo came after the last rebuild, so the shared dialog is refreshed once more for
    // the benchmarks that follow.
    dlg.refresh_table();
}
BENCHMARK(BM_Delete)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MergeTwo(benchmark::State& state) {
    BulkEditDialog& dlg = dialog();
    XMLParamEditor& w = loaded_window();
    run_with_undo(
        state, w, [&] { dlg.refresh_table(); select_rows(dlg, {FIRST, SECOND}); },
        [&] {
            // The option dialog is filled in and accepted from the callback while
            // `merge_parameters` waits on it. The target name matches the one given to the
            // planning below.
            answered([&] { dlg.merge_parameters(); }, [](QDialog* d) {
                auto* merge = qobject_cast<ParameterMergeDialog*>(d);
                merge->widgets().param_name_combo->setEditText(QStringLiteral("Итог"));
                merge->widgets().tag_combo->setEditText(QString());
                merge->accept();
            });
        },
        [&] {
            QList<MergeSource> sources;
            // Reads the selection that `prepare` has just made, so FIRST and SECOND become two
            // sources. The row data needs no null check, as `select_rows` picks only rows that
            // have it. Collecting the sources counts towards the planning time.
            for (QTreeWidgetItem* item : dlg.widgets().params_table->selectedItems()) {
                const ParamRowDataPtr d = BulkEditDialog::row_data(item);
                sources.append({d->group, d->param_name, d->elements});
            }
            // DoNotOptimize keeps the compiler from discarding the otherwise unused plan size.
            benchmark::DoNotOptimize(plan_parameter_merge(sources, QStringLiteral("Группа 1"), QStringLiteral("Итог"), {}).plans.size());
        });
}
BENCHMARK(BM_MergeTwo)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DedupeTwo(benchmark::State& state) {
    BulkEditDialog& dlg = dialog();
    XMLParamEditor& w = loaded_window();
    // The synthetic library holds no duplicates: this is the full pass that finds none.
    run_with_undo(
        state, w, [&] { dlg.refresh_table(); select_rows(dlg, {FIRST, SECOND}); },
        [&] {
            answered([&] { dlg.dedupe_selected_parameters(); }, [](QDialog* d) {
                // The mode is set before accept(), which ends the dialog.
                qobject_cast<DedupeOptionsDialog*>(d)->widgets().mode_tag_rb->setChecked(true);
                d->accept();
            });
        },
        [] {});
}
BENCHMARK(BM_DedupeTwo)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RenameOneParameter(benchmark::State& state) {
    BulkEditDialog& dlg = dialog();
    XMLParamEditor& w = loaded_window();
    // The dialog is modal: a rename starts from rows that show the elements as they are.
    run_with_undo(
        state, w, [&] { dlg.refresh_table(); },
        [&] {
            answered([&] {
                // Takes the full name as well as its two parts; all three must describe the same
                // row, here FIRST. The planning below uses the full new name instead, with the
                // group unchanged.
                dlg.rename_parameter_name(FIRST, QStringLiteral("Группа 1"), QStringLiteral("Параметр 1"),
                                          QStringLiteral("Переименован"));
            });
        },
        [&] { plan_parameter_rename(dlg.state().filtered_elements, FIRST, QStringLiteral("Группа 1|Переименован")); });
}
BENCHMARK(BM_RenameOneParameter)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same rename from "✎ Параметры" with its row selected: the selection follows the renamed row
// and the entries side shows its 20,000 occurrences again.
void BM_RenameSelectedParameter(benchmark::State& state) {
    // Differs from the previous benchmark in the selected row, so the two operation times together
    // show what carrying the selection and its entries adds.
    BulkEditDialog& dlg = dialog();
    XMLParamEditor& w = loaded_window();
    run_with_undo(
        state, w, [&] { dlg.refresh_table(); select_rows(dlg, {FIRST}); free_deferred(); },
        [&] {
            answered([&] {
                dlg.rename_parameter_name(FIRST, QStringLiteral("Группа 1"), QStringLiteral("Параметр 1"),
                                          QStringLiteral("Переименован"));
            });
        },
        [] {});
    // Brings the shared dialog's rows back in line with the elements after the final undo.
    dlg.refresh_table();
}
BENCHMARK(BM_RenameSelectedParameter)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RenameThirtyParameterGroup(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    // A dialog of its own, since these elements are not among the window's filtered ones. It is
    // still built on the window, whose undo takes the rename back. Being static, it is constructed
    // once even if the benchmark function is entered again.
    static BulkEditDialog* dlg = new BulkEditDialog(w, one_group_elements());
    run_with_undo(
        state, w, [&] { dlg->refresh_table(); },
        [&] { answered([&] { dlg->rename_parameter_group_all(QStringLiteral("Группа"), QStringLiteral("Новая группа")); }); },
        [&] { plan_group_rename(one_group_elements(), QStringLiteral("Группа"), QStringLiteral("Новая группа")); });
    state.counters["rows"] = dlg->widgets().params_table->topLevelItemCount();
}
BENCHMARK(BM_RenameThirtyParameterGroup)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same from "✎ Группа параметров" with all 30 rows selected: the selection follows them.
void BM_RenameSelectedGroup(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    // Separate from the previous benchmark's dialog, though both edit the same elements; the
    // refresh in the prepare step brings its rows up to date with them.
    static BulkEditDialog* dlg = new BulkEditDialog(w, one_group_elements());
    // Repeats the name pattern of `one_group_elements()` and must change along with it. The names
    // carry the old group, so they match again only after the previous round's rename was undone
    // and the rows were refreshed.
    QStringList all;
    for (int j = 0; j < 30; ++j)
        all << QStringLiteral("Группа|Параметр %1").arg(j);
    run_with_undo(
        state, w, [&] { dlg->refresh_table(); select_rows(*dlg, all); free_deferred(); },
        [&] { answered([&] { dlg->rename_parameter_group_all(QStringLiteral("Группа"), QStringLiteral("Новая группа")); }); },
        [] {});
    // Read after the final undo, with no new selection made since the last rename, so it reflects
    // how many rows stayed selected.
    state.counters["selected"] = int(dlg->widgets().params_table->selectedItems().size());
}
BENCHMARK(BM_RenameSelectedGroup)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
