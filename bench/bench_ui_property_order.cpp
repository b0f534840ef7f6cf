// The property order over 20,000 filtered elements with 50 parameters each, in a loaded workspace:
// opening the dialog (key statistics and tree), the key statistics alone, and one apply that puts
// every element into another order and files the changed elements again, and that re-index alone.
#include "dialogs/property_order/property_order_dialog.h"
#include "dialogs/property_order/property_order_tree_widget.h"
#include "params/property_order_tree.h"
#include "support/item_builder.h"
#include "support/widgets/stub_editor_services.h"
#include "support/workspace_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

// Parameters drawn from 200 names over 10 groups; three in four carry a tag, every fifth tag with a
// value-editor description.
struct LoadedElements {
    test::StubEditorServices editor;
    QList<xml::ElementPtr> elements;

    LoadedElements(int count, int parameters) {
        const xml::ElementPtr body = xml::Element::create(QStringLiteral("Body"));
        const xml::ElementPtr items = body->sub(QStringLiteral("Items"));
        elements.reserve(count);
        for (int i = 0; i < count; ++i) {
            QList<test::PropFields> props;
            for (int j = 0; j < parameters; ++j) {
                const int p = (i * 7 + j * 13) % 200;
                std::optional<QString> tag;
                if (p % 4 != 0)
                    tag = QStringLiteral("T%1").arg(p) + (p % 5 == 0 ? QStringLiteral(" info float|мм|false") : QString());
                props.append({QStringLiteral("Группа %1|Параметр %2").arg(p % 10).arg(p), QString::number(i + j), tag});
            }
            const xml::ElementPtr e = test::make_item(QStringLiteral("guid-%1").arg(i), QStringLiteral("Элемент %1").arg(i), props);
            items->append(e);
            elements.append(e);
        }
        test::adopt_libraries(editor.ws, {body});
        editor.ws.set_filter({elements});
    }
};

// Clicks the button and closes the box it ends with at once; returns the box's text.
QString report_of(QPushButton* button) {
    QString text;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    timer.start();
    button->click();
    return text;
}

LoadedElements& loaded() {
    static LoadedElements set(20000, 50);
    return set;
}

void BM_OpenDialog(benchmark::State& state) {
    LoadedElements& set = loaded();
    for (auto _ : state) {
        PropertyOrderDialog dialog(nullptr, &set.editor, set.elements);
        benchmark::DoNotOptimize(dialog.widgets().tree->topLevelItemCount());
    }
}
BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeyStatistics(benchmark::State& state) {
    LoadedElements& set = loaded();
    for (auto _ : state) {
        const PropertyKeyInfo info = _build_key_info(set.elements);
        state.counters["tags"] = double(info.tag_info.size());
        state.counters["names"] = double(info.name_info.size());
    }
}
BENCHMARK(BM_KeyStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each run first moves the top group row to the end, so every element needs another order.
// round1_ms to round3_ms: each run alone.
void BM_Apply(benchmark::State& state) {
    LoadedElements& set = loaded();
    PropertyOrderDialog dialog(nullptr, &set.editor, set.elements);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dialog.widgets().tree->setCurrentItem(dialog.widgets().tree->topLevelItem(0));
        for (int i = 1; i < dialog.widgets().tree->topLevelItemCount(); ++i)
            dialog._move_selected(1);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const QString report = report_of(dialog.widgets().apply_btn);
        state.PauseTiming();
        state.counters[QStringLiteral("round%1_ms").arg(++round).toStdString()] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["changed"] = report.section(QLatin1Char(' '), 3, 3).toDouble();
        state.ResumeTiming();
    }
    const ItemRecord* record = set.editor.ws.params().item_props.find(QStringLiteral("guid-0"));
    state.counters["names_of_first"] = record ? double(record->size()) : 0.0;
}
BENCHMARK(BM_Apply)->Unit(benchmark::kMillisecond)->Iterations(3);

// The one batch re-index an apply ends with, alone: all 20,000 elements filed again.
void BM_ReindexAll(benchmark::State& state) {
    LoadedElements& set = loaded();
    for (auto _ : state)
        static_cast<UndoContext&>(set.editor.ws)._reindex_elements(set.elements);
}
BENCHMARK(BM_ReindexAll)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
