#pragma once
#include "formula/formula_value.h"

#include <QStringView>

#include <array>
#include <span>

// The eleven functions a formula may call, each taking its evaluated positional arguments.
// Failures throw FormulaFault.
namespace kolmo::formula {

using Arguments = std::span<const Value>;

struct SafeFunction {
    QStringView name;
    Value (*call)(Arguments);
};

// round, abs, min, max, int, float, str, ceil, floor, ifelse, when.
extern const std::array<SafeFunction, 11> SAFE_FUNCS;
const SafeFunction* find_safe_function(QStringView name);

// `value` rounded to `ndigits` places; a real `ndigits` must be integral.
Value _safe_round(const Value& value, const Value& ndigits = Value(BigInt(0)));

// `value` when `condition` is truthy, else the failure "Выбранный вариант списка не совпал".
Value _safe_when(const Value& condition, const Value& value);

} // namespace kolmo::formula
