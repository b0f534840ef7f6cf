// Computed parameters over 20,000 filtered elements with 30 parameters each, through the real
// window: the test run (the formula alone as well; both also over 100,000), how soon a test run
// of a costly formula answers its Cancel, a keystroke in the results filter, a source refresh that
// finds nothing changed, and the application in parameter mode as one undo step.
#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/xml_param_editor.h"
#include "workspace/computed_target.h"
#include "support/widgets/message_box_answers.h"
#include "ui_bench_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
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

// A test run of a costly formula over 1,500 elements, Cancel clicked once the progress has shown
// for 1.5 s: the widest gap between two looks at Cancel while the progress shows, the time from
// the click to the end of the run, and the time per element before the click.
void BM_TestRunCancel(benchmark::State& state) {
    static const QString formulas[] = {
        QStringLiteral("min('x'*999999)+min('x'*999999)+min('x'*999999)+str(%ElementTag_P1 мм%)"),
        QStringLiteral("int(%ElementTag_P1 мм%) ") + QStringLiteral("int(1) ").repeated(1'500),
    };
    XMLParamEditor& w = loaded_window();
    auto d = std::make_unique<ComputedParameterDialog>(w, w.workspace().filtered_elements().first(1500));
    d->widgets().group_combo->setEditText(QStringLiteral("Итог"));
    d->widgets().name_combo->setEditText(QStringLiteral("Вычислено"));
    d->widgets().only_empty_values_cb->setChecked(false);
    d->widgets().formula_edit->setPlainText(formulas[state.range(0)]);
    qint64 widest_of_all = 0, longest_end = 0;
    double per_element = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 shown_at = -1, last = -1, widest = 0, clicked = -1;
        int clicked_before = 0;
        QPointer<QProgressDialog> progress;
        // The real clock; its first reading, as the run starts, finds the progress to watch.
        d->_set_test_run_clock([&] {
            if (!progress) {
                progress = d->findChild<QProgressDialog*>();
                QObject::connect(progress->findChild<QProgressBar*>(), &QProgressBar::valueChanged, progress, [&](int value) {
                    if (clicked >= 0 || !progress->isVisible())
                        return;
                    const qint64 now = clock.elapsed();
                    if (shown_at < 0)
                        shown_at = now;
                    else
                        widest = std::max(widest, now - last);
                    last = now;
                    if (now - shown_at >= 1500) {
                        clicked = now;
                        clicked_before = value;
                        progress->cancel();
                    }
                });
            }
            return CheckpointPace::steady_ms();
        });
        const auto record = d->test_formula(false);
        const qint64 end = clock.elapsed();
        if (!record || !record->canceled || clicked_before == 0) {
            state.SkipWithError("the run was not cancelled");
            break;
        }
        widest_of_all = std::max(widest_of_all, widest);
        longest_end = std::max(longest_end, end - clicked);
        per_element = std::max(per_element, double(clicked) / clicked_before);
    }
    state.counters["widest_gap_ms"] = double(widest_of_all);
    state.counters["cancel_to_end_ms"] = double(longest_end);
    state.counters["per_element_ms"] = per_element;
    d->_set_test_run_clock(&CheckpointPace::steady_ms);
    state.SetLabel(state.range(0) == 0 ? "largest repeats" : "a run of calls");
}
BENCHMARK(BM_TestRunCancel)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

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
