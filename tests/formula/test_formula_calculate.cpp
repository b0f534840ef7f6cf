// A formula for one element: references against real properties and tag texts, the mode tests,
// both modes, the fallback order and every failure text.
#include "formula/formula_calculator.h"
#include "support/item_builder.h"

#include <QTest>

using namespace kolmo;
using kolmo::test::PropFields;

namespace {

// Caption «Труба 50»; L = 1500; D declares a float editor and holds 12,5; M a list whose label
// Сталь stores steel; F a yes/no editor; A holds -3; a property tagged "a+b".
xml::ElementPtr pipe() {
    // Each row gives a property's name, its value and its tag text. References go by the tag text,
    // either its first word or the whole of it: "D info float|мм|true" answers to D and to the
    // full string. The name is not searched.
    return test::make_item(QStringLiteral("g1"), QStringLiteral("Труба 50"),
                           {{"Длина", "1500", "L"},
                            {"Диаметр", "12,5", "D info float|мм|true"},
                            {"Материал", "steel", "M combo \"Сталь|steel|Медь|copper\""},
                            {"Флаг", "True", "F info bool"},
                            {"Сдвиг", "-3", "A"},
                            {"Сумма", "1500", "a+b"},
                            {"Текст", "не число", "Note"}});
}

// Success is decided by whether a text is present, not by its being non-empty, so an empty result
// gives "ok:" and cannot be taken for an error.
QString outcome(const FormulaResult& r) {
    return r.text ? QStringLiteral("ok:") + *r.text : QStringLiteral("error:") + r.error;
}

// Builds a new pipe for each call, so no row can see what an earlier one did to the element.
QString on_pipe(const QString& formula) { return outcome(FormulaCalculator::calculate_formula(formula, pipe())); }

} // namespace

