/*
 * Carries out the arithmetic and comparisons of formulas on Value operands and publishes them as
 * two tables looked up by operator kind. Each arithmetic function first turns texts away, then
 * works exactly on BigInt when both operands are integral and otherwise in doubles. Integer sums,
 * differences, products and powers are checked against the size bound before they are returned.
 * The comparisons share order(), which gives a sign, or nothing when NaN is involved; equality
 * settles texts before it calls order().
 */
#include "formula/formula_operators.h"

#include "library/codepoint_order.h"
#include "formula/formula_error.h"
#include "formula/formula_limits.h"
#include "formula/formula_numbers.h"

#include <cmath>

namespace kolmo::formula {

namespace {

namespace mp = boost::multiprecision;

void require_numbers(const Value& a, const Value& b) {
    if (is_text(a) || is_text(b))
        throw FormulaFault(QStringLiteral("Числовая операция над строками не поддерживается"));
}

[[noreturn]] void division_by_zero() { throw FormulaFault(QStringLiteral("Деление на ноль")); }

BigInt bounded(BigInt v) {
    check_integer_bound(v);
    return v;
}

Value add(const Value& a, const Value& b) {
    require_numbers(a, b);
    if (is_integral(a) && is_integral(b))
        return bounded(integer_of(a) + integer_of(b));
    return to_real(a) + to_real(b);
}

Value subtract(const Value& a, const Value& b) {
    require_numbers(a, b);
    if (is_integral(a) && is_integral(b))
        return bounded(integer_of(a) - integer_of(b));
    return to_real(a) - to_real(b);
}

Value multiply(const Value& a, const Value& b) {
    require_numbers(a, b);
    if (is_integral(a) && is_integral(b))
        return bounded(integer_of(a) * integer_of(b));
    return to_real(a) * to_real(b);
}

Value divide(const Value& a, const Value& b) {
    require_numbers(a, b);
    if (!truthy(b))
        division_by_zero();
    // Two integers give a real: 7 / 2 is 3.5. Dividing them as integers also keeps quotients whose
    // operands do not fit a real: 10^400 / 10^399 is 10, where to_real would fail.
    if (is_integral(a) && is_integral(b))
        return divide_integers(integer_of(a), integer_of(b));
    return to_real(a) / to_real(b);
}

bool is_odd_integer(double y) { return std::isfinite(y) && std::fmod(std::fabs(y), 2.0) == 1.0; }

// The double-precision power, special values as the arithmetic of reals gives them; a negative
// base under a fractional exponent has no real result and is refused.
double real_power(double x, double y) {
    if (y == 0)
        return 1.0;
    if (std::isnan(x))
        return x;
    if (std::isnan(y))
        return x == 1.0 ? 1.0 : y;
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        if (ax == 1.0)
            return 1.0;
        // Magnitudes above 1 grow and those below 1 shrink, and a negative exponent swaps the two:
        // 0.5 to minus infinity compares false with false and gives infinity.
        return (y > 0) == (ax > 1.0) ? INFINITY : 0.0;
    }
    const bool odd = is_odd_integer(y);
    if (std::isinf(x)) {
        if (x > 0)
            return y > 0 ? x : 0.0;
        return y > 0 ? (odd ? x : -x) : (odd ? -0.0 : 0.0);
    }
    if (x == 0) {
        if (y < 0)
            throw FormulaFault(QStringLiteral("Ноль нельзя возвести в отрицательную степень"));
        return odd ? x : 0.0;
    }
    bool negate = false;
    if (x < 0) {
        if (y != std::floor(y))
            throw FormulaFault(QStringLiteral("Отрицательное число нельзя возвести в дробную степень"));
        x = -x;
        negate = odd;
    }
    if (x == 1.0)
        return negate ? -1.0 : 1.0;
    const double r = std::pow(x, y);
    // Both x and y are finite here, so an infinite result can only mean overflow.
    if (std::isinf(r))
        throw FormulaFault(QStringLiteral("Результат возведения в степень слишком велик"));
    return negate ? -r : r;
}

// An exact power, refused before it is computed when it would pass the bound.
BigInt integer_power(const BigInt& base, const BigInt& exponent) {
    // Bases 0, 1 and -1 leave first: magnitude_msb takes no zero, and the exponent test below
    // would refuse 1 ** 100000 although its result is small. The exponent must not be negative,
    // which power() ensures.
    if (base.is_zero())
        return BigInt(exponent.is_zero() ? 1 : 0);
    if (base == 1)
        return BigInt(1);
    if (base == -1)
        return BigInt(mp::bit_test(exponent, 0) ? -1 : 1);
    if (exponent.is_zero())
        return BigInt(1);
    // |base| >= 2^bits, so the result has at least bits·e·log10(2) digits; 2^33220 > 10^10000.
    constexpr unsigned long long bound_bits = 33'220;
    const unsigned long long bits = magnitude_msb(base);
    // The exponent is compared first, so its conversion to a machine integer cannot overflow. For
    // 1000 ** 4000 the highest bit is 9, and 9 · 4000 = 36000 refuses it. The estimate is a lower
    // bound, so bounded() still checks what passes.
    if (exponent >= bound_bits || bits * exponent.convert_to<unsigned long long>() >= bound_bits)
        throw FormulaFault(too_big_number_message());
    return bounded(mp::pow(base, exponent.convert_to<unsigned>()));
}

Value power(const Value& a, const Value& b) {
    require_numbers(a, b);
    if (is_integral(a) && is_integral(b)) {
        const BigInt exponent = integer_of(b);
        // A negative integer exponent falls through to real arithmetic: 2 ** -1 is 0.5.
        if (exponent.sign() >= 0)
            return integer_power(integer_of(a), exponent);
    }
    return real_power(to_real(a), to_real(b));
}

Value negate(const Value& a) {
    if (is_text(a))
        throw FormulaFault(QStringLiteral("Унарные операции над строками не поддерживаются"));
    if (is_integral(a))
        return BigInt(-integer_of(a));
    return -std::get<double>(a);
}

Value plus(const Value& a) {
    if (is_text(a))
        throw FormulaFault(QStringLiteral("Унарные операции над строками не поддерживаются"));
    if (is_integral(a))
        return integer_of(a);
    return a;
}

bool equal(const Value& a, const Value& b) {
    // A text never equals a number; this is settled here because order() throws on such a pair.
    if (is_text(a) || is_text(b))
        return is_text(a) && is_text(b) && std::get<QString>(a) == std::get<QString>(b);
    const auto o = order(a, b);
    return o && *o == 0;
}

template <typename Holds>
bool ordered(const Value& a, const Value& b, Holds holds) {
    // Without an order the answer is false whatever holds tests, so with NaN both < and >= are
    // false.
    const auto o = order(a, b);
    return o && holds(*o);
}

} // namespace

