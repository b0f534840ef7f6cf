/*
 * Converts between big integers, reals and text, and compares, divides and rounds them without
 * piling up rounding errors. Integers of up to 53 bits take a quick path through double; larger
 * ones reach a real through scaled_to_real(), which to_real() and divide_integers() share. The
 * text parsers charge WorkBudget before reading, then end in check_integer_bound() or
 * decimal_text_to_real(). Values out of range and malformed texts are reported as FormulaFault,
 * though a decimal text too large for a real becomes infinity.
 */
#include "formula/formula_numbers.h"

#include "app/text.h"
#include "formula/formula_budget.h"
#include "formula/formula_error.h"
#include "formula/formula_limits.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace kolmo::formula {

namespace mp = boost::multiprecision;

namespace {

[[noreturn]] void real_overflow() {
    throw FormulaFault(QStringLiteral("Число слишком велико для вещественного числа"));
}

// Built on first use and then shared; it is the smallest magnitude that is refused.
const BigInt& integer_limit() {
    static const BigInt limit = mp::pow(BigInt(10), MAX_INTEGER_DIGITS);
    return limit;
}

// (q + a fraction when `sticky`) · 2^exp2, q > 0, rounded once to the nearest real, ties to even,
// subnormals included.
double scaled_to_real(const BigInt& q, bool sticky, long long exp2) {
    // top is the exponent of the leading bit. A real keeps 53 bits, so the last kept one is top -
    // 52, but never below -1074, the lowest bit of a subnormal.
    const long long top = (long long)mp::msb(q) + exp2;
    if (top > 1023)
        real_overflow();
    const long long lsb = std::max(top - 52, -1074LL);
    const long long drop = lsb - exp2;
    BigInt m;
    // Nothing is dropped, so the shift is exact. sticky is not consulted here: a caller that sets
    // it must supply more than 53 bits, as divide_integers() does.
    if (drop <= 0) {
        m = q << unsigned(-drop);
    } else {
        m = q >> unsigned(drop);
        // Compares the dropped part with half a unit of m. For q = 2^53 + 1 and exp2 = 0, drop is
        // 1 and rest is exactly half; m = 2^52 is even, so the result is 2^53. With sticky set the
        // true value lies above the half and m goes up.
        const BigInt rest = q - (m << unsigned(drop));
        const int c = rest.compare(BigInt(1) << unsigned(drop - 1));
        if (c > 0 || (c == 0 && (sticky || mp::bit_test(m, 0))))
            m += 1;
    }
    // Rounding up can bring m to 2^53, which is still exact as a double. When top is 1023 that
    // carry makes ldexp() return infinity, hence the second overflow test.
    const double r = std::ldexp(double(m.convert_to<std::uint64_t>()), int(lsb));
    if (std::isinf(r))
        real_overflow();
    return r;
}

// 53 bits is the width of a real's significand, so such a conversion does not round. Zero is
// tested first because magnitude_msb() cannot take it.
bool fits_exactly(const BigInt& a) { return a.is_zero() || magnitude_msb(a) < 53; }

// A digit of any script as its ASCII digit, so "٣" reads as "3".
QString ascii_digits(QStringView s) {
    QString out = s.toString();
    for (QChar& c : out)
        if (c.unicode() >= 0x80 && c.category() == QChar::Number_DecimalDigit)
            c = QChar(u'0' + c.digitValue());
    return out;
}

QString shown(QStringView s) {
    return s.size() > 40 ? s.left(40).toString() + QStringLiteral("…") : s.toString();
}

// 99 exceeds any radix, so a single comparison in parse_int_text() refuses both foreign characters
// and digits too large for the radix.
int digit_value(QChar c) {
    const char16_t u = c.toLower().unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    return 99;
}

} // namespace

// Index of the highest set bit, read from the limbs so that the sign plays no part. v must not be
// zero: the width would be 0 and the subtraction would wrap around.
std::size_t magnitude_msb(const BigInt& v) {
    const auto& b = v.backend();
    const auto top = b.limbs()[b.size() - 1];
    return (b.size() - 1) * sizeof(top) * 8 + std::size_t(std::bit_width(top)) - 1;
}

