// Tag references, the four substitutions, quoted literals that read back through safe_eval, the
// number form of results, and the unquoting of free-standing quoted words.
#include "formula/formula_calculator.h"

#include <QTest>

using namespace kolmo;
using namespace kolmo::formula;

// Several tests here send their text on through safe_eval, since a substituted number or a quoted
// literal is right when it reads back as the value it came from. The slots keep their data in rows
// or locals, so none depends on another.
class TestFormulaSubstitution : public QObject {
    Q_OBJECT
private slots:
    // Each row lists the names found by the two extractors, in order of first appearance and
    // without repeats.
    void references_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("numeric");
        QTest::addColumn<QStringList>("text");
        QTest::newRow("none") << "1 + 2 %" << QStringList{} << QStringList{};
        QTest::newRow("empty name") << "%ElementTag_% %TextTag_%" << QStringList{} << QStringList{};
        // The percent sign that closes the first reference is used up and cannot open a second
        // one, so the rest stays plain text.
        QTest::newRow("scan resumes behind the closing percent") << "%ElementTag_A%ElementTag_B%" << QStringList{"A"} << QStringList{};
        QTest::newRow("names with blanks and brackets") << "%ElementTag_Длина профиля (мм)% * 2"
                                                       << QStringList{"Длина профиля (мм)"} << QStringList{};
        QTest::newRow("duplicates once, case kept") << "%ElementTag_W% + %ElementTag_width% + %ElementTag_W%"
                                                    << QStringList{"W", "width"} << QStringList{};
        QTest::newRow("both kinds") << "%TextTag_M% %ElementTag_M% %TextTag_Caption%" << QStringList{"M"}
                                    << QStringList{"M", "Caption"};
        QTest::newRow("prefix case matters") << "%elementtag_L% %Texttag_M%" << QStringList{} << QStringList{};
        QTest::newRow("name over a line break") << "%TextTag_a\nb%" << QStringList{} << QStringList{"a\nb"};
        // A pasted megabyte: 55,000 distinct names, each written twice, in order of first appearance.
        QStringList many;
        QString pasted;
        for (int i = 0; i < 55'000; ++i) {
            many.append(QStringLiteral("Параметр%1").arg(i));
            // arg puts the same name in both places marked %1. The other percent signs have no
            // digit after them and stay as they are.
            pasted += QStringLiteral("%ElementTag_%1% %TextTag_%1% ").arg(many.last());
        }
        // The second half consists of repeats, and the lists must still hold 55,000 names each.
        // Searching a plain list for every name would make this row very slow. The text is also
        // far past 100,000 characters, so the parser's length bound does not apply to extraction.
        QTest::newRow("pasted giant") << pasted + pasted << many << many;
    }
    void references() {
        QFETCH(QString, formula);
        QFETCH(QStringList, numeric);
        QFETCH(QStringList, text);
        QCOMPARE(FormulaCalculator::extract_tag_references(formula), numeric);
        QCOMPARE(FormulaCalculator::extract_text_tag_references(formula), text);
    }

    void substitutions() {
        FormulaCalculator::TagValues numbers;
        numbers[QStringLiteral("L")] = 1500;
        numbers[QStringLiteral("D")] = 2.5;
        numbers[QStringLiteral("tiny")] = 1e-5;
        numbers[QStringLiteral("A")] = -3;
        FormulaCalculator::TextTagValues texts;
        texts[QStringLiteral("M")] = QStringLiteral("it's %TextTag_N%");
        texts[QStringLiteral("N")] = QStringLiteral("a\\b");
        const QString formula = QStringLiteral("%ElementTag_L%|%ElementTag_D%|%ElementTag_tiny%|%ElementTag_A% ** 2|%ElementTag_X%|%TextTag_M%|%TextTag_L%");
        // 1500 is written as 1500.0 and so stays a real when read back. X has no value and keeps
        // its reference, and %TextTag_L% stays although a number L exists, because the two kinds
        // are looked up apart.
        QCOMPARE(FormulaCalculator::substitute_values(formula, numbers),
                 QStringLiteral("1500.0|2.5|1e-05|-3.0 ** 2|%ElementTag_X%|%TextTag_M%|%TextTag_L%"));
        // The form for display: whole numbers lose their point and fractions get a decimal comma,
        // so 2,5 would parse as a pair and this text is not meant for safe_eval.
        QCOMPARE(FormulaCalculator::substitute_values_pretty(formula, numbers),
                 QStringLiteral("1500|2,5|1e-05|-3 ** 2|%ElementTag_X%|%TextTag_M%|%TextTag_L%"));
        // A text value that holds a later reference is replaced in turn; its own quotes are not.
        QCOMPARE(FormulaCalculator::substitute_text_values_raw(QStringLiteral("[%TextTag_M%]"), texts),
                 QStringLiteral("[it's a\\b]"));
        QCOMPARE(FormulaCalculator::substitute_text_values(QStringLiteral("%TextTag_N% + %TextTag_N%"), texts),
                 QStringLiteral("'a\\\\b' + 'a\\\\b'"));
        // The number goes in without brackets, so the power binds before the minus: -3.0 ** 2 is
        // -(3 ** 2), which is -9 and not 9.
        QCOMPARE(FormulaCalculator::safe_eval(FormulaCalculator::substitute_values(QStringLiteral("%ElementTag_A% ** 2"), numbers)),
                 Value(-9.0));
    }

    void quoted_literals_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "abc" << "'abc'";
        QTest::newRow("cyrillic") << "Ширина" << "'Ширина'";
        QTest::newRow("empty") << "" << "''";
        QTest::newRow("backslash") << "C:\\temp" << "'C:\\\\temp'";
        QTest::newRow("tab") << "a\tb" << "'a\\tb'";
        QTest::newRow("line breaks") << "a\r\nb" << "'a\\r\\nb'";
        // The escape grows with the code point: two hex digits here, four for the line separator,
        // eight beyond the basic plane, with letters in lower case.
        QTest::newRow("no-break space") << "a\u00A0b" << "'a\\xa0b'";
        QTest::newRow("line separator") << "a\u2028b" << "'a\\u2028b'";
        QTest::newRow("format character") << "a\u200Db" << "'a\\u200db'";
        QTest::newRow("private use beyond the basic plane") << QString::fromUcs4(U"\U000F0001", 1) << "'\\U000f0001'";
        QTest::newRow("emoji stays") << QString::fromUcs4(U"\U0001F600", 1) << QStringLiteral("'") + QString::fromUcs4(U"\U0001F600", 1) + u'\'';
        QTest::newRow("control") << QStringLiteral("a") + QChar(1) << "'a\\x01'";
        // Double quotes are used when the text holds a single quote and no double one. With both
        // present, as in the next row, single quotes return and the inner one is escaped.
        QTest::newRow("single quote") << "it's" << "\"it's\"";
        QTest::newRow("both quotes") << "it's \"x\"" << "'it\\'s \"x\"'";
        QTest::newRow("double quote only") << "say \"x\"" << "'say \"x\"'";
    }
    void quoted_literals() {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(FormulaCalculator::_quote_text(text), literal);
        // Reading the literal back must give the very same text, which catches an escape that
        // looks right but decodes to something else.
        QCOMPARE(FormulaCalculator::safe_eval(literal), Value(text));
    }

    void quoted_nothing() { QCOMPARE(FormulaCalculator::_quote_text(std::nullopt), QStringLiteral("''")); }

    void number_forms_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("form");
        QTest::newRow("integral real") << "12.0" << "12";
        QTest::newRow("negative integral") << "-3.0" << "-3";
        QTest::newRow("negative zero") << "-0.0" << "0";
        QTest::newRow("truth") << "True" << "1";
        QTest::newRow("integer") << "int(-42)" << "-42";
        // An integral value is written out in full, while values with a fraction are cut to twelve
        // significant digits.
        QTest::newRow("big integral real") << "1e20" << "100000000000000000000";
        QTest::newRow("sum") << "0.1 + 0.2" << "0.3";
        QTest::newRow("third") << "1 / 3" << "0.333333333333";
        QTest::newRow("fixed stays") << "1234567.891" << "1234567.891";
        QTest::newRow("small fixed") << "0.000123456789012" << "0.000123456789012";
        QTest::newRow("scientific small") << "1.5e-07" << "1.5e-07";
        QTest::newRow("scientific large") << "1234567890123.4" << "1.23456789012e+12";
        // Rounding to twelve digits carries this up to 1000000000000, which has thirteen, so the
        // choice of the scientific form has to follow the rounding.
        QTest::newRow("carry to a new exponent") << "999999999999.5" << "1e+12";
        QTest::newRow("tie to even on the exact value") << "0.1234567890125" << "0.123456789012";
        QTest::newRow("twelve digits") << "2.5" << "2.5";
        QTest::newRow("infinity") << "-1e400" << "-inf";
        QTest::newRow("nan") << "float('nan')" << "nan";
    }
    void number_forms() {
        QFETCH(QString, expression);
        QFETCH(QString, form);
        QCOMPARE(FormulaCalculator::_format_number(FormulaCalculator::safe_eval(expression)), form);
    }

    void unquoting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("free-standing") << "Длина 'Сталь' мм" << "Длина Сталь мм";
        QTest::newRow("at both ends") << "'a' \"b\"" << "a b";
        QTest::newRow("glued to a word stays") << "x'a' b'c'" << "x'a' b'c'";
        QTest::newRow("followed by a letter stays") << "'a'b" << "'a'b";
        // Just the quotes go. Unlike in template rendering, the blanks on both sides are kept and
        // not merged.
        QTest::newRow("empty literal") << "x '' y" << "x  y";
        QTest::newRow("quotes inside quotes stay") << "'\"'a'\"'" << "'\"'a'\"'";
        QTest::newRow("a second round") << "\" ' \"a\" ' \"" << "  a  ";
        // The first round removes the outer quotes and leaves "a", which now stands free and loses
        // its own quotes in the next.
        QTest::newRow("second round") << "'\"a\"'" << "a";
        // One blank ends a token and also begins the next, so a match that used it up would miss
        // every second token.
        QTest::newRow("adjacent tokens share a blank") << "'a' 'b' 'c'" << "a b c";
        QTest::newRow("before a final line break") << "x 'a'\n" << "x a\n";
    }
    void unquoting() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(FormulaCalculator::_unquote_standalone_string_tokens(text), result);
    }
};

QTEST_APPLESS_MAIN(TestFormulaSubstitution)
#include "test_formula_substitution.moc"
