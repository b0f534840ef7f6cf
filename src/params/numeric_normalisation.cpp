/*
 * Swaps the decimal point for a comma in texts that are plain decimal numbers, so "-3.50" becomes
 * "-3,50", and hands other texts back unchanged.
 */
#include "params/numeric_normalisation.h"

#include "app/text.h"

#include <unicode/uchar.h>

namespace kolmo {

namespace {

// Decimal and other digits (Numeric_Type Decimal or Digit), superscripts included.
bool is_digit(char32_t c) {
    const int type = u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE);
    return type == U_NT_DECIMAL || type == U_NT_DIGIT;
}

bool is_plain_decimal(const QString& s) {
    // Whole code points, so that a digit outside the basic plane is tested as one character and
    // not as two surrogates.
    const QList<uint> cps = s.toUcs4();
    qsizetype i = 0;
    if (i < cps.size() && cps[i] == '-')
        ++i;
    int points = 0;
    int digits = 0;
    for (; i < cps.size(); ++i) {
        if (cps[i] == '.')
            ++points;
        else if (is_digit(cps[i]))
            ++digits;
        else
            return false;
    }
    // "12", "1.2.3" and "-." fail here; ".5" and "5." pass.
    return points == 1 && digits > 0;
}

} // namespace

QString _normalize_numeric_value(const std::optional<QString>& value) {
    if (!value)
        return QString();
    if (!is_plain_decimal(*value))
        return *value;
    QString out = *value;
    out.replace(QLatin1Char('.'), QLatin1Char(','));
    return out;
}

QString _normalize_numeric_value(double value) { return _normalize_numeric_value(format_real(value)); }

} // namespace kolmo
