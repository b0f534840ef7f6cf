// The advanced filter over 20,000 elements with 30 parameters each, in the real window: one
// keystroke in the first of five complete rows, one preview evaluation, applying a filter that
// matches every element (list redraw included) and clearing it over the whole tree.
#include "dialogs/advanced_filter/advanced_filter_condition_row.h"
#include "dialogs/advanced_filter/advanced_filter_dialog.h"
#include "main_window/xml_param_editor.h"
#include "support/synthetic_library.h"
#include "ui_bench_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QKeyEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

XMLParamEditor& loaded_window() {
    static XMLParamEditor& w = [] () -> XMLParamEditor& {
        test::SyntheticLibraryOptions o;
        o.elements = 20000;
        o.parameters = 30;
        o.folders = 200;
        o.model_bytes = 16;
        return shown_window_with_library(QStringLiteral("filter.libx"), o);
    }();
    return w;
}

// Five complete rows, each "не пустое" on a parameter every element holds: all of them match.
std::unique_ptr<AdvancedFilterDialog> five_row_dialog(XMLParamEditor& w) {
    auto dlg = std::make_unique<AdvancedFilterDialog>(
        &w, QList<ParamTagPair>{}, FilterSource{w.workspace().params(), w.workspace().all_items(), w.workspace().guid_to_element(),
                                              [&w](const QString& g) { return w.workspace().guid_to_path(g); }});
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            dlg->add_new_condition();
        AdvancedFilterConditionRow* row = dlg->conditions.last();
        const int p = 1 + i * 5;   // tagged parameters of group 1 and 2
        row->select_param_pair(QStringList{QStringLiteral("Группа %1|Параметр %2").arg((p - 1) % 4 + 1).arg(p),
                                           QStringLiteral("P%1 мм").arg(p)});
        row->operator_combo->setCurrentText(QStringLiteral("не пустое"));
    }
    return dlg;
}

void BM_KeystrokeInFirstRow(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    qsizetype offered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dlg = five_row_dialog(w);
        QLineEdit* edit = dlg->conditions.first()->param_combo->lineEdit();
        edit->setText(QStringLiteral("Группа 1|Параметр "));
        edit->end(false);
        state.ResumeTiming();
        // Typing "1" names a parameter every element holds; rows 2 to 5 are rebuilt from it.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QApplication::sendEvent(edit, &key);
        state.PauseTiming();
        offered = dlg->conditions.last()->param_combo->count();
        dlg.reset();
        state.ResumeTiming();
    }
    state.counters["rows_below_offer"] = double(offered);
}
BENCHMARK(BM_KeystrokeInFirstRow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PreviewEvaluation(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    auto dlg = five_row_dialog(w);
    for (auto _ : state)
        dlg->update_preview();
    state.counters["conditions"] = double(dlg->get_filter_conditions().conditions.size());
}
BENCHMARK(BM_PreviewEvaluation)->Unit(benchmark::kMillisecond)->Iterations(10);

// Answers the result box as soon as it shows.
void answered(const std::function<void()>& action) {
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->accept();
    });
    timer.start();
    action();
}

void BM_ApplyFilterMatchingAll(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    const AdvancedFilterResult result = five_row_dialog(w)->get_filter_conditions();
    for (auto _ : state)
        answered([&] { w.apply_advanced_filter(result.conditions, result.use_and_logic); });
    state.counters["filtered"] = double(w.workspace().filtered_elements().size());
    state.counters["conditions"] = double(result.conditions.size());
}
BENCHMARK(BM_ApplyFilterMatchingAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ClearFilter(benchmark::State& state) {
    XMLParamEditor& w = loaded_window();
    const AdvancedFilterResult result = five_row_dialog(w)->get_filter_conditions();
    for (auto _ : state) {
        state.PauseTiming();
        answered([&] { w.apply_advanced_filter(result.conditions, result.use_and_logic); });
        state.ResumeTiming();
        w.clear_filter();
    }
    state.counters["elements"] = double(w.workspace().all_items().size());
}
BENCHMARK(BM_ClearFilter)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