// Rounds the magnitude and restores the sign, which is sound because ties to even treat both signs
// alike. Throws when the value exceeds the real range.
double to_real(const BigInt& i) {
    if (fits_exactly(i))
        return i.convert_to<double>();
    const double r = scaled_to_real(mp::abs(i), false, 0);
    return i.sign() < 0 ? -r : r;
}

// number must hold a real, a bool or an integer; for another type std::get throws
// std::bad_variant_access, not FormulaFault.
double to_real(const Value& number) {
    if (const double* d = std::get_if<double>(&number))
        return *d;
    if (const bool* b = std::get_if<bool>(&number))
        return *b ? 1.0 : 0.0;
    return to_real(std::get<BigInt>(number));
}

// d must be finite and integral. Below 9e18 it fits a long long. Beyond that its 53 significant
// bits are taken as an integer and shifted back: 2^70 gives m = 0.5 and e = 71, so 2^52 shifted by
// 18. Here e is at least 63, so the shift count is positive.
BigInt from_integral_real(double d) {
    if (std::fabs(d) < 9.0e18)
        return BigInt((long long)d);
    int e = 0;
    const double m = std::frexp(std::fabs(d), &e);
    BigInt r((long long)std::ldexp(m, 53));
    r <<= unsigned(e - 53);
    return d < 0 ? BigInt(-r) : r;
}

// Infinity and NaN are turned away first because from_integral_real() needs a finite value.
// Truncation goes towards zero, so -2.7 gives -2.
BigInt truncate_real(double d) {
    if (std::isinf(d))
        throw FormulaFault(QStringLiteral("Бесконечность нельзя преобразовать в целое число"));
    if (std::isnan(d))
        throw FormulaFault(QStringLiteral("Значение nan нельзя преобразовать в целое число"));
    return from_integral_real(std::trunc(d));
}

// Gives -1, 0 or 1 without rounding i; d must not be NaN, which has no order. Converting a large i
// would merge neighbours: 2^53 + 1 would equal the real 2^53, while here it compares as greater.
int compare_integer_real(const BigInt& i, double d) {
    if (std::isinf(d))
        return d > 0 ? -1 : 1;
    if (fits_exactly(i)) {
        const double x = i.convert_to<double>();
        return x < d ? -1 : x > d ? 1 : 0;
    }
    const double f = std::floor(d);
    const int c = i.compare(from_integral_real(f));
    if (f == d)
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    // d has a fraction here, so equality is impossible: an i equal to the floor of d is already
    // less than d.
    return c <= 0 ? -1 : 1;
}

// b must not be zero. Two operands that fit need a single division, which rounds once; the rest
// get an integer quotient that scaled_to_real() rounds once.
double divide_integers(const BigInt& a, const BigInt& b) {
    if (fits_exactly(a) && fits_exactly(b))
        return a.convert_to<double>() / b.convert_to<double>();
    const bool negative = (a.sign() < 0) != (b.sign() < 0);
    const BigInt A = mp::abs(a), B = mp::abs(b);
    // Zero over a large divisor gets the sign the quick path would give, -0.0 for a negative b.
    if (A.is_zero())
        return negative ? -0.0 : 0.0;
    // s gives q at least 55 bits, two more than a real keeps, and a nonzero remainder is passed as
    // sticky. For 2^60 / (2^60 + 1), gap is 0 and s is 55; q is 2^55 - 1, which rounds up to 1.0.
    const long long gap = (long long)mp::msb(A) - (long long)mp::msb(B);
    const unsigned s = unsigned(std::max(0LL, 55 - gap));
    BigInt q, r;
    mp::divide_qr(BigInt(A << s), B, q, r);
    const double v = scaled_to_real(q, !r.is_zero(), -(long long)s);
    return negative ? -v : v;
}

