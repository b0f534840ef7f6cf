// The work budget of one formula evaluation: its edges for texts and for integer digits, a fresh
// budget per evaluation, what an element of each costly shape charges, and the shapes that once ran
// for seconds, each now stopping at the budget with its message, through the expression and
// through every fallback.
#include "formula/formula_budget.h"
#include "formula/formula_calculator.h"
#include "formula/formula_error.h"
#include "formula/formula_limits.h"
#include "support/item_builder.h"

#include <QTest>

using namespace kolmo;
using namespace kolmo::formula;
using namespace Qt::StringLiterals;

namespace {

// "value", "budget" (the evaluation refused with the budget's message) or what else came out.
QString outcome(const QString& expression) {
    try {
        FormulaCalculator::safe_eval(expression);
        return QStringLiteral("value");
    } catch (const FormulaEvalError& e) {
        return e.message().endsWith(QStringLiteral(": ") + too_much_work_message()) ? QStringLiteral("budget")
                                                                                      : e.message().left(200);
    } catch (const Error& e) {
        return e.message().left(200);
    }
}

// `count` terms joined by `glue`.
QString terms(const QString& term, int count, const QString& glue) {
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(term);
    return parts.join(glue);
}

// R names T a thousand times, and comes first, so it is put in before T; T holds a text of a
// million characters; N a million characters of small sums between words; t0 … t4999 hold 1.
xml::ElementPtr heavy_element() {
    const xml::ElementPtr item = test::make_item(QStringLiteral("g1"), QStringLiteral("Труба"),
                           {{"Ссылки", QStringLiteral("%TextTag_T%").repeated(1000), "R"},
                            {"Длинный", QString(1'000'000, u'x'), "T"},
                            {"Длина", "1500", "L"},
                            {"Суммы", QStringLiteral("1*1 ж ").repeated(166'667), "N"}});
    for (int i = 0; i < 5'000; ++i)
        test::add_property(item, {QStringLiteral("p%1").arg(i), QStringLiteral("1"), QStringLiteral("t%1").arg(i)});
    return item;
}

// One evaluation of a prepared formula for the element, and what it charged.
std::pair<FormulaResult, WorkUsed> charged(const PreparedFormula& prepared, const xml::ElementPtr& element) {
    const WorkBudget budget;
    const FormulaResult result = prepared.evaluate(element);
    return {result, budget.used()};
}

// Whether an evaluation ended with the budget's message once it had passed a bound, and charged
// nothing after the charge that passed it.
bool stopped_at_the_budget(const FormulaResult& result, const WorkUsed& used) {
    return !result.text && result.error.endsWith(too_much_work_message()) && used.refused == 1
           && (used.text > MAX_TEXT_WORK || used.digits > MAX_DIGIT_WORK);
}

QString described(const FormulaResult& result, const WorkUsed& used) {
    return QStringLiteral("%1 text, %2 digits, %3 refused: %4")
        .arg(used.text)
        .arg(used.digits)
        .arg(used.refused)
        .arg(result.text.value_or(result.error).right(200));
}

} // namespace

class TestFormulaBudget : public QObject {
    Q_OBJECT
private slots:
    // Texts are counted by the characters made, so the edge is exact; integers by their digits,
    // so the edge lies between as many of the largest powers as the budget holds and one more.
    void edges_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        static_assert(MAX_TEXT_WORK % MAX_TEXT_LENGTH == 0);
        const int full_texts = int(MAX_TEXT_WORK / MAX_TEXT_LENGTH);
        const QString largest_text = QStringLiteral("'x' * %1").arg(MAX_TEXT_LENGTH);
        QTest::newRow("texts up to the budget") << terms(largest_text, full_texts, u" <= "_s) << "value";
        QTest::newRow("one character more") << "'x' * 1 <= " + terms(largest_text, full_texts, u" <= "_s) << "budget";
        QTest::newRow("a join counts its result")
            << terms(largest_text, full_texts - 1, u" <= "_s) + u" <= 'x' * 999999 + 'y'"_s << "budget";
        QTest::newRow("str() counts its text") << "str(int(10) ** int(9000)) <= " + terms(largest_text, full_texts, u" <= "_s)
                                               << "budget";
        const QString largest_power = QStringLiteral("int(10) ** int(9999)");
        const int powers = int(MAX_DIGIT_WORK / 10'000);
        QTest::newRow("largest powers up to the budget") << terms(largest_power, powers, u" == "_s) << "value";
        QTest::newRow("one power more") << terms(largest_power, powers + 1, u" == "_s) << "budget";
        QTest::newRow("parsed digits count") << terms(QStringLiteral("int('9' * 9999)"), powers + 1, u" == "_s) << "budget";
    }
    void edges() {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QCOMPARE(outcome(expression), expected);
    }

    // A run of calls is read once, and that reading counts with the calls' own work: four of the
    // largest repeats leave no room for it. Each piece a fallback tries and passes over (a when()
    // that does not match, arithmetic in a text that fails) counts too: thousands of them are
    // refused as work, a few hundred are not.
    void fallback_edges_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("expected");
        QTest::newRow("repeats with room for the scan") << terms(QStringLiteral("min('x'*999000)"), 4, u" "_s) << "x x x x";
        QTest::newRow("the scan passes the budget") << terms(QStringLiteral("min('x'*999999)"), 4, u" "_s) << "budget";
        QTest::newRow("hundreds of unmatched whens") << terms(QStringLiteral("when(0, 1)"), 500, u" "_s) + u" when(1, 'a')"_s << "a";
        QTest::newRow("thousands of unmatched whens") << terms(QStringLiteral("when(0, 1)"), 5'000, u" "_s) + u" when(1, 'a')"_s
                                                      << "budget";
        QTest::newRow("hundreds of failing sums") << terms(QStringLiteral("1/0 ж"), 500, u" "_s)
                                                  << terms(QStringLiteral("1/0 ж"), 500, u" "_s);
        QTest::newRow("thousands of failing sums") << terms(QStringLiteral("1/0 ж"), 5'000, u" "_s) << "budget";
    }
    void fallback_edges() {
        QFETCH(QString, formula);
        QFETCH(QString, expected);
        const FormulaResult result = FormulaCalculator::calculate_formula(formula, test::make_item(QStringLiteral("g1"), QStringLiteral("Труба")));
        if (expected == u"budget")
            QVERIFY2(!result.text && result.error.endsWith(too_much_work_message()), qPrintable(result.error.right(200)));
        else
            QCOMPARE(result.text, std::optional<QString>(expected));
    }

    // An evaluation that ran out leaves nothing behind: the next starts with the whole budget, and
    // a prepared formula gives every element its own.
    void a_fresh_budget_each_time() {
        const QString half = QStringLiteral("min('x' * 1000000) + ").repeated(int(MAX_TEXT_WORK / MAX_TEXT_LENGTH / 2 + 1)) + u"'x'"_s;
        QCOMPARE(outcome(half + u" + "_s + half), QStringLiteral("budget"));
        QCOMPARE(outcome(half), QStringLiteral("value"));
        const PreparedFormula prepared(half);
        const xml::ElementPtr element = test::make_item(QStringLiteral("g1"), QStringLiteral("Труба"));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(prepared.evaluate(element).text, qPrintable(prepared.evaluate(element).error.left(200)));
    }

    // Formulas within the length bound that each made gigabytes or ran for seconds: each stops at
    // the budget with its message, whichever path the evaluation takes.
    void long_shapes_stop_at_the_budget_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("one_expression");
        const QString repeat = QStringLiteral("min('x'*999999)");
        QTest::newRow("repeats joined") << terms(repeat, 6250, u"+"_s) << true;
        QTest::newRow("a run of calls") << terms(repeat, 6250, u" "_s) << false;
        QTest::newRow("powers as texts") << terms(QStringLiteral("str(int(10)**int(9999))"), 4000, u"+"_s) << true;
        QTest::newRow("quotients of powers") << terms(QStringLiteral("int(10)**int(9999)/int(3)**int(20900)"), 2500, u"+"_s)
                                            << true;
        QTest::newRow("a long value written often") << terms(QStringLiteral("%TextTag_T%"), 8000, u" "_s) << false;
        QTest::newRow("a value naming others") << QStringLiteral("%TextTag_R% %TextTag_T%") << false;
        QTest::newRow("a long value in an expression") << terms(QStringLiteral("min(%TextTag_T%)"), 5000, u"+"_s) << false;
        QTest::newRow("sums all through long values") << terms(QStringLiteral("%TextTag_N%"), 3, u" "_s) + u" ж +"_s << false;
        QTest::newRow("roundings to far places") << terms(QStringLiteral("round(int(5),-9999)"), 4999, u"+"_s) << true;
        // Each reference's entry reads the whole text again: thousands of distinct ones in a long
        // formula are as much work as the largest repeats.
        QStringList references;
        for (int i = 0; i < 5'000; ++i)
            references.append(QStringLiteral("%ElementTag_t%1%").arg(i));
        QTest::newRow("thousands of distinct references") << references.join(u'+') << false;
    }
    void long_shapes_stop_at_the_budget() {
        QFETCH(QString, formula);
        QFETCH(bool, one_expression);
        QVERIFY(formula.size() <= MAX_FORMULA_LENGTH);
        if (one_expression)
            QCOMPARE(outcome(formula), QStringLiteral("budget"));
        const auto [result, used] = charged(PreparedFormula(formula), heavy_element());
        QVERIFY2(stopped_at_the_budget(result, used), qPrintable(described(result, used)));
    }

    // What an element of each costly shape within the bounds charges, in the budget's units: the
    // work the formula does for it, whatever the machine's speed. The repeats charge the
    // characters they make, a run of calls its readings, and a text read as a number both its
    // making and its reading.
    void units_an_element_charges_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("expected");   // the result, or "budget"
        QTest::addColumn<qsizetype>("text");
        QTest::addColumn<qsizetype>("digits");
        // The formula read once to put the length in (71 characters), the three repeats, then the
        // joins and str(): "xx", "xxx", "1500.0", "xxx1500.0".
        QTest::newRow("largest repeats")
            << "min('x'*999999)+min('x'*999999)+min('x'*999999)+str(%ElementTag_P1 мм%)" << "xxx1500.0"
            << qsizetype(71 + 3 * 999'999 + 2 + 3 + 6 + 9) << qsizetype(0);
        // 10,524 characters read to put the length in, then the 10,512 of the result read call by
        // call; a real's integer part is made without counting digits.
        QTest::newRow("a run of calls") << "int(%ElementTag_P1 мм%) " + QStringLiteral("int(1) ").repeated(1'500)
                                        << "1500" + QStringLiteral(" 1").repeated(1'500) << qsizetype(10'524 + 10'512)
                                        << qsizetype(0);
        QTest::newRow("a long digit text read back") << "float('1'*999999)" << "inf" << qsizetype(2 * 999'999)
                                                     << qsizetype(0);
        QTest::newRow("an integer read from a long text") << "int('7'*9999)" << QString(9999, u'7')
                                                          << qsizetype(2 * 9'999) << qsizetype(9'999);
        // Over the budget the counts include the charge that passed it, refused before its work.
        // Each text of a run is made and read back: the run's reading and two of them fit, and
        // the budget refuses the reading of the second.
        QTest::newRow("a run of long digit texts") << terms(QStringLiteral("float('1'*999999)"), 5'000, u" "_s)
                                                   << "budget" << qsizetype(89'999 + 4 * 999'999) << qsizetype(0);
        // Ten integers of 9,999 digits fit, the eleventh passes the digits' bound; the count
        // goes by the highest bit, one short for these.
        QTest::newRow("a run of long integer texts") << terms(QStringLiteral("int('1'*9999)"), 7'000, u" "_s)
                                                     << "budget" << qsizetype(97'999 + 11 * 2 * 9'999)
                                                     << qsizetype(11 * 9'998);
    }
    void units_an_element_charges() {
        QFETCH(QString, formula);
        QFETCH(QString, expected);
        QFETCH(qsizetype, text);
        QFETCH(qsizetype, digits);
        QVERIFY(formula.size() <= MAX_FORMULA_LENGTH);
        const xml::ElementPtr element = test::make_item(QStringLiteral("g1"), QStringLiteral("Труба"), {{"Длина", "1500", "P1 мм"}});
        const auto [result, used] = charged(PreparedFormula(formula), element);
        if (expected == u"budget")
            QVERIFY2(stopped_at_the_budget(result, used), qPrintable(described(result, used)));
        else
            QVERIFY2(result.text == expected && used.refused == 0, qPrintable(described(result, used)));
        QCOMPARE(used.text, text);
        QCOMPARE(used.digits, digits);
    }
};

QTEST_APPLESS_MAIN(TestFormulaBudget)
#include "test_formula_budget.moc"
