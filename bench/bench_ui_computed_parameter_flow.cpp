// Computed parameters over 20,000 filtered elements with 30 parameters each, through the real
// window: the test run (the formula alone as well; both also over 100,000), a keystroke in the
// results filter, a source refresh that finds nothing changed, and the application in parameter
// mode as one undo step.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/xml_param_editor.h"
#include "workspace/computed_target.h"
#include "support/widgets/message_box_answers.h"
#include "ui_bench_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

const QString FORMULA = QStringLiteral("round(%ElementTag_P1 мм% / 1000, 2) + %ElementTag_P3 кг%");

// A window per size, over `elements` elements, every one filtered.
XMLParamEditor& loaded_window(int elements = 20000) {
    static QHash<int, XMLParamEditor*> windows;
    XMLParamEditor*& w = windows[elements];
    if (!w) {
        test::SyntheticLibraryOptions o;
        o.elements = elements;
        o.parameters = 30;
        o.folders = 200;
        // Past 65,535 entries an archive needs ZIP64, which the fixture writer does not write.
        o.model_bytes = elements > 60000 ? 0 : 16;
        w = &shown_window_with_library(QStringLiteral("computed_%1.libx").arg(elements), o);
        w->workspace().set_filter({w->workspace().all_items()});
        w->filtered_group().update_filtered_tree();
    }
    return *w;
}

std::unique_ptr<ComputedParameterDialog> dialog_for(XMLParamEditor& w) {
    auto d = std::make_unique<ComputedParameterDialog>(w, w.workspace().filtered_elements());
    d->widgets().group_combo->setEditText(QStringLiteral("Итог"));
    d->widgets().name_combo->setEditText(QStringLiteral("Вычислено"));
    d->widgets().tag_combo->setEditText(QStringLiteral("Calc"));
    d->widgets().only_empty_values_cb->setChecked(false);
    d->widgets().formula_edit->setPlainText(FORMULA);
    return d;
}

void BM_TestRun(benchmark::State& state) {
    XMLParamEditor& w = loaded_window(int(state.range(0)));
    auto d = dialog_for(w);
    for (auto _ : state) {
        const auto record = d->test_formula(false);
        if (!record || record->success != state.range(0))
            state.SkipWithError("the test run failed");
    }
}
BENCHMARK(BM_TestRun)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TestFormulaOnly(benchmark::State& state) {
    XMLParamEditor& w = loaded_window(int(state.range(0)));
    auto d = dialog_for(w);
    const ComputedParameterInfo info = d->get_parameter_info();
    for (auto _ : state)
        benchmark::DoNotOptimize(formula_test_rows(FORMULA, info, w.workspace().filtered_elements(), nullptr).size());
}
BENCHMARK(BM_TestFormulaOnly)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ResultsFilterKeystroke(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    auto d = dialog_for(w);
    d->test_formula(false);
    bool flip = false;
    for (auto _ : state) {
        d->widgets().results_search_edit->setText(flip ? QStringLiteral("элемент 1") : QStringLiteral("элемент"));
        flip = !flip;
    }
}
BENCHMARK(BM_ResultsFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_SourceRefreshUnchanged(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    auto d = dialog_for(w);
    for (auto _ : state)
        d->_refresh_available_parameter_sources();
}
BENCHMARK(BM_SourceRefreshUnchanged)->Unit(benchmark::kMillisecond);

void BM_ApplyParameterMode(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    for (auto _ : state) {
        state.PauseTiming();
        auto d = dialog_for(w);
        ComputedParameterInfo info = d->get_parameter_info();
        info.target_elements = w.workspace().filtered_elements();
        state.ResumeTiming();
        ComputedApplyOutcome outcome;
        test::answer_boxes([&] { outcome = w._apply_computed_parameter(info, d.get()); });
        state.PauseTiming();
        if (!outcome.applied || outcome.reached.size() != 20000)
            state.SkipWithError("the application failed");
        w.undo_action();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyParameterMode)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