// The limit has its top bit at 33219, so the cheap bit test spares smaller values the full
// comparison. The bound is checked before the charge, and zero is charged as one digit.
void check_integer_bound(const BigInt& v) {
    const std::size_t msb = v.is_zero() ? 0 : magnitude_msb(v);
    if (msb >= 33'200 && mp::abs(v) >= integer_limit())
        throw FormulaFault(too_big_number_message());
    // ⌊msb · log10 2⌋ + 1 is the count of decimal digits or one less.
    WorkBudget::charge_digits(qsizetype(double(msb) * 0.30102999566398120) + 1);
}

double round_real(double x, const BigInt& ndigits) {
    // Infinities and NaN come back unchanged, and past 323 places rounding cannot alter a real.
    // With the next test this also brings ndigits into the range of int.
    if (!std::isfinite(x) || ndigits > 323)
        return x;
    // The unit is 10^309 or more, over twice the largest real, so the result is zero; the product
    // keeps the sign of x.
    if (ndigits < -308)
        return 0.0 * x;
    const int n = ndigits.convert_to<int>();
    // Room for the longest case: a sign, 309 integer digits, the point and 323 places.
    char buf[1200];
    std::string text;
    if (n >= 0) {
        // Rounds the exact binary value: 2.675 at two places gives 2.67, because the stored real
        // lies just below 2.675.
        const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, n);
        text.assign(buf, r.ptr);
    } else {
        // The integer part's exact digits, then halfway-to-even at 10^k with the dropped digits
        // and any fraction as the tie breaker.
        const double whole = std::trunc(std::fabs(x));
        const auto r = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
        const std::string digits(buf, r.ptr);
        const std::size_t k = std::size_t(-n);
        std::string kept = "0";
        // With more places dropped than there are digits, the value is under a tenth of 10^k and
        // kept stays "0".
        if (k <= digits.size()) {
            kept = digits.substr(0, digits.size() - k);
            const std::string rest = digits.substr(digits.size() - k);
            bool up = rest[0] > '5';
            if (rest[0] == '5') {
                // A leading 5 is a tie only if no nonzero digit or fraction follows. With k = 2,
                // 1250 stays at 1200, 1350 goes to 1400 and 1250.5 to 1300. An empty kept counts
                // as an even zero, so 50 gives 0.
                const bool beyond = rest.find_first_not_of('0', 1) != std::string::npos || whole != std::fabs(x);
                const bool odd = !kept.empty() && (kept.back() - '0') % 2 == 1;
                up = beyond || odd;
            }
            if (kept.empty())
                kept = "0";
            if (up) {
                // Carries through trailing nines: "199" becomes "200", and "99" turns into "00"
                // and gains a leading 1.
                std::size_t i = kept.size();
                while (i > 0 && kept[i - 1] == '9')
                    kept[--i] = '0';
                if (i == 0)
                    kept.insert(kept.begin(), '1');
                else
                    ++kept[i - 1];
            }
        }
        if (x < 0)
            text.push_back('-');
        text.append(kept);
        text.append(k, '0');
    }
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Rounding up can leave the real range: 1.7e308 at -308 places becomes 2e308.
    if (r.ec == std::errc::result_out_of_range)
        throw FormulaFault(QStringLiteral("Результат округления слишком велик"));
    return v == 0 ? std::copysign(0.0, x) : v;
}

// Ties go to the even multiple, worked on the magnitude so both signs round alike: -1250 at -2
// gives q = 12 and r = 50, a tie on an even q, hence -1200.
BigInt round_integer(const BigInt& x, const BigInt& ndigits) {
    if (ndigits >= 0)
        return x;
    if (-ndigits > MAX_INTEGER_DIGITS)
        return BigInt(0);    // |x| is below half of that power of ten
    const unsigned k = (-ndigits).convert_to<unsigned>();
    WorkBudget::charge_digits(qsizetype(k) + 1);   // the power of ten divided by
    const BigInt p = k == unsigned(MAX_INTEGER_DIGITS) ? integer_limit() : mp::pow(BigInt(10), k);
    BigInt q, r;
    mp::divide_qr(BigInt(mp::abs(x)), p, q, r);
    const int c = BigInt(r * 2).compare(p);
    if (c > 0 || (c == 0 && mp::bit_test(q, 0)))
        q += 1;
    BigInt result = q * p;
    if (x.sign() < 0)
        result = -result;
    // Rounding up may add a digit, so a result can reach the bound although x was below it.
    check_integer_bound(result);
    return result;
}

