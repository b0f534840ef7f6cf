/*
 * Finds a free file name by looking up lower-cased candidates among the taken names. A taken name
 * is split into stem, number and extension; numbered candidates come first, then random ones.
 * Numbers stay digit text throughout, so no integer range limits them.
 */
#include "library/unique_file_name.h"

#include "app/text.h"

#include <QUuid>

namespace kolmo {
namespace {

bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Decimal counting on the digit text itself, so a run of any length neither overflows nor fails.
QString plus_one(QString digits) {
    qsizetype i = digits.size() - 1;
    while (i >= 0 && digits[i] == QLatin1Char('9'))
        digits[i--] = QLatin1Char('0');
    // Every digit was a 9, or the text was empty: "99" has become "00" and takes a leading 1 to
    // give "100".
    if (i < 0)
        digits.prepend(QLatin1Char('1'));
    else
        digits[i] = QChar(digits[i].unicode() + 1);
    return digits;
}

QString without_leading_zeros(const QString& digits) {
    qsizetype i = 0;
    // The i + 1 bound spares the last digit, so "000" becomes "0" and not an empty text.
    while (i + 1 < digits.size() && digits[i] == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

bool above_limit(const QString& n) {   // n has no leading zeros
    static const QString LIMIT = QStringLiteral("10000");
    // At equal length the text order of digits is their numeric order, so "10000" passes and
    // "10001" is above.
    return n.size() > LIMIT.size() || (n.size() == LIMIT.size() && n > LIMIT);
}

} // namespace

QString _generate_unique_filename(const QString& name, const QSet<QString>& existing_names) {
    if (!existing_names.contains(lower(name)))
        return name;

    const qsizetype last_sep = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype component_start = last_sep + 1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    bool has_extension = false;
    // A dot starts an extension only when a non-dot character precedes it in the last component,
    // so ".3ds" has none.
    if (dot > component_start)
        for (qsizetype i = component_start; i < dot && !has_extension; ++i)
            has_extension = name[i] != QLatin1Char('.');
    const QString base = has_extension ? name.left(dot) : name;
    const QString extension = has_extension ? name.mid(dot) : QString();

    // "^(.+)_(\d+)$": the digits that end the base, after the last underscore before them.
    QString stem = base;
    QString n = QStringLiteral("1");
    qsizetype digits_start = base.size();
    while (digits_start > 0 && is_ascii_digit(base[digits_start - 1]))
        --digits_start;
    // At least one character must stand before the underscore: "_5" stays whole as the stem and is
    // next tried as "_5_1".
    if (digits_start < base.size() && digits_start >= 2 && base[digits_start - 1] == QLatin1Char('_')) {
        stem = base.left(digits_start - 1);
        n = plus_one(without_leading_zeros(base.mid(digits_start)));
    }

    while (true) {
        const QString candidate = stem + QLatin1Char('_') + n + extension;
        if (!existing_names.contains(lower(candidate)))
            return candidate;
        // The limit is checked after a try, so "m_20000" still tries "m_20001" once before going
        // random.
        n = plus_one(n);
        if (above_limit(n))
            break;
    }
    while (true) {
        const QString random = QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
        const QString candidate = stem + QLatin1Char('_') + random + extension;
        if (!existing_names.contains(lower(candidate)))
            return candidate;
    }
}

} // namespace kolmo
