/*
 * Implements the whitelisted functions and the table through which a name finds its code. An entry
 * receives arguments that are already computed, checks their count and kinds, and returns a new
 * value; text parsing, rounding, ordering and truth tests are left to shared helpers. Integers
 * stay BigInt where they can, and only reals go through double. A refusal is thrown as a
 * FormulaFault with a bare message, which safe_eval frames.
 */
#include "formula/formula_functions.h"

#include "formula/formula_budget.h"
#include "formula/formula_error.h"
#include "formula/formula_numbers.h"
#include "formula/formula_operators.h"

#include <QList>

#include <cmath>

namespace kolmo::formula {

namespace {

namespace mp = boost::multiprecision;

// Has wording only for the bounds in use: equal ones up to three, 0 to 1, 0 to 2, and 1 to 2.
// Other bounds would fall through to the last phrase, so a function with new ones needs its phrase
// here.
QString count_phrase(std::size_t low, std::size_t high) {
    static const char16_t* const words[] = {u"ноль", u"один", u"два", u"три"};
    if (low == high)
        return QStringLiteral("%1 %2").arg(QStringView(words[low]), low == 1 ? u"аргумент" : u"аргумента");
    if (low == 0)
        return high == 1 ? QStringLiteral("не больше одного аргумента") : QStringLiteral("не больше двух аргументов");
    return QStringLiteral("один или два аргумента");
}

void expect_count(QStringView name, Arguments args, std::size_t low, std::size_t high) {
    if (args.size() < low || args.size() > high)
        throw FormulaFault(QStringLiteral("Функция %1() принимает %2, передано: %3")
                               .arg(name, count_phrase(low, high)).arg(args.size()));
}

// Refuses text only. Callers rely on this: what passes and is not integral must hold a double,
// which they then take with std::get.
const Value& number_argument(QStringView name, const Value& v) {
    if (is_text(v))
        throw FormulaFault(QStringLiteral("Функция %1() не принимает текст").arg(name));
    return v;
}

Value round_entry(Arguments args) {
    expect_count(u"round", args, 1, 2);
    return args.size() == 1 ? _safe_round(args[0]) : _safe_round(args[0], args[1]);
}

Value abs_entry(Arguments args) {
    expect_count(u"abs", args, 1, 1);
    const Value& v = number_argument(u"abs", args[0]);
    // Integers never pass through double, so their digits stay exact at any size.
    if (is_integral(v))
        return BigInt(mp::abs(integer_of(v)));
    return std::fabs(std::get<double>(v));
}

// The first of the smallest (min) or largest (max) arguments, or the extreme character of a
// single text.
Value extreme(QStringView name, Arguments args, int wanted_sign) {
    if (args.empty())
        throw FormulaFault(QStringLiteral("Функция %1() требует хотя бы один аргумент").arg(name));
    // A single number is refused, since with one argument the search runs over the characters of a
    // text.
    if (args.size() == 1) {
        if (!is_text(args[0]))
            throw FormulaFault(QStringLiteral("Функция %1() с одним аргументом ожидает текст").arg(name));
        const QString& text = std::get<QString>(args[0]);
        if (text.isEmpty())
            throw FormulaFault(QStringLiteral("Функция %1() получила пустой текст").arg(name));
        char32_t best = 0;
        // The flag is needed because the initial 0 would otherwise be smaller than any real
        // character and win every min().
        bool first = true;
        // Compared as whole code points, so a character stored as a surrogate pair is not split.
        // min('ba') gives "a".
        for (char32_t c : text.toUcs4()) {
            if (first || (wanted_sign < 0 ? c < best : c > best))
                best = c;
            first = false;
        }
        return QString::fromUcs4(&best, 1);
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto o = order(args[i], args[best]);
        // The comparison is strict, so among equals the earlier argument stays: max(1, 1.0)
        // returns the integer 1. Where order() gives no answer the current best stays too.
        if (o && (wanted_sign < 0 ? *o < 0 : *o > 0))
            best = i;
    }
    return args[best];
}

Value min_entry(Arguments args) { return extreme(u"min", args, -1); }
Value max_entry(Arguments args) { return extreme(u"max", args, 1); }

Value int_entry(Arguments args) {
    expect_count(u"int", args, 0, 2);
    if (args.empty())
        return BigInt(0);
    const Value& v = args[0];
    if (args.size() == 2) {
        // The base is checked before the value, so int(5, 99) complains about the base and not
        // about the missing text.
        if (!is_integral(args[1]))
            throw FormulaFault(QStringLiteral("Основание системы счисления в int() должно быть целым числом"));
        const BigInt radix = integer_of(args[1]);
        // The range is tested while the base is still a BigInt, so the later conversion to int
        // only meets 0 or 2 to 36.
        if (radix < 0 || radix == 1 || radix > 36)
            throw FormulaFault(QStringLiteral("Основание системы счисления в int() должно быть 0 или от 2 до 36"));
        if (!is_text(v))
            throw FormulaFault(QStringLiteral("Функция int() с основанием принимает только текст"));
        return parse_int_text(std::get<QString>(v), radix.convert_to<int>());
    }
    if (is_integral(v))
        return integer_of(v);
    if (is_real(v))
        return truncate_real(std::get<double>(v));
    // Integers and reals have returned above, so the value can only be text here.
    return parse_int_text(std::get<QString>(v), 10);
}

Value float_entry(Arguments args) {
    expect_count(u"float", args, 0, 1);
    if (args.empty())
        return 0.0;
    if (is_text(args[0]))
        return parse_float_text(std::get<QString>(args[0]));
    return to_real(args[0]);
}

Value str_entry(Arguments args) {
    expect_count(u"str", args, 0, 1);
    if (args.empty())
        return QString();
    QString text = text_form(args[0]);
    // The length of the text counts against the work budget of the evaluation, so repeated str()
    // calls add up.
    WorkBudget::charge_text(text.size());
    return text;
}

// An integer is returned as it is: through double, 9007199254740993 would lose its last digit. A
// real is rounded first and then made an integer, 12.34 with ceil becoming 13.0 and then 13.
Value whole_part(QStringView name, Arguments args, double (*direction)(double)) {
    expect_count(name, args, 1, 1);
    const Value& v = number_argument(name, args[0]);
    if (is_integral(v))
        return integer_of(v);
    return truncate_real(direction(std::get<double>(v)));
}

Value ceil_entry(Arguments args) { return whole_part(u"ceil", args, [](double d) { return std::ceil(d); }); }
Value floor_entry(Arguments args) { return whole_part(u"floor", args, [](double d) { return std::floor(d); }); }

// Both branches arrive already computed; the condition only picks which value is returned.
Value ifelse_entry(Arguments args) {
    expect_count(u"ifelse", args, 3, 3);
    return truthy(args[0]) ? args[1] : args[2];
}

Value when_entry(Arguments args) {
    expect_count(u"when", args, 2, 2);
    return _safe_when(args[0], args[1]);
}

} // namespace

// The number of places is checked before the value, so when both are wrong the message is about
// the places.
Value _safe_round(const Value& value, const Value& ndigits) {
    BigInt places;
    if (const double* d = std::get_if<double>(&ndigits)) {
        // A real is accepted when it is whole: 2.0 counts as 2, 2.5 is refused. The finite test is
        // needed because infinity equals its own truncation.
        if (!std::isfinite(*d) || *d != std::trunc(*d))
            throw FormulaFault(QStringLiteral("Второй аргумент round() должен быть целым числом"));
        places = from_integral_real(*d);
    } else if (is_integral(ndigits)) {
        places = integer_of(ndigits);
    } else {
        throw FormulaFault(QStringLiteral("Второй аргумент round() должен быть числом"));
    }
    const Value& v = number_argument(u"round", value);
    if (const double* d = std::get_if<double>(&v))
        return round_real(*d, places);
    return round_integer(integer_of(v), places);
}

// The wording of this message is relied on elsewhere: _evaluate_function_sequence searches for it
// to skip a call that does not match. Changed here alone, each non-matching when() in a sequence
// would end the formula with an error.
Value _safe_when(const Value& condition, const Value& value) {
    if (!truthy(condition))
        throw FormulaFault(QStringLiteral("Выбранный вариант списка не совпал"));
    return value;
}

// A new function also needs the array size raised and its name added to the call pattern in
// is_expression_formula, which lists the names by hand. The order settles ties between names of
// equal length in the sequence fallback.
const std::array<SafeFunction, 11> SAFE_FUNCS = {{
    {u"round", &round_entry},
    {u"abs", &abs_entry},
    {u"min", &min_entry},
    {u"max", &max_entry},
    {u"int", &int_entry},
    {u"float", &float_entry},
    {u"str", &str_entry},
    {u"ceil", &ceil_entry},
    {u"floor", &floor_entry},
    {u"ifelse", &ifelse_entry},
    {u"when", &when_entry},
}};

// The match is exact and case-sensitive: "Round" gives null. The pointer leads into the constant
// table and may be kept.
const SafeFunction* find_safe_function(QStringView name) {
    for (const SafeFunction& f : SAFE_FUNCS)
        if (f.name == name)
            return &f;
    return nullptr;
}

} // namespace kolmo::formula
