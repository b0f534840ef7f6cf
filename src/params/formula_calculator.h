#pragma once
#include "params/formula_tree.h"
#include "params/formula_value.h"

#include <QString>

namespace kolmo {

// Evaluates formulas: parses an expression with our own grammar and walks the tree against the
// whitelists of operators, comparisons and functions. Nothing in an expression reaches a name,
// an attribute, a file or any code beyond them.
class FormulaCalculator {
public:
    FormulaCalculator() = delete;

    // The value of the whole text as one expression. Throws FormulaSyntaxError with the parser's
    // message, or FormulaEvalError "Ошибка вычисления формулы '<expression>': <reason>".
    static formula::Value safe_eval(const QString& expression);

    // The value of one node; refusals and faults throw FormulaFault with their bare message.
    static formula::Value _eval_node(const formula::Tree& tree, formula::NodeId node);

    // Whether a substituted text has operators, brackets, quotes or function names to compute.
    static bool _looks_like_math(const QString& expr);
};

} // namespace kolmo
