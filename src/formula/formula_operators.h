#pragma once
#include "formula/formula_tree.h"
#include "formula/formula_value.h"

#include <array>

// The arithmetic and comparison whitelists of the formula walker. Texts reach the operations only
// where the walker lets them (joining and repeating are the walker's own); failures throw
// FormulaFault.
namespace kolmo::formula {

struct SafeOperator {
    OpKind kind;
    Value (*binary)(const Value&, const Value&);   // null for the unary entries
    Value (*unary)(const Value&);                  // null for the two-operand entries
};

// Add, Sub, Mult, Div, Pow, USub, UAdd.
extern const std::array<SafeOperator, 7> SAFE_OPERATORS;
const SafeOperator* find_safe_operator(OpKind kind);

struct SafeComparison {
    CmpKind kind;
    bool (*test)(const Value&, const Value&);
};

// Eq, NotEq, Lt, LtE, Gt, GtE.
extern const std::array<SafeComparison, 6> SAFE_COMPARISONS;
const SafeComparison* find_safe_comparison(CmpKind kind);

// Negative, zero or positive for a < b, a == b, a > b; nothing when NaN makes them unordered.
// Numbers by mathematical value, texts by code point; a text against a number fails.
std::optional<int> order(const Value& a, const Value& b);

} // namespace kolmo::formula
