// Formula evaluation over a large library (20,000 elements × 30 parameters) as the computed-
// parameter test and its application run it: one prepared formula, every element. Also the
// colouring of a long formula.
#include "library/xml_parse.h"
#include "formula/formula_calculator.h"
#include "formula/formula_syntax_highlighter.h"
#include "support/synthetic_library.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

const QList<xml::ElementPtr>& library_items() {
    static const auto data = [] {
        test::SyntheticLibraryOptions o;
        o.elements = 20'000;
        o.parameters = 30;
        o.folders = 20;
        auto root = xml::parse_xml_bytes(test::synthetic_library_xml(o));
        if (!root)
            qFatal("could not parse the synthetic library");
        QList<xml::ElementPtr> items;
        for (const auto& e : (*root)->iter(u"Item"))
            if (e->find(u"Properties"))
                items.append(e);
        return std::pair{*root, items};
    }();
    return data.second;
}

void evaluate_all(benchmark::State& state, const QString& formula) {
    const auto& items = library_items();
    for (auto _ : state) {
        const PreparedFormula prepared(formula);
        int ok = 0;
        for (const auto& item : items)
            ok += prepared.evaluate(item).text.has_value();
        if (ok != items.size())
            state.SkipWithError("a formula failed");
    }
    state.SetLabel(QStringLiteral("%1 elements").arg(items.size()).toStdString());
}

void BM_expression_over_library(benchmark::State& state) {
    evaluate_all(state, QStringLiteral("'Труба ' + %TextTag_P2 шт% + ' ' + str(round(%ElementTag_P1 мм% / 1000, 2)) + ' м'"));
}
BENCHMARK(BM_expression_over_library)->Unit(benchmark::kMillisecond);

void BM_template_over_library(benchmark::State& state) {
    evaluate_all(state, QStringLiteral("DN %ElementTag_P3 кг% · %TextTag_P2 шт% 'мм'"));
}
BENCHMARK(BM_template_over_library)->Unit(benchmark::kMillisecond);

void BM_highlight_long_formula(benchmark::State& state) {
    QString formula;
    while (formula.size() < 2'000)
        formula += QStringLiteral("when(%ElementTag_Длина% > 1000, 'длинная ' + str(round(%ElementTag_D% / 3, 2))) + %TextTag_M% + 50% ");
    formula.truncate(2'000);
    QTextDocument doc;
    FormulaSyntaxHighlighter highlighter(&doc);
    doc.setPlainText(formula);
    for (auto _ : state)
        highlighter.rehighlight();
}
BENCHMARK(BM_highlight_long_formula)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
