#pragma once
#include "formula/formula_value.h"

#include <QStringView>

#include <string_view>

// Exact conversions between the integers and reals of formulas, decimal rounding, and the number
// texts of int() and float(). Failures throw FormulaFault.
namespace kolmo::formula {

// Correctly rounded (ties to even); an integer beyond the range of reals fails.
double to_real(const BigInt& i);
double to_real(const Value& number);            // a real, integer or truth value

BigInt from_integral_real(double d);            // d finite and integral
BigInt truncate_real(double d);                 // toward zero; infinity and NaN fail

// -1, 0 or 1: the integer against a finite real, exactly.
int compare_integer_real(const BigInt& i, double d);

// a / b correctly rounded to the nearest real; b is not zero.
double divide_integers(const BigInt& a, const BigInt& b);

// The position of the highest set bit of |v|, v not zero; read from the digits in place (a copy
// through mp::abs makes GCC warn of an uninitialised read that cannot happen).
std::size_t magnitude_msb(const BigInt& v);

// An integer of more than the bound's decimal digits fails with "Слишком большое число в формуле";
// one within it counts its digits against the evaluation's work budget.
void check_integer_bound(const BigInt& v);

// Decimal rounding halfway to even, decided on the exact binary value of the real.
double round_real(double x, const BigInt& ndigits);
BigInt round_integer(const BigInt& x, const BigInt& ndigits);

// A decimal number text (digits, point, exponent) rounded to the nearest real: beyond the range it
// is infinity, below it zero.
double decimal_text_to_real(std::string_view chars);

// The real of an integer literal's digits (underscores skipped), built without the integer.
double int_literal_to_real(QStringView digits, int radix);

// int() and float() of a text: blanks around, a sign, single underscores between digits.
BigInt parse_int_text(QStringView text, int radix);    // radix 0 or 2..36
double parse_float_text(QStringView text);

} // namespace kolmo::formula
