/*
 * Supplies a fixed list of labelled strings, each of which some step between storing a value and
 * reading it back from a sheet could alter. The label names the case and the second member is the
 * value itself, to be compared unchanged.
 */
#include "support/template_values.h"

namespace kolmo::test {

// Several entries matter as pairs: "[[None]]" with and without an apostrophe become equal if a
// reader strips the apostrophe, and LF, CR LF and CR become equal if line ends are normalised.
// "_x0041_" turns into "A" when decoded as a workbook escape. The emoji takes two UTF-16 units,
// and the longest text has 32767 units but 65534 bytes in UTF-8.
QList<std::pair<QString, QString>> tricky_template_values() {
    return {
        {QStringLiteral("apostrophe"), QStringLiteral("'007")},
        {QStringLiteral("two apostrophes"), QStringLiteral("''x")},
        {QStringLiteral("lone apostrophe"), QStringLiteral("'")},
        {QStringLiteral("apostrophe inside"), QStringLiteral("x'")},
        {QStringLiteral("quoted formula"), QStringLiteral("=\"12\"")},
        {QStringLiteral("quoted formula, apostrophe"), QStringLiteral("=\"'5\"")},
        {QStringLiteral("equals and quote"), QStringLiteral("=\"")},
        {QStringLiteral("absent marker"), QStringLiteral("[[None]]")},
        {QStringLiteral("absent marker behind apostrophe"), QStringLiteral("'[[None]]")},
        {QStringLiteral("leading zeros"), QStringLiteral("0012")},
        {QStringLiteral("exponent"), QStringLiteral("1e5")},
        {QStringLiteral("decimal comma"), QStringLiteral("1,5")},
        {QStringLiteral("boolean"), QStringLiteral("TRUE")},
        {QStringLiteral("error value"), QStringLiteral("#N/A")},
        {QStringLiteral("date"), QStringLiteral("2024-05-12")},
        {QStringLiteral("fraction"), QStringLiteral("1/2")},
        {QStringLiteral("time"), QStringLiteral("12:30")},
        {QStringLiteral("formula"), QStringLiteral("=A1+1")},
        {QStringLiteral("plus sign"), QStringLiteral("+1")},
        {QStringLiteral("at sign"), QStringLiteral("@x")},
        {QStringLiteral("blanks around"), QStringLiteral("  с пробелами ")},
        {QStringLiteral("tab"), QStringLiteral("\t")},
        {QStringLiteral("line feed"), QStringLiteral("a\nb")},
        {QStringLiteral("CR LF"), QStringLiteral("a\r\nb")},
        {QStringLiteral("CR"), QStringLiteral("a\rb")},
        {QStringLiteral("escape-shaped"), QStringLiteral("_x0041_")},
        {QStringLiteral("markup"), QStringLiteral("<Body> & \"q\"")},
        {QStringLiteral("emoji"), QStringLiteral("труба \U0001F600")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("32767 characters"), QString(32767, QChar(u'ж'))},
    };
}

} // namespace kolmo::test
