#include "dialogs/number_text.h"

#include <QString>

#include <limits>

namespace kolmo {

namespace {

bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Advances over a run of ASCII digits; false when there is none.
bool digits(QStringView s, qsizetype& i) {
    const qsizetype start = i;
    while (i < s.size() && is_ascii_digit(s[i]))
        ++i;
    return i > start;
}

void sign(QStringView s, qsizetype& i) {
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
}

bool is_point(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); }

} // namespace

bool is_number_text(QStringView text, QStringView kind) {
    const bool fraction = kind == QLatin1String("float");
    qsizetype i = 0;
    sign(text, i);
    if (!digits(text, i))
        return false;
    if (fraction && i < text.size() && is_point(text[i])) {
        ++i;
        if (!digits(text, i))
            return false;
    }
    if (fraction && i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        sign(text, i);
        if (!digits(text, i))
            return false;
    }
    return i == text.size();
}

namespace {

// The parts of a typed decimal; false when the text is none. exponent holds its letter, sign and digits.
struct DecimalParts {
    QStringView sign, whole, fraction, exponent;
    bool exponent_digits = false;
};

bool decimal_parts(QStringView text, DecimalParts& parts) {
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    sign(s, i);
    parts.sign = s.left(i);
    const qsizetype whole_start = i;
    digits(s, i);
    parts.whole = s.mid(whole_start, i - whole_start);
    if (i < s.size() && is_point(s[i])) {
        const qsizetype fraction_start = ++i;
        digits(s, i);
        parts.fraction = s.mid(fraction_start, i - fraction_start);
    }
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        const qsizetype exponent_start = i++;
        sign(s, i);
        parts.exponent_digits = digits(s, i);
        parts.exponent = s.mid(exponent_start, i - exponent_start);
    }
    return i == s.size();
}

bool is_whole(const DecimalParts& parts) {
    return (!parts.whole.isEmpty() || !parts.fraction.isEmpty()) && (parts.exponent.isEmpty() || parts.exponent_digits);
}

} // namespace

TypedNumber typed_decimal(QStringView text) {
    DecimalParts parts;
    if (text.trimmed().size() != text.size() || !decimal_parts(text, parts))
        return TypedNumber::Invalid;
    return is_whole(parts) ? TypedNumber::Whole : TypedNumber::Partial;
}

TypedNumber typed_whole_number(QStringView text) {
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        ++i;
    const qsizetype start = i;
    if (!digits(text, i))
        return i == text.size() ? TypedNumber::Partial : TypedNumber::Invalid;
    if (i != text.size())
        return TypedNumber::Invalid;
    QStringView magnitude = text.mid(start);
    while (magnitude.size() > 1 && magnitude.front() == QLatin1Char('0'))
        magnitude = magnitude.mid(1);
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min()) : std::numeric_limits<qint32>::max();
    if (magnitude.size() > 10 || magnitude.toLongLong() > limit)
        return TypedNumber::Invalid;
    return TypedNumber::Whole;
}

QString decimal_with_point(QStringView text) {
    DecimalParts parts;
    if (!decimal_parts(text, parts) || !is_whole(parts))
        return text.trimmed().toString();
    QString out = parts.sign.toString() + (parts.whole.isEmpty() ? QStringLiteral("0") : parts.whole.toString());
    if (!parts.fraction.isEmpty())
        out += QLatin1Char('.') + parts.fraction.toString();
    return out + parts.exponent.toString();
}

} // namespace kolmo
