// One parameter edit over a whole library: capture every element's properties, change one value in
// each, find the changed elements and record the step (the snapshot protocol on the real
// workspace); the paste of a 30-parameter group into every element, step by step, with its undo
// and redo; and the change-history rows of a long journal.
#include "params/props_paste_apply.h"
#include "params/props_paste_plan.h"
#include "undo/history_table_rows.h"
#include "undo/parameter_snapshot_set.h"
#include "undo/undo_manager.h"
#include "workspace/library_workspace.h"
#include "workspace/parameter_edit.h"
#include "props_group_buffer.h"
#include "thread_time.h"
#include "support/workspace_access.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace kolmo;

QList<xml::ElementPtr> make_items(int elements, int parameters) {
    QList<xml::ElementPtr> items;
    for (int i = 0; i < elements; ++i) {
        auto item = xml::Element::create(QStringLiteral("Item"));
        item->set(QStringLiteral("Guid"), QStringLiteral("guid-%1").arg(i));
        auto props = item->sub(QStringLiteral("Properties"));
        props->set(QStringLiteral("aType"), QStringLiteral("0"));
        for (int p = 0; p < parameters; ++p) {
            auto prop = props->sub(QStringLiteral("Property"));
            prop->set(QStringLiteral("Name"), QStringLiteral("Группа %1|Параметр %2").arg(p % 5).arg(p));
            prop->set(QStringLiteral("Value"), QString::number(i * parameters + p));
            prop->set(QStringLiteral("Tag"), QStringLiteral("Tag%1").arg(p));
        }
        items << item;
    }
    return items;
}

void BM_CaptureChangeRecord(benchmark::State& state) {
    const QList<xml::ElementPtr> items = make_items(int(state.range(0)), int(state.range(1)));
    LibraryWorkspace window;
    int round = 0;
    for (auto _ : state) {
        UndoManager manager;
        const ParameterSnapshotSet before = capture_parameter_snapshots(items);
        const QString value = QString::number(++round);
        for (const auto& item : items)
            item->find(u"Properties")->child(0)->set(QStringLiteral("Value"), value);
        QList<ParameterSnapshotChange> changes = changed_parameter_snapshots(before);
        benchmark::DoNotOptimize(
            manager.record_executed_command(std::make_shared<ParameterSnapshotCommand>(&window, std::move(changes))));
    }
}

using bench::ms_of;

// The window's paste without the window: plan, capture, paste, commit (one re-index, the step
// recorded), then the undo and the redo; a new step recorded after the undo frees the redo step.
void BM_PasteGroupUndoRedo(benchmark::State& state) {
    const PropsCopyBuffer buf = bench::group_buffer();
    for (auto _ : state) {
        state.PauseTiming();
        const QList<xml::ElementPtr> items = make_items(int(state.range(0)), int(state.range(1)));
        LibraryWorkspace context;
        test::access(context).rebuild_parameter_index(items, [] {});
        state.ResumeTiming();
        std::optional<PropsPastePlan> plan;
        std::optional<ParameterEdit> edit;
        state.counters["plan_ms"] = ms_of([&] { plan = _build_props_paste_plan(items, buf); });
        state.counters["capture_ms"] = ms_of([&] {
            QList<xml::ElementPtr> affected;
            for (const PropsPasteTarget& target : plan->plan)
                affected.append(target.element);
            edit.emplace(context, affected, QStringLiteral("Вставка группы"));
        });
        state.counters["apply_ms"] = ms_of([&] {
            PropsPasteApplier applier;
            for (const PropsPasteTarget& target : plan->plan)
                applier.apply(*target.element->find(u"Properties"), target.operations);
        });
        state.counters["commit_ms"] = ms_of([&] { edit->commit(); });
        state.counters["undo_ms"] = ms_of([&] { context.undo(); });
        state.counters["redo_ms"] = ms_of([&] { context.redo(); });
        context.undo();
        state.counters["new_step_ms"] = ms_of([&] {
            ParameterEdit one(context, {items.first()}, QStringLiteral("Одно значение"));
            items.first()->find(u"Properties")->child(0)->set(QStringLiteral("Value"), QStringLiteral("x"));
            one.commit();
        });
        state.PauseTiming();
        edit.reset();
        plan.reset();
        state.ResumeTiming();
    }
}

void BM_HistoryTable(benchmark::State& state) {
    UndoManager manager;
    for (int i = 0; i < state.range(0); ++i)
        manager.record_event(QStringLiteral("событие %1").arg(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(history_table(manager));
}

} // namespace

BENCHMARK(BM_CaptureChangeRecord)->Args({20000, 30})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteGroupUndoRedo)->Args({20000, 20})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HistoryTable)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
