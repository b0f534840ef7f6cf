// The computed-parameter dialog over 20,000 elements with 30 parameters each: building it
// (catalogue, metadata, tag tree and all widgets), its two collectors alone, and one search
// keystroke that rebuilds the tag tree over a catalogue of 2,000 entries.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "support/item_builder.h"
#include "support/widgets/stub_editor_services.h"

#include <QLineEdit>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

// Parameters drawn from 2,000 (group, name, tag) combinations; every fifth a float with a unit,
// every seventh a list of three choices.
QList<xml::ElementPtr> elements_for(int count, int parameters) {
    QList<xml::ElementPtr> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        QList<test::PropFields> props;
        for (int j = 0; j < parameters; ++j) {
            const int p = (i * 31 + j * 67) % 2000;
            QString tag = QStringLiteral("P%1").arg(p);
            if (p % 5 == 0)
                tag += QStringLiteral(" info float|мм|false");
            else if (p % 7 == 0)
                tag += QStringLiteral(" combo \"Прямой|S|Гнутый|B|Иной|O\"");
            props.append({QStringLiteral("Группа %1|Параметр %2").arg(p % 12).arg(p), QString::number(i + j), tag});
        }
        out.append(test::make_item(QStringLiteral("guid-%1").arg(i), QStringLiteral("Элемент %1").arg(i), props));
    }
    return out;
}

const QList<xml::ElementPtr>& large_set() {
    static const QList<xml::ElementPtr> elements = elements_for(20000, 30);
    return elements;
}

test::StubEditorServices& services() {
    static test::StubEditorServices s;
    return s;
}

void BM_BuildDialog(benchmark::State& state) {
    const auto& elements = large_set();
    for (auto _ : state) {
        ComputedParameterDialog dialog(services(), elements);
        benchmark::DoNotOptimize(dialog.state().available_tags.size());
        state.PauseTiming();
        state.counters["catalogue"] = double(dialog.state().available_tags.size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildDialog)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CollectCatalogue(benchmark::State& state) {
    const auto& elements = large_set();
    for (auto _ : state)
        benchmark::DoNotOptimize(_collect_available_tags(elements, elements).size());
}
BENCHMARK(BM_CollectCatalogue)->Unit(benchmark::kMillisecond);

void BM_CollectMetadata(benchmark::State& state) {
    const auto& elements = large_set();
    for (auto _ : state)
        benchmark::DoNotOptimize(_collect_parameter_metadata(elements).groups.size());
}
BENCHMARK(BM_CollectMetadata)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
    ComputedParameterDialog dialog(services(), large_set());
    bool flip = false;
    for (auto _ : state) {
        dialog.widgets().tag_search_edit->setText(flip ? QStringLiteral("параметр 1") : QStringLiteral("параметр"));
        flip = !flip;
    }
    state.counters["catalogue"] = double(dialog.state().available_tags.size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