// chars must already be well formed, as the lexer and parse_float_text() build it: no underscores,
// no leading plus. Errors other than range are not reported.
double decimal_text_to_real(std::string_view chars) {
    double v = 0;
    const auto r = std::from_chars(chars.data(), chars.data() + chars.size(), v);
    if (r.ec != std::errc::result_out_of_range)
        return v;
    // Out of range: the sign of the decimal exponent of the first significant digit decides
    // between infinity and zero.
    const bool negative = chars.starts_with('-');
    const std::size_t e = chars.find_first_of("eE");
    std::string_view mantissa = chars.substr(0, e);
    if (negative)
        mantissa.remove_prefix(1);
    long long exp10 = 0;
    // The exponent is capped while reading, so a long one cannot overflow; its sign is applied
    // afterwards.
    if (e != std::string_view::npos) {
        const std::string_view ex = chars.substr(e + 1);
        for (char d : ex)
            if (d >= '0' && d <= '9')
                exp10 = std::min<long long>(exp10 * 10 + (d - '0'), 1'000'000'000);
        if (ex.starts_with('-'))
            exp10 = -exp10;
    }
    const std::size_t point = mantissa.find('.');
    const long long int_len = (long long)(point == std::string_view::npos ? mantissa.size() : point);
    // lead is the decimal exponent of the first nonzero digit within the mantissa. "1e400" gives 0
    // + 400, so infinity; "0.001e-400" has int_len 1 and first 4, so lead is -3, the sum -403 and
    // the result zero.
    const long long first = (long long)std::min(mantissa.find_first_not_of("0."), mantissa.size());
    const long long lead = first < int_len ? int_len - first - 1 : int_len - first;
    const double magnitude = exp10 + lead >= 0 ? INFINITY : 0.0;
    return negative ? -magnitude : magnitude;
}

// digits comes without its radix prefix, as a Token records it; underscores are skipped. Unlike
// decimal_text_to_real(), overflow is a failure here.
double int_literal_to_real(QStringView digits, int radix) {
    std::string chars;
    chars.reserve(std::size_t(digits.size()));
    std::chars_format format = std::chars_format::hex;
    if (radix == 10 || radix == 16) {
        for (QChar c : digits)
            if (c != u'_')
                chars.push_back(char(c.unicode()));
        if (radix == 10)
            format = std::chars_format::general;
    } else {
        // Octal and binary digits regrouped as hexadecimal ones.
        const int bits_per_digit = radix == 8 ? 3 : 1;
        std::string bits;
        bits.reserve(std::size_t(digits.size() * bits_per_digit + 4));
        for (QChar c : digits)
            for (int b = bits_per_digit - 1; b >= 0 && c != u'_'; --b)
                bits.push_back(((c.unicode() - '0') >> b) & 1 ? '1' : '0');
        // Zeros in front fill up the last group of four without changing the value: octal 17 gives
        // 001111, padded to 00001111, read as hexadecimal 0f, which is 15.
        bits.insert(0, (4 - bits.size() % 4) % 4, '0');
        for (std::size_t i = 0; i < bits.size(); i += 4)
            chars.push_back("0123456789abcdef"[std::stoi(bits.substr(i, 4), nullptr, 2)]);
    }
    double v = 0;
    const auto r = std::from_chars(chars.data(), chars.data() + chars.size(), v, format);
    if (r.ec == std::errc::result_out_of_range || std::isinf(v))
        real_overflow();
    return v;
}

// radix is 2 to 36, or 0 to follow the prefix, with 10 when there is none.
BigInt parse_int_text(QStringView text, int radix) {
    // Reading a text is a few passes over it, as costly as making it.
    WorkBudget::charge_text(text.size());
    const QString trimmed = strip(ascii_digits(text));
    const auto refuse = [&] {
        throw FormulaFault(QStringLiteral("Текст «%1» не является целым числом%2")
                               .arg(shown(strip(text)), radix == 10 ? QString() : QStringLiteral(" по основанию %1").arg(radix)));
    };
    QStringView s = trimmed;
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        s = s.mid(1);
    }
    bool prefixed = false;
    if (s.size() >= 2 && s[0] == u'0') {
        const char16_t p = s[1].toLower().unicode();
        const int prefix_radix = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 0;
        // A prefix counts only if it agrees with the radix: in radix 16 "0b1" is three digits,
        // worth 177, and in radix 10 "0x1" is refused at the x.
        if (prefix_radix && (radix == 0 || radix == prefix_radix)) {
            radix = prefix_radix;
            s = s.mid(2);
            if (!s.isEmpty() && s[0] == u'_')
                s = s.mid(1);
            prefixed = true;
        }
    }
    const bool bare_zero_rule = radix == 0;
    if (radix == 0)
        radix = 10;
    // Holds digit values, not characters, hence the search for '\0' below.
    std::string digits;
    digits.reserve(std::size_t(s.size()));
    bool need_digit = true;
    for (QChar c : s) {
        // An underscore not preceded by a digit falls through to digit_value() and is refused. An
        // empty text or a trailing underscore leaves need_digit set.
        if (c == u'_' && !need_digit) {
            need_digit = true;
            continue;
        }
        if (digit_value(c) >= radix)
            refuse();
        digits.push_back(char(digit_value(c)));
        need_digit = false;
    }
    if (need_digit)
        refuse();
    const std::size_t first = std::min(digits.find_first_not_of('\0'), digits.size());
    if (bare_zero_rule && !prefixed && first > 0 && first < digits.size())
        refuse();    // with radix 0 a leading zero is refused, as in literals
    // The value is at least radix^(significant - 1), so an oversized text is refused before the
    // costly build; check_integer_bound() settles borderline cases.
    const std::size_t significant = digits.size() - first;
    if (significant > 0 && double(significant - 1) * std::log10(double(radix)) >= MAX_INTEGER_DIGITS)
        throw FormulaFault(too_big_number_message());
    // Blocks of digits at a time keep the build cheap.
    const int block = radix == 10 ? 18 : int(std::floor(62.0 / std::log2(double(radix))));
    BigInt value = 0;
    // A block's scale stays below 2^63, as with 18 decimal or 15 hexadecimal digits, so chunk and
    // scale fit 64 bits. The last block may be shorter, so scale grows digit by digit.
    for (std::size_t i = first; i < digits.size();) {
        const std::size_t end = std::min(digits.size(), i + std::size_t(block));
        std::uint64_t chunk = 0, scale = 1;
        for (; i < end; ++i) {
            chunk = chunk * std::uint64_t(radix) + std::uint64_t(digits[i]);
            scale *= std::uint64_t(radix);
        }
        value = value * scale + chunk;
    }
    check_integer_bound(value);
    return negative ? BigInt(-value) : value;
}

