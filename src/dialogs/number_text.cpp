#include "dialogs/number_text.h"

#include <QString>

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

} // namespace kolmo