std::optional<int> order(const Value& a, const Value& b) {
    if (is_text(a) != is_text(b))
        throw FormulaFault(QStringLiteral("Текст нельзя сравнивать с числом по величине"));
    if (is_text(a))
        return codepoint_compare(std::get<QString>(a), std::get<QString>(b));
    if (is_integral(a) && is_integral(b))
        return integer_of(a).compare(integer_of(b));
    if (is_real(a) && is_real(b)) {
        const double x = std::get<double>(a), y = std::get<double>(b);
        if (std::isnan(x) || std::isnan(y))
            return std::nullopt;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const bool real_first = is_real(a);
    const double d = std::get<double>(real_first ? a : b);
    if (std::isnan(d))
        return std::nullopt;
    const int c = compare_integer_real(integer_of(real_first ? b : a), d);
    // compare_integer_real puts the integer first, so the sign flips when the real was on the
    // left: 2.5 against 2 compares 2 with 2.5, gets -1 and returns 1.
    return real_first ? -c : c;
}

const std::array<SafeOperator, 7> SAFE_OPERATORS = {{
    {OpKind::Add, &add, nullptr},
    {OpKind::Sub, &subtract, nullptr},
    {OpKind::Mult, &multiply, nullptr},
    {OpKind::Div, &divide, nullptr},
    {OpKind::Pow, &power, nullptr},
    {OpKind::USub, nullptr, &negate},
    {OpKind::UAdd, nullptr, &plus},
}};

// NotEq is the negation of equal, so it holds for NaN and for a text against a number.
const std::array<SafeComparison, 6> SAFE_COMPARISONS = {{
    {CmpKind::Eq, &equal},
    {CmpKind::NotEq, [](const Value& a, const Value& b) { return !equal(a, b); }},
    {CmpKind::Lt, [](const Value& a, const Value& b) { return ordered(a, b, [](int o) { return o < 0; }); }},
    {CmpKind::LtE, [](const Value& a, const Value& b) { return ordered(a, b, [](int o) { return o <= 0; }); }},
    {CmpKind::Gt, [](const Value& a, const Value& b) { return ordered(a, b, [](int o) { return o > 0; }); }},
    {CmpKind::GtE, [](const Value& a, const Value& b) { return ordered(a, b, [](int o) { return o >= 0; }); }},
}};

// Returns nullptr for a kind without a row. The parser builds such nodes, for example for %, //
// and <<, so the result must be tested before use.
const SafeOperator* find_safe_operator(OpKind kind) {
    for (const SafeOperator& o : SAFE_OPERATORS)
        if (o.kind == kind)
            return &o;
    return nullptr;
}

const SafeComparison* find_safe_comparison(CmpKind kind) {
    for (const SafeComparison& c : SAFE_COMPARISONS)
        if (c.kind == kind)
            return &c;
    return nullptr;
}

} // namespace kolmo::formula
