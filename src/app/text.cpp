/*
 * Text helpers in three groups: trimming and splitting, case conversion and normalizing, and
 * conversion between numbers and text. The trimming and splitting functions share is_space, so
 * they agree on what white space is. _norm tries a quick pass over plain ASCII first and otherwise
 * collapses white space and lowers through ICU; both routes must give the same result for the same
 * text. The parsers return nothing unless the whole text is a number.
 */
#include "app/text.h"

#include <optional>

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>

namespace kolmo {

// Adds the separators U+001C to U+001F, which QChar::isSpace does not count. is_ascii_space below
// must stay in step with this set.
bool is_space(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x1C && u <= 0x1F)
        return true;
    return c.isSpace();
}

QString lstrip(QStringView s) {
    qsizetype b = 0;
    while (b < s.size() && is_space(s[b]))
        ++b;
    return s.mid(b).toString();
}

QString rstrip(QStringView s) {
    qsizetype e = s.size();
    while (e > 0 && is_space(s[e - 1]))
        --e;
    return s.left(e).toString();
}

QString strip(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && is_space(s[b]))
        ++b;
    // Stopping at b keeps a text of nothing but white space from running past its start; it gives
    // an empty string.
    while (e > b && is_space(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

QString strip(const QString& s) {
    // With nothing to trim at either end the string is returned shared, without copying its
    // characters.
    if (s.isEmpty() || (!is_space(s.front()) && !is_space(s.back())))
        return s;
    return strip(QStringView(s));
}

// Runs of white space separate parts and never yield empty ones: "  a  b " gives "a" and "b", and
// a blank text gives an empty list.
QStringList split_ws(QStringView s) {
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && is_space(s[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !is_space(s[i]))
            ++i;
        if (i > start)
            out.append(s.mid(start, i - start).toString());
    }
    return out;
}

QString collapse_ws(QStringView s) { return split_ws(s).join(QLatin1Char(' ')); }

namespace {

template <typename Fn>
QString icu_convert(QStringView s, Fn fn) {
    if (s.isEmpty())
        return QString();
    const auto* src = reinterpret_cast<const UChar*>(s.utf16());
    const int32_t len = int32_t(s.size());
    QString out(len + 8, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = fn(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), src, len, &err);
    // A conversion can lengthen the text by more than the 8 spare units. ICU then reports the
    // length it needs in n, so a second call with that size is enough.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(n);
        err = U_ZERO_ERROR;
        n = fn(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), src, len, &err);
    }
    if (U_FAILURE(err))
        return s.toString().toLower();
    out.resize(n);
    return out;
}

} // namespace

QString lower(QStringView s) {
    return icu_convert(s, [](UChar* d, int32_t dn, const UChar* src, int32_t n, UErrorCode* e) {
        // The empty locale name selects ICU's root rules, so "I" becomes "i" even on a system set
        // to Turkish.
        return u_strToLower(d, dn, src, n, "", e);
    });
}

QString casefold(QStringView s) {
    return icu_convert(s, [](UChar* d, int32_t dn, const UChar* src, int32_t n, UErrorCode* e) {
        // Folding goes further than lowering: "ß" becomes "ss", which lower() leaves alone.
        return u_strFoldCase(d, dn, src, n, U_FOLD_CASE_DEFAULT, e);
    });
}

namespace {

// The white space of split_ws below U+0080: TAB to CR, U+001C to U+001F and the space.
bool is_ascii_space(char16_t u) { return (u >= 0x09 && u <= 0x0D) || (u >= 0x1C && u <= 0x20); }

// _norm of a text that is plain ASCII, done unit by unit (root-locale lowering of ASCII is A-Z to
// a-z); the text itself, shared, when it is already in normal form. Nothing for other texts.
std::optional<QString> ascii_norm(const QString& s) {
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    bool normal = true;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u >= 0x80)
            return std::nullopt;
        // A space is in normal form only between two other characters: "a b" passes, while "a  b",
        // "a " and any tab force the rewrite below.
        if ((u >= 'A' && u <= 'Z') ||
            (is_ascii_space(u) && (u != ' ' || i == 0 || i + 1 == n || p[i + 1] == ' ' || is_ascii_space(p[i + 1]))))
            normal = false;
    }
    if (normal)
        return s;
    QString out;
    out.reserve(n);
    bool pending_space = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (is_ascii_space(u)) {
            // The space is only noted here and written before the next character, so leading and
            // trailing white space vanish: " Ab  C " becomes "ab c".
            pending_space = !out.isEmpty();
            continue;
        }
        if (pending_space)
            out.append(QLatin1Char(' '));
        pending_space = false;
        out.append(QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u));
    }
    if (out.isEmpty())
        return QString();
    return out;
}

} // namespace

