// The formula evaluator: typical 80-character expressions (a call, a comparison or a join, three
// numbers), inputs at the bounds, which must end quickly with their refusal or value, and the
// costly formulas of the test run's Cancel, per element.
#include "formula/formula_calculator.h"
#include "formula/formula_error.h"
#include "formula/formula_evaluation.h"
#include "library/xml_element.h"

#include <benchmark/benchmark.h>

namespace {

using kolmo::FormulaCalculator;

const QString& typical(int which) {
    static const QString formulas[] = {
        QStringLiteral("ifelse(1200.0 > 1000.0, 'Большой корпус ' + str(int(1200.0)), 'Малый корпус') + ' мм'"),
        QStringLiteral("round(1500.0 / 3.0 + 12.75 * 2.0, 2) * 1.5 - abs(-12.5) + max(7.25, 3.0, 1.5)"),
        QStringLiteral("'Диаметр ' + str(round(25.4 * 2.0, 1)) + ' мм, длина ' + str(int(1500.0)) + ' мм'"),
        QStringLiteral("(max(round(1500.0 / 7.0, 2), 200.5) - min(12.5, 7.25) * 2.0 >= 199.78, 'Тип А, 750 мм')"),
    };
    return formulas[which];
}

void BM_typical(benchmark::State& state) {
    const QString& formula = typical(int(state.range(0)));
    state.SetLabel(QStringLiteral("%1 characters").arg(formula.size()).toStdString());
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(FormulaCalculator::safe_eval(formula));
        } catch (const kolmo::Error&) {
        }
    }
}
BENCHMARK(BM_typical)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Inputs at the bounds: each ends in its refusal (or its largest allowed value).
const QString& at_bound(int which) {
    static const QString inputs[] = {
        QStringLiteral("'a' * 1e12"),
        QStringLiteral("'a' * 1000000"),
        QStringLiteral("int(2) ** int(33219)"),
        QStringLiteral("int(10) ** int(10000)"),
        QStringLiteral("int('") + QString(10'000, u'7') + QStringLiteral("') * int(9)"),
        QStringLiteral("round(int('") + QString(10'000, u'9') + QStringLiteral("'), -9999)"),
        QStringLiteral("1+").repeated(49'999) + u'1',
        QStringLiteral("'") + QString(99'998, u'ж') + u'\'',
        QString(100, u'(') + u'1' + QString(100, u')'),
        QString(101, u'-') + u'1',
        QString(100'001, u'1'),
        QStringLiteral("a") + QStringLiteral(".b").repeated(49'999),
    };
    return inputs[which];
}

void BM_at_bound(benchmark::State& state) {
    const QString& input = at_bound(int(state.range(0)));
    state.SetLabel(input.left(30).toStdString());
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(FormulaCalculator::safe_eval(input));
        } catch (const kolmo::Error&) {
        }
    }
}
BENCHMARK(BM_at_bound)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

// A run of calls, not one expression: "int(1) " written 3,500 to 14,285 times (the last at the
// length bound), each call evaluated by itself. The time of one evaluation is how long a test
// run's Cancel may wait.
void BM_call_run(benchmark::State& state) {
    const QString run = QStringLiteral("int(1) ").repeated(state.range(0));
    state.SetLabel(QStringLiteral("%1 characters").arg(run.size()).toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(FormulaCalculator::_evaluate_function_sequence(run));
}
BENCHMARK(BM_call_run)->Arg(3'500)->Arg(7'000)->Arg(14'285)->Unit(benchmark::kMillisecond);

// The formulas the test run's Cancel is tested with, one element each: how long a look at Cancel
// may wait behind one element.
void BM_cancel_test_formula_per_element(benchmark::State& state) {
    static const QString formulas[] = {
        QStringLiteral("min('x'*999999)+min('x'*999999)+min('x'*999999)+str(%ElementTag_P1 мм%)"),
        QStringLiteral("int(%ElementTag_P1 мм%) ") + QStringLiteral("int(1) ").repeated(1'500),
    };
    const kolmo::PreparedFormula prepared(formulas[state.range(0)]);
    const auto element = kolmo::xml::Element::create(QStringLiteral("Item"));
    const auto prop = element->sub(QStringLiteral("Properties"))->sub(QStringLiteral("Property"));
    prop->set(QStringLiteral("Name"), QStringLiteral("Длина"));
    prop->set(QStringLiteral("Value"), QStringLiteral("1500"));
    prop->set(QStringLiteral("Tag"), QStringLiteral("P1 мм"));
    for (auto _ : state)
        if (!prepared.evaluate(element).text)
            state.SkipWithError("the formula failed");
    state.SetLabel(state.range(0) == 0 ? "largest repeats" : "a run of calls");
}
BENCHMARK(BM_cancel_test_formula_per_element)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
