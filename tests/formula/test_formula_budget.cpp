// The work budget of one formula evaluation: its edges for texts and for integer digits, a fresh
// budget per evaluation, and the shapes that once ran for seconds, each now ending quickly with
// the budget's message, through the expression and through every fallback.
#include "formula/formula_budget.h"
#include "formula/formula_calculator.h"
#include "formula/formula_error.h"
#include "formula/formula_limits.h"
#include "support/item_builder.h"

#include <QElapsedTimer>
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

} // namespace

// A second of work in the build users run; the sanitizers slow the same work several times over.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kSecondOfWork = 5000;
#else
constexpr qint64 kSecondOfWork = 1000;
#endif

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

    // Formulas within the length bound that each made gigabytes or ran for seconds: each ends
    // within a second with the message, whichever path the evaluation takes.
    void long_shapes_end_quickly_data() {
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
    void long_shapes_end_quickly() {
        QFETCH(QString, formula);
        QFETCH(bool, one_expression);
        QVERIFY(formula.size() <= MAX_FORMULA_LENGTH);
        const xml::ElementPtr element = heavy_element();
        QElapsedTimer timer;
        timer.start();
        if (one_expression)
            QCOMPARE(outcome(formula), QStringLiteral("budget"));
        const FormulaResult result = FormulaCalculator::calculate_formula(formula, element);
        QVERIFY(!result.text);
        QVERIFY2(result.error.endsWith(too_much_work_message()), qPrintable(result.error.right(200)));
        QVERIFY2(timer.elapsed() < kSecondOfWork, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    }
};

QTEST_APPLESS_MAIN(TestFormulaBudget)
#include "test_formula_budget.moc"