QString _norm(const std::optional<QString>& s) {
    if (!s || s->isEmpty())
        return QString();
    if (std::optional<QString> fast = ascii_norm(*s))
        return *std::move(fast);
    QString t = *s;
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    return lower(collapse_ws(t));
}

QString format_real(double v) {
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Shortest round-trip digits in scientific form, then laid out the way the editor prints reals;
    // laid out in a buffer, since a sheet may hold millions of them.
    char buf[64];
    // For example 1234.5 gives "1.2345e+03", from which the digits 12345 and the exponent 3 are
    // taken.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char* e = std::find(buf, res.ptr, 'e');
    char digits[40];
    int nd = 0;
    for (const char* p = buf; p != e; ++p)
        if (*p >= '0' && *p <= '9')
            digits[nd++] = *p;
    int exp10 = 0;
    // Starts past the "e" and the exponent's sign, which is applied afterwards.
    for (const char* p = e + 2; p < res.ptr; ++p)
        exp10 = exp10 * 10 + (*p - '0');
    if (e + 1 < res.ptr && e[1] == '-')
        exp10 = -exp10;
    char out[64];
    int n = 0;
    // signbit also catches negative zero, which prints as "-0.0".
    if (std::signbit(v))
        out[n++] = '-';
    const auto put = [&](const char* from, int count) {
        std::memcpy(out + n, from, size_t(count));
        n += count;
    };
    const auto zeros = [&](int count) {
        std::memset(out + n, '0', size_t(count));
        n += count;
    };
    // Exponents from -4 to 15 are written out in full: 0.0001 stays as it is, 0.00001 becomes
    // "1e-05" and 1e16 becomes "1e+16".
    if (exp10 < -4 || exp10 >= 16) {
        out[n++] = digits[0];
        if (nd > 1) {
            out[n++] = '.';
            put(digits + 1, nd - 1);
        }
        out[n++] = 'e';
        out[n++] = exp10 < 0 ? '-' : '+';
        const int a = std::abs(exp10);
        if (a >= 100)
            out[n++] = char('0' + a / 100);
        out[n++] = char('0' + a / 10 % 10);
        out[n++] = char('0' + a % 10);
    } else if (exp10 < 0) {
        put("0.", 2);
        // For 0.05 the digit is 5 and the exponent -2, so one zero goes between "0." and the
        // digit.
        zeros(-exp10 - 1);
        put(digits, nd);
    } else {
        const int int_len = exp10 + 1;
        // Whole numbers are padded and keep a decimal part: 1200 has the digits 12 and int_len 4,
        // giving "1200.0".
        if (nd <= int_len) {
            put(digits, nd);
            zeros(int_len - nd);
            put(".0", 2);
        } else {
            put(digits, int_len);
            out[n++] = '.';
            put(digits + int_len, nd - int_len);
        }
    }
    return QString::fromLatin1(out, n);
}

namespace {

// The trimmed text as Latin-1 bytes without a leading "+": what from_chars takes.
QByteArray number_chars(QStringView s) {
    // from_chars accepts neither leading white space nor a leading "+", so both are removed first.
    QByteArray t = strip(s).toLatin1();
    if (t.startsWith('+'))
        t.remove(0, 1);
    return t;
}

} // namespace

std::optional<double> parse_real(QStringView s) { return parse_real_latin1(strip(s).toLatin1()); }

// Unlike parse_real this does not trim: " 5" gives nothing, so the caller must pass text without
// surrounding white space.
std::optional<double> parse_real_latin1(QByteArrayView t) {
    if (t.startsWith('+'))
        t = t.sliced(1);
    if (t.isEmpty())
        return std::nullopt;
    const bool negative = t.startsWith('-');
    const QByteArrayView word = negative ? t.sliced(1) : t;
    const auto is_word = [&](QByteArrayView w) { return word.compare(w, Qt::CaseInsensitive) == 0; };
    if (is_word("inf") || is_word("infinity"))
        return negative ? -INFINITY : INFINITY;
    // The sign is dropped here, so "-nan" gives the same NaN as "nan".
    if (is_word("nan"))
        return NAN;
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Leftover characters and values out of range are refused: "1.5mm" and "1e999" both give
    // nothing.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return std::nullopt;
    return v;
}

std::optional<qlonglong> parse_int(QStringView s) {
    const QByteArray t = number_chars(s);
    qlonglong v = 0;
    const auto r = std::from_chars(t.constData(), t.constData() + t.size(), v);
    // "12.0" is refused because parsing stops at the point, and so is a number too large for
    // qlonglong.
    if (t.isEmpty() || r.ec != std::errc() || r.ptr != t.constData() + t.size())
        return std::nullopt;
    return v;
}

} // namespace kolmo
