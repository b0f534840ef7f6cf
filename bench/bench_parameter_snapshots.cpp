// One parameter edit over a whole library: capture every element's properties, change one value in
// each, find the changed elements and record the step (the snapshot protocol on the real
// workspace); and the change-history rows of a long journal.
#include "undo/history_table_rows.h"
#include "undo/parameter_snapshot_set.h"
#include "undo/undo_manager.h"
#include "workspace/library_workspace.h"

#include <benchmark/benchmark.h>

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

void BM_HistoryTable(benchmark::State& state) {
    UndoManager manager;
    for (int i = 0; i < state.range(0); ++i)
        manager.record_event(QStringLiteral("событие %1").arg(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(history_table(manager));
}

} // namespace

BENCHMARK(BM_CaptureChangeRecord)->Args({20000, 30})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryTable)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
