#pragma once
#include <QList>
#include <QString>

namespace kolmo {

// One function the formula language offers, as the computed-parameter dialog lists it: the call
// form inserted into a formula, a short description, and an example (the formula, a line feed, two
// spaces and an explanation starting with "→ ").
struct FormulaFunctionTemplate {
    QString signature;
    QString description;
    QString example;
};

// The whitelisted functions, in the evaluator's order.
extern const QList<FormulaFunctionTemplate> FORMULA_FUNCTION_CATALOGUE;

} // namespace kolmo
