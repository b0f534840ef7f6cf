/*
 * Tests a cell text against a set of risky shapes and, on a match, wraps it in a string formula;
 * the missing, empty and "[[None]]" cases are settled before any test runs.
 */
#include "tables/excel_protect.h"

#include <QRegularExpression>

namespace kolmo {

namespace {

// "$" of these patterns also matches before one final line feed, as Perl's does; Qt's "$" matches
// only at the very end, so each pattern ends in "\n?\z" instead.
const QRegularExpression& pattern(int i) {
    // With Unicode properties \d and \s also match digits and spaces outside ASCII, so such texts
    // are guarded too.
    constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral(R"(\A\s*\d{1,4}[-/.]\d{1,4}([-/.]\d{1,4})?\s*\n?\z)"), unicode),
        QRegularExpression(QStringLiteral(R"(\A\s*\d+\s*/\s*\d+\s*\n?\z)"), unicode),
        QRegularExpression(QStringLiteral(R"(\A\s*\d{1,2}:\d{2}(:\d{2})?\s*\n?\z)"), unicode),
        QRegularExpression(QStringLiteral(R"(\A0\d+\n?\z)"), unicode),
        QRegularExpression(QStringLiteral(R"(\A\d{12,}\n?\z)"), unicode),
        QRegularExpression(QStringLiteral(R"(\A\d+e[+-]?\d+\n?\z)"), unicode | QRegularExpression::CaseInsensitiveOption),
    };
    // The loop in needs_guard runs i from 0 to 5; a pattern added to the array needs that bound
    // raised as well.
    return patterns[i];
}

bool needs_guard(const QString& txt) {
    static const QString risky_first = QStringLiteral("=+-@");
    // front() needs a non-empty text, which the early return in _excel_protect ensures.
    if (risky_first.contains(txt.front()))
        return true;
    for (int i = 0; i < 6; ++i)
        if (pattern(i).match(txt).hasMatch())
            return true;
    return false;
}

} // namespace

QString _excel_protect(const std::optional<QString>& s) {
    if (!s)
        return QString();
    if (s->isEmpty() || *s == QLatin1String("[[None]]"))
        return *s;
    if (!needs_guard(*s))
        return *s;
    QString quoted = *s;
    // A lone quote would end the formula's string, so quotes are doubled: =A"B becomes ="=A""B",
    // and 007 becomes ="007".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QStringLiteral("=\"") + quoted + QLatin1Char('"');
}

} // namespace kolmo
