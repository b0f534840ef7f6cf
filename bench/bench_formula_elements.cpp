// Formula evaluation over a large library (20,000 elements × 30 parameters) as the computed-
// parameter test and its application run it: one prepared formula, every element. Also the
// colouring of a long formula. Also the costliest formulas within the bounds over 99 elements, the
// most a test run evaluates without a progress dialog and its Cancel.
#include "library/xml_parse.h"
#include "formula/formula_calculator.h"
#include "formula/formula_limits.h"
#include "formula/formula_syntax_highlighter.h"
#include "support/synthetic_library.h"
#include "workspace/computed_target.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

using namespace kolmo;

const QList<xml::ElementPtr>& library_items() {
    // Parsed on first use and kept with its root for the whole run, so both library benchmarks
    // evaluate over the same tree.
    static const auto data = [] {
        test::SyntheticLibraryOptions o;
        o.elements = 20'000;
        o.parameters = 30;
        o.folders = 20;
        auto root = xml::parse_xml_bytes(test::synthetic_library_xml(o));
        if (!root)
            qFatal("could not parse the synthetic library");
        // iter also yields Item nodes that have no Properties; those are left out, so the count in
        // the label is of items that hold parameters.
        QList<xml::ElementPtr> items;
        for (const auto& e : (*root)->iter(u"Item"))
            if (e->find(u"Properties"))
                items.append(e);
        return std::pair{*root, items};
    }();
    return data.second;
}

// The formula is prepared once per pass, inside the timing, and then evaluated for every item, so
// a figure is one preparation plus 20,000 evaluations.
void evaluate_all(benchmark::State& state, const QString& formula) {
    const auto& items = library_items();
    for (auto _ : state) {
        const PreparedFormula prepared(formula);
        int ok = 0;
        for (const auto& item : items)
            ok += prepared.evaluate(item).text.has_value();
        // A formula that fails could return early and look fast, so a single item without a text
        // voids the whole measurement.
        if (ok != items.size())
            state.SkipWithError("a formula failed");
    }
    state.SetLabel(QStringLiteral("%1 elements").arg(items.size()).toStdString());
}

// The expression form: text and references joined by operators, with a division and two nested
// calls for each element.
void BM_expression_over_library(benchmark::State& state) {
    evaluate_all(state, QStringLiteral("'Труба ' + %TextTag_P2 шт% + ' ' + str(round(%ElementTag_P1 мм% / 1000, 2)) + ' м'"));
}
BENCHMARK(BM_expression_over_library)->Unit(benchmark::kMillisecond);

// The template form: plain words, references and a quoted literal stand side by side with no
// operators between them.
void BM_template_over_library(benchmark::State& state) {
    evaluate_all(state, QStringLiteral("DN %ElementTag_P3 кг% · %TextTag_P2 шт% 'мм'"));
}
BENCHMARK(BM_template_over_library)->Unit(benchmark::kMillisecond);