class TestFormulaCalculate : public QObject {
    Q_OBJECT
private slots:
    void results_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("expected");
        // Mode choice and the number forms of each mode.
        QTest::newRow("reference over a number is text") << "%ElementTag_L% / 1000" << "ok:1500 / 1000";
        // The call makes this an expression: 1500.0 / 1000 is computed and printed as 1.5. The
        // same division without a call, in the row before, stays text.
        QTest::newRow("call is expression") << "round(%ElementTag_L% / 1000, 3)" << "ok:1.5";
        QTest::newRow("plus") << "%ElementTag_L% + 100" << "ok:1600";
        // D holds "12,5" and is put in as 12.5, so 1500 * 12.5 gives 18750. A numeric result drops
        // the ".0".
        QTest::newRow("two references") << "%ElementTag_L% * %ElementTag_D%" << "ok:18750";
        QTest::newRow("two digits") << "2*3" << "ok:6";
        // A numeric result is written with at most twelve significant digits, so the seventeen or
        // so a real holds are cut here.
        QTest::newRow("twelve digits") << "1/3 + 0" << "ok:0.333333333333";
        // str() makes the text itself, so its "1500.0" is kept and the shorter form for numeric
        // results does not apply.
        QTest::newRow("call with blanks before the bracket") << "str (%ElementTag_L%)" << "ok:1500.0";
        QTest::newRow("literal form inside str") << "str(%ElementTag_D%)" << "ok:12.5";
        QTest::newRow("comparison") << "%ElementTag_L% > 1000" << "ok:True";
        QTest::newRow("equality") << "%ElementTag_L% == 1500" << "ok:True";
        QTest::newRow("false comparison") << "%ElementTag_L% < 1000" << "ok:False";
        // The value goes in without brackets, giving -3.0 ** 2. The power binds tighter than the
        // minus, so the result is -(3 ** 2) = -9, not 9.
        QTest::newRow("power with a negative value") << "%ElementTag_A% ** 2" << "ok:-9";
        QTest::newRow("template with a comma") << "Ø %ElementTag_D% мм" << "ok:Ø 12,5 мм";
        QTest::newRow("reference alone") << "%ElementTag_L%" << "ok:1500";
        // The plus belongs to the tag's name, yet the number comes out as 1500.0, the form used
        // inside expressions, where a lone %ElementTag_L% gives 1500.
        QTest::newRow("name with a plus, nothing to compute") << "%ElementTag_a+b%" << "ok:1500.0";
        QTest::newRow("empty formula") << "" << "ok:";
        // Text references.
        QTest::newRow("list label") << "%TextTag_M%" << "ok:Сталь";
        QTest::newRow("yes/no label") << "%TextTag_F%" << "ok:Да";
        QTest::newRow("caption") << "%TextTag_Caption%" << "ok:Труба 50";
        QTest::newRow("caption joined") << "%TextTag_Caption% + ' мм'" << "ok:Труба 50 мм";
        QTest::newRow("ifelse") << "ifelse(%ElementTag_L% > 1000, 'длинная', 'короткая')" << "ok:длинная";
        QTest::newRow("number joined to a text") << "'Длина ' + %ElementTag_L% + ' мм'" << "ok:Длина 1500.0 мм";
        QTest::newRow("plain value as text") << "%TextTag_Note% + '!'" << "ok:не число!";
        // Matching: folded, whole tag text, prefixes case-sensitive.
        QTest::newRow("folded name") << "%ElementTag_l%" << "ok:1500";
        QTest::newRow("whole tag text") << "%ElementTag_D INFO FLOAT|мм|TRUE%" << "ok:12,5";
        QTest::newRow("prefix case") << "%elementtag_L%" << "ok:%elementtag_L%";
        QTest::newRow("name alike resolved once") << "%ElementTag_L% + %ElementTag_l%" << "error:Не найдены числовые теги: l";
        // Failures.
        QTest::newRow("value is no number") << "%ElementTag_M%" << "error:Не удаётся преобразовать значение 'steel' тега 'M' в число";
        // Both names are missing, but the numeric ones are told first and the text ones are left
        // out of the message.
        QTest::newRow("missing numeric before text") << "%ElementTag_X% %TextTag_Y%" << "error:Не найдены числовые теги: X";
        // Missing names keep their case and are sorted by code: Q (81), p (112), q (113). That is
        // why q and Q are both listed.
        QTest::newRow("missing sorted") << "%TextTag_q% %TextTag_Q% %TextTag_p%" << "error:Не найдены текстовые теги: Q, p, q";
        QTest::newRow("words joined by a plus") << "Труба+фитинг" << "error:Ошибка вычисления формулы 'Труба+фитинг': Неподдерживаемый узел AST: Name";
        // The message quotes the formula with its values already put in, so the reader sees 1500.0
        // and not the reference.
        QTest::newRow("evaluation error") << "round(%ElementTag_L% / 0)" << "error:Ошибка вычисления формулы 'round(1500.0 / 0)': Деление на ноль";
        // Fallbacks: a run of calls, then arithmetic inside the text.
        QTest::newRow("when lines") << "when(%ElementTag_L% < 1000, 'короткая')\nwhen(%ElementTag_L% >= 1000, 'длинная')" << "ok:длинная";
        QTest::newRow("no when matched") << "when(1 > 2, 'a')\nwhen(2 > 3, 'b')" << "error:Ни одно условие when() не совпало";
        // A bare plus without a blank is no calculation; a unary plus before a product is one.
        QTest::newRow("inline plus kept") << "Длина %ElementTag_L%+%ElementTag_D% мм" << "ok:Длина 1500.0+12.5 мм";
        // As a whole this does not parse, so only the arithmetic inside the text is computed:
        // 1500.0 * 2 - 1 = 2999, with the words around it kept.
        QTest::newRow("inline product") << "Длина %ElementTag_L% * 2 - 1 мм" << "ok:Длина 2999 мм";
        // The last plus has no right operand, so the whole piece stays as it is, and 1500.0 keeps
        // its expression form.
        QTest::newRow("inline trailing operator kept") << "Длина %ElementTag_L% * 2 + мм" << "ok:Длина 1500.0 * 2 + мм";
        // The value goes in as 'Сталь' in quotes. Then "+ 2*3" is computed as +2*3 = 6, which
        // takes the plus away, and the added quotes are removed from the result.
        QTest::newRow("inline with quoted value unquoted") << "Материал %TextTag_M% + 2*3 шт" << "ok:Материал Сталь 6 шт";
        // Once the formula has quotes of its own, no quotes are removed, not even those put around
        // the inserted value.
        QTest::newRow("quotes in the formula stay") << "Материал %TextTag_M% + 2*3 шт 'x'" << "ok:Материал 'Сталь' 6 шт 'x'";
        QTest::newRow("unclosed call") << "when(1 < 2, 'a') round(1" << "error:Не закрыта скобка в функции формулы";
        // The length bound comes first, before the references or the mode are read.
        const QString reference = QStringLiteral("%ElementTag_X% ");
        // The reference with its blank takes 15 characters, and 99,985 letters fill it up to
        // exactly 100,000. The missing-tag error shows that the length was accepted.
        QTest::newRow("at the length bound") << reference + QString(100'000 - reference.size(), u'a')
                                             << "error:Не найдены числовые теги: X";
        QTest::newRow("past the length bound") << reference + QString(100'001 - reference.size(), u'a')
                                               << "error:Формула слишком длинная";
        QTest::newRow("template past the length bound") << QString(100'001, u'ж') << "error:Формула слишком длинная";
        // Each face is two UTF-16 units, so QString::size() gives 120,000, above the bound, while
        // the 60,000 code points are within it.
        const QString faces = QStringLiteral("😀").repeated(60'000);
        QTest::newRow("bound in code points") << faces << QStringLiteral("ok:") + faces;
    }
    void results() {
        QFETCH(QString, formula);
        QFETCH(QString, expected);
        QCOMPARE(on_pipe(formula), expected);
    }

    // Without properties a numeric reference fails with a message of its own, but a text reference
    // still finds the caption in the Caption attribute or names the missing tag. A missing Caption
    // attribute is no error and reads as empty text.
    void element_without_properties() {
        auto bare = xml::Element::create(QStringLiteral("Item"));
        bare->set(QStringLiteral("Caption"), QStringLiteral("X"));
        QCOMPARE(outcome(FormulaCalculator::calculate_formula(QStringLiteral("%ElementTag_L%"), bare)),
                 QStringLiteral("error:У элемента нет свойств"));
        QCOMPARE(outcome(FormulaCalculator::calculate_formula(QStringLiteral("%TextTag_Caption%!"), bare)), QStringLiteral("ok:X!"));
        QCOMPARE(outcome(FormulaCalculator::calculate_formula(QStringLiteral("%TextTag_M%"), bare)),
                 QStringLiteral("error:Не найдены текстовые теги: M"));
        auto nameless = xml::Element::create(QStringLiteral("Item"));
        QCOMPARE(outcome(FormulaCalculator::calculate_formula(QStringLiteral("%TextTag_Caption%"), nameless)), QStringLiteral("ok:"));
    }

    // A value may have blanks around it, an exponent and one decimal mark, either point or comma.
    // Separators between thousands are not stripped, so "1 500" and "1.500,25" are refused, and so
    // is an empty value.
    void value_conversion_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exponent") << "1e3" << "ok:1000";
        QTest::newRow("decimal comma") << "12,5" << "ok:12,5";
        QTest::newRow("blanks around") << " 7 " << "ok:7";
        QTest::newRow("infinity word") << "inf" << "ok:inf";
        QTest::newRow("thousands blank") << "1 500" << "error:Не удаётся преобразовать значение '1 500' тега 'v' в число";
        QTest::newRow("thousands point") << "1.500,25" << "error:Не удаётся преобразовать значение '1.500,25' тега 'v' в число";
        QTest::newRow("two commas") << "12,5,0" << "error:Не удаётся преобразовать значение '12,5,0' тега 'v' в число";
        QTest::newRow("empty") << "" << "error:Не удаётся преобразовать значение '' тега 'v' в число";
    }
    void value_conversion() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The tag is V and the reference says v: the match ignores case, and the error text
        // repeats the reference's spelling.
        const auto item = test::make_item(QStringLiteral("g"), QStringLiteral("c"), {{"V", value, "V"}});
        QCOMPARE(outcome(FormulaCalculator::calculate_formula(QStringLiteral("%ElementTag_v%"), item)), expected);
    }

    // The last matching property gives the value; any earlier one that is no number fails.
    void last_property_wins() {
        const auto twice = test::make_item(QStringLiteral("g"), QStringLiteral("c"), {{"a", "1", "L"}, {"b", "2", "l"}});
        QCOMPARE(outcome(FormulaCalculator::calculate_formula(QStringLiteral("%ElementTag_L%"), twice)), QStringLiteral("ok:2"));
        const auto bad_first = test::make_item(QStringLiteral("g"), QStringLiteral("c"), {{"a", "x", "L"}, {"b", "2", "L"}});
        QCOMPARE(outcome(FormulaCalculator::calculate_formula(QStringLiteral("%ElementTag_L%"), bad_first)),
                 QStringLiteral("error:Не удаётся преобразовать значение 'x' тега 'L' в число"));
        // A property tagged CAPTION takes precedence over the element's own caption "Имя", and its
        // tag matches without regard to case.
        const auto by_caption = test::make_item(QStringLiteral("g"), QStringLiteral("Имя"), {{"a", "Своё", "CAPTION"}});
        QCOMPARE(outcome(FormulaCalculator::calculate_formula(QStringLiteral("%TextTag_Caption%"), by_caption)), QStringLiteral("ok:Своё"));
        // Name plays no part; a value that is no number does not matter while nothing reads it.
        const auto named = test::make_item(QStringLiteral("g"), QStringLiteral("c"), {{"Длина", "1", "K"}, {"x", "y", "Z"}});
        QCOMPARE(outcome(FormulaCalculator::calculate_formula(QStringLiteral("%ElementTag_Длина%"), named)),
                 QStringLiteral("error:Не найдены числовые теги: Длина"));
        QCOMPARE(outcome(FormulaCalculator::calculate_formula(QStringLiteral("%ElementTag_K%"), named)), QStringLiteral("ok:1"));
    }

    // One prepared formula serves many elements and leaves them as they were.
    void prepared_formula_over_elements() {
        // For the second element 2345 / 1000 = 2.345. The nearest real lies slightly above that,
        // so rounding to two places gives 2.35.
        const PreparedFormula prepared(QStringLiteral("'Труба ' + %TextTag_M% + ' ' + str(round(%ElementTag_L% / 1000, 2)) + ' м'"));
        QVERIFY(prepared.expression_mode());
        const auto first = pipe();
        const auto second = test::make_item(QStringLiteral("g2"), QStringLiteral("c"),
                                            {{"Длина", "2345", "L"}, {"Материал", "copper", "M combo \"Сталь|steel|Медь|copper\""}});
        QCOMPARE(outcome(prepared.evaluate(first)), QStringLiteral("ok:Труба Сталь 1.5 м"));
        QCOMPARE(outcome(prepared.evaluate(second)), QStringLiteral("ok:Труба Медь 2.35 м"));
        // The result showed the label Медь. The stored value must still be copper, so looking up a
        // label may not write to the element.
        QCOMPARE(test::properties_of(second).at(1)->get(u"Value"), QStringLiteral("copper"));
    }
};

QTEST_APPLESS_MAIN(TestFormulaCalculate)
#include "test_formula_calculate.moc"
