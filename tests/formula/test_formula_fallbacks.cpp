// The fallbacks of a formula that is not one expression, and text-template rendering.
#include "formula/formula_calculator.h"

#include <QTest>

using namespace kolmo;

// Each test here is a pair: the slot ending in _data fills a table, and Qt Test calls the slot of
// the same name once per row. The rows share no state, so a new one can be added without touching
// the others.
class TestFormulaFallbacks : public QObject {
    Q_OBJECT
private slots:
    // The expected column carries the kind of check as a prefix. A bare "error" asks for some
    // message, while "error:" fixes the exact wording, so rewording a message in the calculator
    // breaks those rows.
    void function_sequences_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");   // "no" when not handled, "ok:" or "error:"
        QTest::newRow("second when matches") << "when(1 > 2, 'Текст 1')\nwhen(2 > 1, 'Текст 2')" << "ok:Текст 2";
        QTest::newRow("none matches") << "when(1 > 2, 'a')\nwhen(1 > 3, 'b')" << "error:Ни одно условие when() не совпало";
        // Text outside the calls counts as a result. With the label present, two unmatched whens
        // leave "Итог:", while the row above, made of whens alone, has nothing left and must fail.
        QTest::newRow("label stays when none matches") << "  Итог:\n when(1 > 2, 'a') when(1 > 3, 'b') " << "ok:Итог:";
        QTest::newRow("empty value is a success") << "when(1, '') when(0, 'x')" << "ok:";
        QTest::newRow("unclosed after a call") << "round(1.5) when(1, 'a'" << "error:Не закрыта скобка в функции формулы";
        QTest::newRow("call inside a literal is text") << "'round(2)' round(2.5)" << "ok:'round(2)' 2";
        QTest::newRow("bracket inside a quoted argument") << "when(')' == ')', 'да') when(0, 'нет')" << "ok:да";
        QTest::newRow("truth and number forms") << "str(1) max(1 < 2, 0) round(2.0)" << "ok:1.0 True 2";
        // 1.25 is exact in binary, so this is a true tie and goes to the even digit, 1.2; 2.5 goes
        // to 2 in the same way.
        QTest::newRow("separator literal kept") << "round(1.25, 1) ' x ' round(2.5)" << "ok:1.2 ' x ' 2";
        QTest::newRow("arithmetic only") << "2 * 3 + 1 )" << "no";
        QTest::newRow("capital or glued names") << "When(1, 'a') mywhen(1, 'b') x.round(1)" << "no";
        QTest::newRow("blank before the bracket") << "round (2.5) abs (-1)" << "ok:2 1";
        // The first failure decides the message: the division is reported, not the bracket left
        // open after it.
        QTest::newRow("failure ends the run") << "round(1 / 0) when(1, unclosed" << "error:Ошибка вычисления формулы 'round(1 / 0)': Деление на ноль";
        QTest::newRow("syntax error inside a call") << "round(1 2) round(2)" << "error";
        QTest::newRow("nested calls are one") << "max(min(3, 4), 1) x" << "ok:3 x";
        QTest::newRow("white space collapsed") << "a\t\n b when(1,'c')\n\n" << "ok:a b c";
        QTest::newRow("glued calls") << "int(1)int(2)float(3)" << "ok:123";
        // An underscore, a Cyrillic letter or a point before the name makes it plain text, and
        // inta is simply another name. Of the five candidates just int(5) is evaluated.
        QTest::newRow("names glued to words or points") << "_int(1) жint(2) 1.int(3) inta(4) int(5)" << "ok:_int(1) жint(2) 1.int(3) inta(4) 5";
        // The position counts from the start of the failing call, not of the whole expression: int
        // takes positions 1 to 3, the control character is 4.
        QTest::newRow("blank the call pattern takes, the parser not") << "int(1) int\u001c(2)"
                                                                   << "error:Синтаксическая ошибка в формуле: недопустимый символ «\u001c» (строка 1, позиция 4)";
        QTest::newRow("escaped quote keeps the literal open") << "'it\\'s int(1)' int(2)" << "ok:'it\\'s int(1)' 2";
        QTest::newRow("other quote inside a literal") << "\"a' int(1)\" int(2) 'b\" int(3)' int(4)" << "ok:\"a' int(1)\" 2 'b\" int(3)' 4";
        // The outermost call is evaluated whole, so max(1, min(2, 5)) gives one value, 2, and the
        // calls inside it leave no text of their own.
        QTest::newRow("calls inside arguments are one") << "max(int(1), min(int(2), 5)) str(abs(-3)) int(4)" << "ok:2 3.0 4";
        QTest::newRow("literal left open swallows the rest") << "int(1) 'open int(2) int(3)" << "ok:1 'open int(2) int(3)";
        QTest::newRow("brackets inside quoted arguments") << "str(')') str('(') int(2)" << "ok:) ( 2";
        QTest::newRow("unmatched whens between values") << "when(0, 'a') int(5) when(0,'b') when(1, 'c') tail" << "ok:5 c tail";
        // An emoji takes two UTF-16 units in a QString, so offsets counted in characters would cut
        // the text after it in the wrong place.
        QTest::newRow("surrogate pairs") << "str('😀') 😀 int(1)" << "ok:😀 😀 1";
        QTest::newRow("text between calls kept") << "Длина: round(7 / 2) мм,\nширина: ceil(2.1)" << "ok:Длина: 4 мм, ширина: 3";
        QTest::newRow("unclosed among many") << "int(1) int(2) int(3) int(4" << "error:Не закрыта скобка в функции формулы";
        QTest::newRow("failure after values") << "int(1) int(2) int('x')" << "error:Ошибка вычисления формулы 'int('x')': Текст «x» не является целым числом";
        QTest::newRow("only calls inside literals") << "'int(1)' \"str(2)\"" << "no";
    }
    void function_sequences() {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        const auto r = FormulaCalculator::_evaluate_function_sequence(expression);
        if (expected == u"no") {
            QVERIFY(!r.handled && !r.sequence_value && r.sequence_error.isEmpty());
        } else if (expected == u"error") {
            QVERIFY(r.handled && !r.sequence_value && !r.sequence_error.isEmpty());
        } else if (expected.startsWith(u"error:")) {
            QVERIFY(r.handled && !r.sequence_value);
            QCOMPARE(r.sequence_error, expected.mid(6));
        } else {
            QVERIFY(r.handled && r.sequence_error.isEmpty());
            // Dropping three characters removes "ok:". Optionals are compared, so for a bare "ok:"
            // an absent value fails where an empty text passes.
            QCOMPARE(r.sequence_value, std::optional<QString>(expected.mid(3)));
        }
    }

    // A run of calls as long as a formula may be gives what its unit gives alone, once per unit.
    void long_runs_data() {
        // The first two counts sit just under 100,000 characters, the longest formula the parser
        // takes: "int(1) " has 7, and 14,285 times 7 is 99,995; without the blank it is 16,666
        // times 6, or 99,996. A longer unit needs a smaller count.
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("glue");
        QTest::newRow("int(1) to the length bound") << "int(1) " << 14'285 << " ";
        QTest::newRow("glued calls to the length bound") << "int(1)" << 16'666 << "";
        QTest::newRow("mixed shapes") << "when(0, 'a') str('x') 'int(9)' max(1, int(2)) x.abs(3)\n" << 1'800 << " ";
        QTest::newRow("matched whens") << "when(1, 'жёлтый') " << 5'000 << " ";
    }
    void long_runs() {
        QFETCH(QString, unit);
        QFETCH(int, count);
        QFETCH(QString, glue);
        const auto piece = FormulaCalculator::_evaluate_function_sequence(unit);
        // The expected text is built from the value of one unit. Without this check the
        // dereference below would read an empty optional whenever the unit itself failed.
        QVERIFY(piece.sequence_value);
        const auto run = FormulaCalculator::_evaluate_function_sequence(unit.repeated(count));
        QVERIFY2(run.sequence_error.isEmpty(), qPrintable(run.sequence_error.left(200)));
        QCOMPARE(run.sequence_value, std::optional<QString>(QStringList(count, *piece.sequence_value).join(glue)));
    }

    void templates_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("rendered");
        QTest::newRow("two lines") << "'Труба'\n\"стальная\"" << "Труба стальная";
        // With no literal in it the text comes back as it was, outer blanks and line break
        // included. Blanks are collapsed in the rows where a literal is replaced.
        QTest::newRow("no quotes unchanged") << " %ElementTag_L%\n мм " << " %ElementTag_L%\n мм ";
        QTest::newRow("escaped quote") << "'it\\'s'" << "it's";
        // The order matters: the escape first becomes a real tab, which then collapses to a blank.
        // \x41 gives A, and the unknown \q keeps its backslash.
        QTest::newRow("escapes resolved, then blanks collapsed") << "'a\\tb\\x41\\q'" << "a bA\\q";
        QTest::newRow("empty literals") << "'' \"\"" << "";
        QTest::newRow("unpaired quote") << "DN 50' мм" << "DN 50' мм";
        QTest::newRow("unpaired beside a literal") << "DN 'x'  50\"  мм" << "DN x 50\" мм";
        // Quotes pair from the left, so the apostrophe opens a literal that ends just before the
        // last word, and the final quote is left without a partner.
        QTest::newRow("apostrophe pairs with the next quote") << "д'Артаньян и 'мушкетёры'" << "дАртаньян и мушкетёры'";
        QTest::newRow("line break inside kept") << "'a\nb' 'c'" << "'a b' c";
        QTest::newRow("bad escape kept") << "'\\x4' 'c'" << "'\\x4' c";
        QTest::newRow("reference inside quotes") << "'Ø %ElementTag_D%' мм" << "Ø %ElementTag_D% мм";
        QTest::newRow("prefix stays as text") << "r'a' b" << "ra b";
    }
    void templates() {
        QFETCH(QString, formula);
        QFETCH(QString, rendered);
        QCOMPARE(FormulaCalculator::_render_text_template(formula), rendered);
    }

    void inline_arithmetic_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("product between words") << "Длина 100*2 мм" << "Длина 200 мм";
        QTest::newRow("blank after a colon stays") << "Итого: 2*3 шт." << "Итого: 6 шт.";
        QTest::newRow("minus with blanks") << "Размер 10 - 20 мм" << "Размер -10 мм";
        // The blanks around the minus decide: with them 10 - 20 is arithmetic and gives -10,
        // without them it reads as a range.
        QTest::newRow("range stays") << "Размер 10-20 мм" << "Размер 10-20 мм";
        QTest::newRow("tabs are no blanks") << "10\t-\t20" << "10\t-\t20";
        QTest::newRow("lone minus") << "- 5" << "-5";
        QTest::newRow("decimal comma") << "2,5*2" << "5";
        QTest::newRow("comma result") << "1,5*3" << "4,5";
        QTest::newRow("division") << "10/4" << "2,5";
        QTest::newRow("third") << "1/3" << "0,333333333333";
        QTest::newRow("power") << "2 ** 10" << "1024";
        QTest::newRow("brackets") << "(1+2)*3" << "9";
        // Latin letters join the piece to be evaluated; that piece does not parse, so the text
        // stays. Cyrillic letters end the piece, and the next row gives 6.
        QTest::newRow("ascii word joins the chunk") << "2*3 abc" << "2*3 abc";
        QTest::newRow("cyrillic word does not") << "2*3 Длина" << "6 Длина";
        // The comma is read as a decimal comma, so this is round(2.567), or 3; as two arguments, 2
        // and 567, it would give 2.
        QTest::newRow("comma inside a call") << "round(2,567)" << "3";
        QTest::newRow("comma between arguments") << "min(1,2)" << "min(1,2)";
        QTest::newRow("text result keeps its point") << "str(2*3)" << "6.0";
        QTest::newRow("exponent") << "2e5*2" << "2e5*2";
        QTest::newRow("hex") << "0x10*2" << "0x10*2";
        QTest::newRow("grouped digits") << "1_000*2" << "1_000*2";
        QTest::newRow("dimensions") << "100x200" << "100x200";
        QTest::newRow("date") << "12.05.2024" << "12.05.2024";
        QTest::newRow("division by zero") << "1 / 0" << "1 / 0";
        QTest::newRow("no-break spaces") << "2\u00A0*\u00A03" << "2\u00A0*\u00A03";
        QTest::newRow("percent glued") << "5*2%" << "5*2%";
        QTest::newRow("letter glued") << "Д5*2" << "Д5*2";
        QTest::newRow("no digits") << "просто текст (да)" << "просто текст (да)";
        QTest::newRow("over a line break") << "Итого:\n2*3" << "Итого:\n6";
        QTest::newRow("other name") << "2 * x" << "2 * x";
    }
    void inline_arithmetic() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(FormulaCalculator::_evaluate_inline_math(text), result);
    }
};

// The macro makes a main without an application object, so the code under test must not need one.
// The .moc include below is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestFormulaFallbacks)
#include "test_formula_fallbacks.moc"
