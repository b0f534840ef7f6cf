/*
 * Pins down which texts _excel_protect wraps as a ="..." formula and which it returns unchanged. A
 * table of samples, grouped by kind, feeds one check; the expected result is either the sample
 * itself or what the local helper builds from it. A further test compares three results with
 * literals written out in full, so the helper's own quoting does not go unchecked. Many rows sit
 * just on either side of a limit.
 */
#include "tables/excel_protect.h"

#include <QTest>

using namespace kolmo;

namespace {
// The copy is needed because replace changes its object in place. Inner quotes are doubled before
// the outer ones are added, so -3/4" becomes ="-3/4""" and not a string that ends early.
QString wrapped(const QString& s) { return QStringLiteral("=\"") + QString(s).replace(u'"', QLatin1String("\"\"")) + u'"'; }
}

class TestExcelProtect : public QObject {
    Q_OBJECT
private slots:
    void no_value_gives_empty_text() { QCOMPARE(_excel_protect(std::nullopt), QString()); }

    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wraps");
        const auto row = [](const char* name, const QString& text, bool wraps) { QTest::newRow(name) << text << wraps; };
        row("empty", QString(), false);
        row("absent marker", QStringLiteral("[[None]]"), false);
        // Dates: two or three groups of up to four digits.
        row("dotted date", QStringLiteral("12.05.2024"), true);
        row("iso date", QStringLiteral("2024-05-12"), true);
        row("mixed joints", QStringLiteral("12-05/2024"), true);
        row("day/month", QStringLiteral("05/12"), true);
        row("1-2", QStringLiteral("1-2"), true);
        row("0.5", QStringLiteral("0.5"), true);
        row("3.14", QStringLiteral("3.14"), true);
        // 14159 has five digits, one over the limit of four for a group; 3.14 above stays within
        // it.
        row("3.14159 too long a group", QStringLiteral("3.14159"), false);
        row("12345.6", QStringLiteral("12345.6"), false);
        row("four groups", QStringLiteral("1.2.3.4"), false);
        row("date padded by nbsp", QStringLiteral("\u00a012.05\u00a0"), true);
        // Fractions.
        row("3/4", QStringLiteral("3/4"), true);
        // Six digits after the slash are too many for a date group, which leaves the fraction rule
        // to wrap this one.
        row("spaced fraction", QStringLiteral(" 12 / 345678 "), true);
        // Times.
        row("9:30", QStringLiteral("9:30"), true);
        row("09:30:15", QStringLiteral("09:30:15"), true);
        row("9:3", QStringLiteral("9:3"), false);
        row("123:45", QStringLiteral("123:45"), false);
        row("arabic-indic time", QStringLiteral("\u0661\u0662:\u0663\u0660"), true);
        row("fullwidth time", QStringLiteral("\uff11\uff12:\uff13\uff10"), true);
        // Leading zeros: the first digit must be U+0030 itself.
        row("007", QStringLiteral("007"), true);
        row("00", QStringLiteral("00"), true);
        row("0", QStringLiteral("0"), false);
        // Unlike the date padded with no-break spaces, a leading space here keeps the text as it
        // is.
        row("space before 007", QStringLiteral(" 007"), false);
        row("fullwidth 012", QStringLiteral("\uff10\uff11\uff12"), false);
        row("0123 and final line feed", QStringLiteral("0123\n"), true);
        // Just one line feed at the very end is tolerated after the digits.
        row("0123 and two line feeds", QStringLiteral("0123\n\n"), false);
        // Long numbers.
        row("twelve digits", QStringLiteral("123456789012"), true);
        row("eleven digits", QStringLiteral("12345678901"), false);
        // Exponents, either case.
        row("1e5", QStringLiteral("1e5"), true);
        row("2E10", QStringLiteral("2E10"), true);
        row("3e+4", QStringLiteral("3e+4"), true);
        row("3E-04", QStringLiteral("3E-04"), true);
        // Digits alone may stand before the e, so a decimal point there leaves the text unwrapped.
        row("1.5e3", QStringLiteral("1.5e3"), false);
        row("e5", QStringLiteral("e5"), false);
        // Formula starts.
        row("formula", QStringLiteral("=SUM(A1:A2)"), true);
        row("plus", QStringLiteral("+7 900 000"), true);
        row("minus", QStringLiteral("-5"), true);
        row("at", QStringLiteral("@home"), true);
        row("lone minus", QStringLiteral("-"), true);
        row("inch mark", QStringLiteral("-3/4\""), true);
        // Ordinary text.
        row("text and number", QStringLiteral("Труба 20"), false);
        row("quote inside plain text", QStringLiteral("Дюйм \"1\""), false);
    }
    void texts() {
        QFETCH(QString, text);
        QFETCH(bool, wraps);
        QCOMPARE(_excel_protect(text), wraps ? wrapped(text) : text);
    }

    void quotes_are_doubled_inside_the_wrapped_form() {
        QCOMPARE(_excel_protect(QStringLiteral("-3/4\"")), QStringLiteral("=\"-3/4\"\"\""));
        QCOMPARE(_excel_protect(QStringLiteral("0123\n")), QStringLiteral("=\"0123\n\""));
        QCOMPARE(_excel_protect(QStringLiteral(" 3 / 4 ")), QStringLiteral("=\" 3 / 4 \""));
    }
};

QTEST_GUILESS_MAIN(TestExcelProtect)
#include "test_excel_protect.moc"
