#pragma once
#include <QString>

#include <boost/multiprecision/cpp_int.hpp>

#include <variant>

// The values of formula expressions: truth values, exact integers, reals and texts.
namespace kolmo::formula {

using BigInt = boost::multiprecision::cpp_int;

// The order of the alternatives is the order of the kinds in messages and tests; a truth value
// counts as the integer 1 or 0 in arithmetic but keeps its kind when passed on.
using Value = std::variant<bool, BigInt, double, QString>;

inline bool is_text(const Value& v) { return std::holds_alternative<QString>(v); }
inline bool is_real(const Value& v) { return std::holds_alternative<double>(v); }
inline bool is_number(const Value& v) { return !is_text(v); }
// An integer or truth value, computed exactly.
inline bool is_integral(const Value& v) { return std::holds_alternative<bool>(v) || std::holds_alternative<BigInt>(v); }

// The integer of an integer or truth value.
BigInt integer_of(const Value& v);

// An integer's decimal digits, with "-" before a negative one.
QString decimal_text(const BigInt& i);

// False, 0, 0.0, -0.0 and the empty text are false; everything else (NaN included) is true.
bool truthy(const Value& v);

// The text form of `+` with a text and of str(): texts as they are, "True"/"False", integer
// digits, reals by format_real.
QString text_form(const Value& v);

} // namespace kolmo::formula