// Checks the grammar itself while copying into chars, since decimal_text_to_real() does not report
// malformed text. "1e999" is accepted and gives infinity.
double parse_float_text(QStringView text) {
    WorkBudget::charge_text(text.size());
    const QString trimmed = strip(ascii_digits(text));
    const auto refuse = [&] {
        throw FormulaFault(QStringLiteral("Текст «%1» не является числом").arg(shown(strip(text))));
    };
    QStringView s = trimmed;
    std::string chars;
    // A plus is dropped because from_chars() refuses it, so a non-empty chars means a minus in the
    // tests for infinity and nan.
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        if (s[0] == u'-')
            chars.push_back('-');
        s = s.mid(1);
    }
    if (s.compare(u"inf", Qt::CaseInsensitive) == 0 || s.compare(u"infinity", Qt::CaseInsensitive) == 0)
        return chars.empty() ? INFINITY : -INFINITY;
    if (s.compare(u"nan", Qt::CaseInsensitive) == 0)
        return chars.empty() ? NAN : -NAN;
    chars.reserve(std::size_t(s.size()) + 1);
    // digitpart ["." [digitpart]] | "." digitpart, then [e [sign] digitpart]
    qsizetype i = 0;
    // Skips an underscore only between two digits; elsewhere it ends the part and a later check
    // refuses the text.
    const auto digit_part = [&] {
        bool any = false;
        while (i < s.size()) {
            if (s[i].unicode() >= '0' && s[i].unicode() <= '9') {
                chars.push_back(char(s[i].unicode()));
                any = true;
                ++i;
            } else if (s[i] == u'_' && any && i + 1 < s.size() && s[i + 1].unicode() >= '0' && s[i + 1].unicode() <= '9') {
                ++i;
            } else {
                break;
            }
        }
        return any;
    };
    const bool whole = digit_part();
    bool fraction = false;
    if (i < s.size() && s[i] == u'.') {
        chars.push_back('.');
        ++i;
        fraction = digit_part();
    }
    // "5." and ".5" pass, a lone "." does not.
    if (!whole && !fraction)
        refuse();
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        chars.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            chars.push_back(char(s[i++].unicode()));
        if (!digit_part())
            refuse();
    }
    if (i != s.size())
        refuse();
    return decimal_text_to_real(chars);
}

} // namespace kolmo::formula
