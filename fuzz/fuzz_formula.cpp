// libFuzzer target for the formula language: any UTF-8 text goes through the parser and the
// walker, and as a whole formula through the evaluation for one small element, so the
// fallbacks (call sequences, inline arithmetic, template rendering) are fuzzed too. A syntax or
// evaluation error is a normal answer; a crash, a hang or a memory run-away (caught by -timeout
// and -rss_limit_mb) is a fault.
#include "formula/formula_calculator.h"
#include "formula/formula_error.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

kolmo::xml::ElementPtr fixed_element() {
    using kolmo::xml::Element;
    auto item = Element::create(QStringLiteral("Item"));
    item->set(QStringLiteral("Caption"), QStringLiteral("Труба 50"));
    auto props = item->sub(QStringLiteral("Properties"));
    const QStringList rows[] = {{"Длина", "1500", "L"},
                                {"Диаметр", "12,5", "D info float|мм|true"},
                                {"Материал", "steel", "M combo \"Сталь|steel|Медь|copper\""},
                                {"Флаг", "True", "F info bool"},
                                {"Текст", "a'b\"c\\d", "T"}};
    for (const QStringList& r : rows) {
        auto p = props->sub(QStringLiteral("Property"));
        p->set(QStringLiteral("Name"), r[0]);
        p->set(QStringLiteral("Value"), r[1]);
        p->set(QStringLiteral("Tag"), r[2]);
    }
    return item;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const kolmo::xml::ElementPtr element = fixed_element();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)kolmo::FormulaCalculator::_looks_like_math(text);
    try {
        (void)kolmo::FormulaCalculator::safe_eval(text);
    } catch (const kolmo::FormulaSyntaxError&) {
    } catch (const kolmo::FormulaEvalError&) {
    }
    (void)kolmo::FormulaCalculator::calculate_formula(text, element);
    return 0;
}