// 99 elements, each with a length, a name and 7,000 numbered tags t0, t1, … of value 1.
const QList<xml::ElementPtr>& hostile_items() {
    // The tags are what the shapes below refer to: L for the numeric references, N for the text
    // ones, and t0 to t6999 for distinct_references. That makes 7,002 properties per item and
    // 693,198 in all, built once.
    static const QList<xml::ElementPtr> items = [] {
        QList<xml::ElementPtr> out;
        for (int i = 0; i < 99; ++i) {
            auto item = xml::Element::create(QStringLiteral("Item"));
            item->set(QStringLiteral("Caption"), QStringLiteral("Труба %1").arg(i));
            auto props = item->sub(QStringLiteral("Properties"));
            const auto add = [&](const QString& name, const QString& value, const QString& tag) {
                auto prop = props->sub(QStringLiteral("Property"));
                prop->set(QStringLiteral("Name"), name);
                prop->set(QStringLiteral("Value"), value);
                prop->set(QStringLiteral("Tag"), tag);
            };
            add(QStringLiteral("Длина"), QStringLiteral("1500"), QStringLiteral("L"));
            add(QStringLiteral("Имя"), QStringLiteral("Труба стальная"), QStringLiteral("N"));
            for (int t = 0; t < 7'000; ++t)
                add(QStringLiteral("p%1").arg(t), QStringLiteral("1"), QStringLiteral("t%1").arg(t));
            out.append(item);
        }
        return out;
    }();
    return items;
}

// `unit` repeated as often as the length bound allows, joined by `glue`, then `tail`.
QString filled(const QString& unit, const QString& glue = QString(), const QString& tail = QString()) {
    QString out;
    // Room for the glue and the tail is counted before each unit is added, so the result can't
    // pass the bound. With a bound of 10, unit "1" and glue "+", five rounds give "1+1+1+1+1+",
    // and dropping the last glue leaves 9 characters. A unit too long for the bound leaves the
    // tail alone.
    while (out.size() + unit.size() + glue.size() + tail.size() <= formula::MAX_FORMULA_LENGTH)
        out += unit + glue;
    out.chop(glue.size());
    return out + tail;
}

// References to distinct tags t0, t1, … joined by `glue`, as many as the length bound allows.
QString distinct_references(const QString& prefix, const QString& glue) {
    QString out;
    for (int t = 0;; ++t) {
        // The first arg puts the prefix in place of %1, the second the number in place of %2:
        // "%ElementTag_" and 0 give "%ElementTag_t0%". A prefix with a digit straight after a
        // percent sign would itself be taken for a place marker.
        const QString next = QStringLiteral("%1t%2%").arg(prefix).arg(t) + glue;
        // Measured for each reference, because they grow longer as the number gains digits.
        if (out.size() + next.size() > formula::MAX_FORMULA_LENGTH)
            break;
        out += next;
    }
    out.chop(glue.size());
    return out;
}

struct Shape {
    // Shown in the label through a Latin-1 view, so keep the names to Latin-1 characters.
    const char* name;
    QString formula;
};

// A shape's position here is the benchmark's argument. The 27 entries match DenseRange(0, 26)
// below, so adding or removing one means changing that range too.
const QList<Shape>& hostile_shapes() {
    static const QList<Shape> shapes = [] {
        // A hundred brackets on each side of one digit, 201 characters a unit. In "max of many"
        // the mid(4) drops the first "1,1," to make room for "max(", so the formula keeps the
        // length that filled gave it.
        const QString deep = QString(100, u'(') + u'1' + QString(100, u')');
        return QList<Shape>{
            {"call run int(1)", filled(QStringLiteral("int(1) "))},
            {"glued calls", filled(QStringLiteral("int(1)"))},
            {"call run when", filled(QStringLiteral("when(1,'a')"), QStringLiteral(" "))},
            {"call run of unmatched whens", filled(QStringLiteral("when(0,1)"), QStringLiteral(" "))},
            {"call run of references", filled(QStringLiteral("int(%ElementTag_L%)"), QStringLiteral(" "))},
            {"inline sums", filled(QStringLiteral("1*1 ж"), QStringLiteral(" "))},
            {"inline failures", filled(QStringLiteral("1/0 ж"), QStringLiteral(" "))},
            {"sum of ones", filled(QStringLiteral("1"), QStringLiteral("+"))},
            {"sum of calls", filled(QStringLiteral("int(1)"), QStringLiteral("+"))},
            {"comparison chain", filled(QStringLiteral("1"), QStringLiteral("<="))},
            {"max of many", QStringLiteral("max(") + filled(QStringLiteral("1"), QStringLiteral(","), QStringLiteral(")")).mid(4)},
            {"deep brackets", filled(deep, QStringLiteral("+"))},
            {"deep calls", filled(QStringLiteral("abs(").repeated(99) + u'1' + QString(99, u')'), QStringLiteral("+"))},
            {"long text literals", filled(QStringLiteral("'") + QString(990, u'ж') + u'\'', QStringLiteral("+"))},
            {"text template", filled(QStringLiteral("'a'"), QStringLiteral(" "))},
            {"largest repeats", filled(QStringLiteral("min('x'*999999)"), QStringLiteral("+"))},
            {"largest powers", filled(QStringLiteral("int(10)**int(9999)"), QStringLiteral("=="))},
            {"powers as texts", filled(QStringLiteral("str(int(10)**int(9999))"), QStringLiteral("+"))},
            {"quotients of powers", filled(QStringLiteral("int(10)**int(9999)/int(3)**int(20900)"), QStringLiteral("+"))},
            {"roundings to far places", filled(QStringLiteral("round(int(5),-9999)"), QStringLiteral("+"))},
            {"long digit texts", filled(QStringLiteral("int('") + QString(9'999, u'7') + QStringLiteral("')"), QStringLiteral("+"))},
            {"float of long digits", filled(QStringLiteral("float('") + QString(9'999, u'7') + QStringLiteral("')"), QStringLiteral("+"))},
            {"distinct numeric references", distinct_references(QStringLiteral("%ElementTag_"), QStringLiteral("+"))},
            {"distinct text references", distinct_references(QStringLiteral("%TextTag_"), QStringLiteral(" "))},
            {"one reference often", filled(QStringLiteral("%ElementTag_L%"), QStringLiteral("+"))},
            {"one text reference often", filled(QStringLiteral("%TextTag_N%"), QStringLiteral("+"))},
            {"call run of long digit texts read back", filled(QStringLiteral("float('1'*999999)"), QStringLiteral(" "))},
        };
    }();
    return shapes;
}

void BM_hostile_shape_over_99(benchmark::State& state) {
    const Shape& shape = hostile_shapes()[state.range(0)];
    const auto& items = hostile_items();
    ComputedParameterInfo info;
    info.name = QStringLiteral("Итог");
    info.formula = shape.formula;
    QString first;
    for (auto _ : state) {
        const QList<FormulaTestRow> rows = formula_test_rows(shape.formula, info, items, nullptr);
        // A failed row doesn't stop the benchmark, since a costly formula may well be refused. The
        // label shows the start of the first row's result or of its message, which tells whether
        // the time is that of an evaluation or of a refusal.
        first = rows.first().status == u"success" ? rows.first().result.left(20) : rows.first().message.left(60);
    }
    // The result text goes in last: an earlier place would let a following arg replace a marker
    // that happened to occur in it.
    state.SetLabel(QStringLiteral("%1, %2 characters: %3").arg(QLatin1StringView(shape.name)).arg(shape.formula.size()).arg(first).toStdString());
}
BENCHMARK(BM_hostile_shape_over_99)->DenseRange(0, 26)->Unit(benchmark::kMillisecond)->Iterations(1);

// A pasted megabyte of 55,000 distinct references, past the length bound: the reference list of
// it, and a test run over 99 elements, which refuses it before reading it.
const QString& pasted_giant() {
    // Each reference takes 22 characters plus its digits, so "%ElementTag_Параметр0% " is 23 long
    // and the whole text is 1,473,890 characters.
    static const QString text = [] {
        QString out;
        for (int i = 0; i < 55'000; ++i)
            out += QStringLiteral("%ElementTag_Параметр%1% ").arg(i);
        return out;
    }();
    return text;
}

void BM_pasted_giant_references(benchmark::State& state) {
    // Fetched before the loop, so putting the text together is not timed.
    const QString& formula = pasted_giant();
    for (auto _ : state)
        benchmark::DoNotOptimize(FormulaCalculator::extract_tag_references(formula));
    state.SetLabel(QStringLiteral("%1 characters").arg(formula.size()).toStdString());
}
BENCHMARK(BM_pasted_giant_references)->Unit(benchmark::kMillisecond);

void BM_pasted_giant_over_99(benchmark::State& state) {
    ComputedParameterInfo info;
    info.name = QStringLiteral("Итог");
    info.formula = pasted_giant();
    // Building the 99 items is slow and happens on first use, so it is done ahead of the loop. The
    // loop then reads the first row's message, which needs at least one row even for a refused
    // formula.
    const auto& items = hostile_items();
    QString first;
    for (auto _ : state)
        first = formula_test_rows(info.formula, info, items, nullptr).first().message;
    state.SetLabel(first.toStdString());
}
BENCHMARK(BM_pasted_giant_over_99)->Unit(benchmark::kMillisecond);

void BM_highlight_long_formula(benchmark::State& state) {
    QString formula;
    // The loop stops at the first length of 2,000 or more, and truncate then holds the text to
    // exactly 2,000 whatever the unit's length. There are no line breaks, so the document is a
    // single block and is coloured in one piece.
    while (formula.size() < 2'000)
        formula += QStringLiteral("when(%ElementTag_Длина% > 1000, 'длинная ' + str(round(%ElementTag_D% / 3, 2))) + %TextTag_M% + 50% ");
    formula.truncate(2'000);
    QTextDocument doc;
    FormulaSyntaxHighlighter highlighter(&doc);
    // The text is set before the loop, so each round times only a full recolouring of an unchanged
    // document.
    doc.setPlainText(formula);
    for (auto _ : state)
        highlighter.rehighlight();
}
BENCHMARK(BM_highlight_long_formula)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object is made, which is when Qt picks its platform.
    // Offscreen lets the run work without a display; a value already set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made first because the highlighter benchmark's QTextDocument relies on a running GUI
    // application, which BENCHMARK_MAIN would not create. Qt takes its own options out of argv
    // here, before the benchmark library reads the rest.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
