// Evaluation of formula expressions: kinds of values, arithmetic, comparisons, the eleven
// functions, the walker's messages and their order, and the bounds on numbers and texts.
#include "formula/formula_budget.h"
#include "formula/formula_calculator.h"
#include "formula/formula_error.h"

#include <QTest>

using namespace kolmo;
using namespace kolmo::formula;

namespace {

// Runs expressions straight through FormulaCalculator::safe_eval, with no references to put in and
// no fallback to hide an error. outcome turns what comes back into one string: describe writes the
// kind and value of a result, and errors are reduced to a word or a reason. check then compares
// that string with the row's expected text. The bounds slot also reads the work charged to a
// budget, and the last two slots test _looks_like_math and the error frame directly.
QString describe(const Value& v) {
    // Each kind has its own overload, so True, int(1) and 1.0, which compare equal, still show as
    // different results. A kind added to Value that no overload accepts would stop the build here.
    struct Visitor {
        QString operator()(bool b) const { return b ? QStringLiteral("bool:True") : QStringLiteral("bool:False"); }
        QString operator()(const BigInt& i) const { return QStringLiteral("int:") + text_form(i); }
        QString operator()(double d) const { return QStringLiteral("real:") + text_form(d); }
        QString operator()(const QString& s) const { return QStringLiteral("text:") + s; }
    };
    return std::visit(Visitor{}, v);
}

// "kind:value", "syntax", or "error:" and the reason behind the evaluation error's frame.
QString outcome(const QString& expression) {
    // Only the two formula errors are turned into text. Any other exception passes through and
    // fails the test, so an unexpected one cannot match a row.
    try {
        return describe(FormulaCalculator::safe_eval(expression));
    } catch (const FormulaSyntaxError&) {
        return QStringLiteral("syntax");
    } catch (const FormulaEvalError& e) {
        // The expression goes in with a single arg() call, so a % inside it, as in "'a' % 2", is
        // not taken for a place marker.
        const QString frame = QStringLiteral("Ошибка вычисления формулы '%1': ").arg(expression);
        // A message without the frame becomes "unframed:", which matches no row. Even the rows
        // that accept any error need the "error:" prefix, so losing the frame cannot go unnoticed.
        if (!e.message().startsWith(frame))
            return QStringLiteral("unframed:") + e.message();
        return QStringLiteral("error:") + e.message().mid(frame.size());
    }
}

// Rows whose expected text is "error" accept any evaluation error (the wording is our own), and
// "value" any value.
void check(const QString& expression, const QString& expected) {
    // The "value" rows make integers of ten thousand digits or texts of a million characters, so a
    // failure there prints only the first 80 characters.
    const QString got = outcome(expression);
    if (expected == u"error")
        QVERIFY2(got.startsWith(u"error:"), qPrintable(expression + QStringLiteral(" -> ") + got));
    else if (expected == u"value")
        QVERIFY2(got.startsWith(u"int:") || got.startsWith(u"text:"), qPrintable(expression + QStringLiteral(" -> ") + got.left(80)));
    else
        QCOMPARE(got, expected);
}

// Must run before the first newRow of a table, and the names must match those in QFETCH. A table
// that needs more columns adds them right after this call.
void add_columns() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
}

} // namespace

// Qt Test runs each slot once for every row of the slot with the same name and "_data". An
// expected text starts with its kind, so a result of the right size but the wrong kind, such as
// int:3 for real:3.0, fails.
class TestFormulaEval : public QObject {
    Q_OBJECT
private slots:
    void kinds_and_arithmetic_data() {
        add_columns();
        // A number literal is a real even without a point. That is why the rows that need integers
        // write int(...).
        QTest::newRow("literal is real") << "7" << "real:7.0";
        QTest::newRow("hex literal is real") << "0xff" << "real:255.0";
        QTest::newRow("binary literal") << "0b101" << "real:5.0";
        QTest::newRow("octal literal") << "0o17" << "real:15.0";
        // This is 2**53 + 1, halfway between two neighbouring reals. The tie goes to the even one,
        // 2**53, which ends in 992. The next row writes the same number in hex and must round
        // alike.
        QTest::newRow("literal rounds to nearest") << "9007199254740993" << "real:9007199254740992.0";
        QTest::newRow("hex literal rounds to even") << "0x20000000000001" << "real:9007199254740992.0";
        // An integer literal of 401 digits is above the largest real, about 1.8e308, and is
        // refused, while the literal 1e400 further down becomes inf.
        QTest::newRow("literal beyond the reals") << QStringLiteral("1") + QString(400, u'0') << "error";
        // In arithmetic True and False count as the integers 1 and 0. Even a unary plus turns
        // False into int:0; a truth value left alone keeps its kind.
        QTest::newRow("truth plus truth") << "True + True" << "int:2";
        QTest::newRow("negated truth") << "-True" << "int:-1";
        QTest::newRow("plus truth") << "+False" << "int:0";
        QTest::newRow("truth unchanged") << "True" << "bool:True";
        QTest::newRow("literal sum") << "1 + 2" << "real:3.0";
        QTest::newRow("integer sum") << "int(1) + int(2)" << "int:3";
        QTest::newRow("integer and real") << "int(1) + 0.5" << "real:1.5";
        QTest::newRow("integer product") << "int(6) * True" << "int:6";
        // Dividing two integers gives a real, even when nothing remains, as in 6 / 3 = 2.0.
        QTest::newRow("integer division is real") << "int(7) / int(2)" << "real:3.5";
        QTest::newRow("exact division") << "int(6) / int(3)" << "real:2.0";
        // Neither 10**400 nor 10**399 fits a real, yet their quotient is 10. Converting the
        // operands first would fail, so the division has to work on the integers.
        QTest::newRow("huge integer division") << "int('1' + '0' * 400) / int('1' + '0' * 399)" << "real:10.0";
        // Thirty ones divided by three is exact, 37037037037037037037037037037, and is rounded
        // once to a real. Rounding the dividend first and then the quotient could change the last
        // digit.
        QTest::newRow("huge quotient rounds once") << "int('1' * 30) / int(3)" << "real:3.7037037037037035e+28";
        // The quotient 1e-400 is below the smallest positive real and becomes zero. The next row
        // shows that zero keeps the sign.
        QTest::newRow("tiny quotient") << "int(1) / int('1' + '0' * 400)" << "real:0.0";
        QTest::newRow("negative tiny quotient") << "int(-1) / int('1' + '0' * 400)" << "real:-0.0";
        // 2**-1074 is the smallest positive real, written 5e-324. A quotient this small must not
        // be lost to zero.
        QTest::newRow("subnormal quotient") << "int(1) / int('2') ** int(1074)" << "real:5e-324";
        QTest::newRow("subtraction") << "8 - 3 - 2" << "real:3.0";
        QTest::newRow("real division") << "7 / 2" << "real:3.5";
        // The power is taken before the minus: -(2 ** 2) = -4.
        QTest::newRow("minus power") << "-2 ** 2" << "real:-4.0";
        QTest::newRow("negative exponent") << "2 ** -1" << "real:0.5";
        // Powers group from the right: 3 ** 2 = 9, then 2 ** 9 = 512. Grouping from the left would
        // give 8 ** 2 = 64.
        QTest::newRow("power to the right") << "2 ** 3 ** 2" << "real:512.0";
        QTest::newRow("integer power") << "int(2) ** int(10)" << "int:1024";
        QTest::newRow("big exact power") << "int(2) ** int(100)" << "int:1267650600228229401496703205376";
        // The result is written as 1, eighteen zeros, then seventeen zeros and a 7. A chunk
        // written without its leading zeros would shorten the number without any error.
        QTest::newRow("digits across 18-digit chunks") << "int(10) ** int(36) + int(7)"
                                                       << "int:1000000000000000000000000000000000007";
        QTest::newRow("negative, chunks of zeros") << "-(int(10) ** int(18))" << "int:-1000000000000000000";
        QTest::newRow("integer to negative power") << "int(2) ** int(-2)" << "real:0.25";
        QTest::newRow("zero to zero") << "0 ** 0" << "real:1.0";
        QTest::newRow("integer zero to zero") << "int(0) ** int(0)" << "int:1";
        // A power of zero gives 1 even for nan, and in the next row a base of 1 gives 1 even for a
        // nan exponent. These are the two cases where nan does not carry through.
        QTest::newRow("nan to zero") << "float('nan') ** 0" << "real:1.0";
        QTest::newRow("one to nan") << "1 ** float('nan')" << "real:1.0";
        // Zero to minus infinity is inf, whereas zero to the power -1 further down is an error, so
        // the infinite exponent has to be told apart from the finite ones.
        QTest::newRow("zero to minus infinity") << "0.0 ** float('-inf')" << "real:inf";
        QTest::newRow("half to infinity") << "0.5 ** float('inf')" << "real:0.0";
        QTest::newRow("minus infinity odd power") << "float('-inf') ** 3" << "real:-inf";
        QTest::newRow("minus infinity even power") << "float('-inf') ** 2" << "real:inf";
        QTest::newRow("negative base integral exponent") << "(-2) ** 3" << "real:-8.0";
        QTest::newRow("negative zero odd power") << "(-0.0) ** 3" << "real:-0.0";
        // 1 / 3 is not a whole number, so the result would be complex and is refused. With a whole
        // exponent, as in (-2) ** 3, a negative base is fine.
        QTest::newRow("complex refused") << "(-8) ** (1 / 3)" << "error:Отрицательное число нельзя возвести в дробную степень";
        QTest::newRow("integer base complex refused") << "int(-8) ** 0.5" << "error:Отрицательное число нельзя возвести в дробную степень";
        QTest::newRow("zero to negative power") << "0 ** -1" << "error";
        QTest::newRow("integer zero to negative power") << "int(0) ** int(-1)" << "error";
        // A finite power too large for a real is an error, while a product too large, in the next
        // row, becomes inf.
        QTest::newRow("power overflow") << "10.0 ** 400" << "error";
        QTest::newRow("product to infinity") << "1e308 * 10" << "real:inf";
        QTest::newRow("inf minus inf") << "1e400 - 1e400" << "real:nan";
        QTest::newRow("literal beyond range is inf") << "1e400" << "real:inf";
        QTest::newRow("division by zero") << "1 / 0" << "error";
        QTest::newRow("real division by zero") << "1.0 / 0.0" << "error";
        QTest::newRow("division by false") << "1 / False" << "error";
        QTest::newRow("division by integer zero") << "int(1) / int(0)" << "error";
        QTest::newRow("division by negative zero") << "1 / -0.0" << "error";
        // Adding a real needs the integer as a real too, and 400 nines do not fit. Among integers
        // alone that size is still within the bounds.
        QTest::newRow("integer too large for a real") << "int('9' * 400) + 0.5" << "error";
        QTest::newRow("negation of integer") << "-int(5)" << "int:-5";
        QTest::newRow("unary nest") << "--5" << "real:5.0";
        // Texts.
        QTest::newRow("join") << "'a' + 'b'" << "text:ab";
        QTest::newRow("adjacent literals") << "'a' 'b'" << "text:ab";
        QTest::newRow("join truth") << "'x' + True" << "text:xTrue";
        // A number is joined in the form str() gives it. The literal 5 is a real and adds "5.0";
        // int(5) in the next row adds "5".
        QTest::newRow("join literal") << "'Итого ' + 5" << "text:Итого 5.0";
        QTest::newRow("join integer") << "'Итого ' + int(5)" << "text:Итого 5";
        QTest::newRow("join before") << "1.5 + 'мм'" << "text:1.5мм";
        QTest::newRow("join nan") << "'v' + float('nan')" << "text:vnan";
        QTest::newRow("repeat") << "'ab' * 3" << "text:ababab";
        QTest::newRow("repeat on the left") << "3 * 'ab'" << "text:ababab";
        // A fractional count is cut towards zero: 2.9 repeats twice and -0.5 not at all. A
        // negative count gives empty text, not an error.
        QTest::newRow("repeat truncates") << "'ab' * 2.9" << "text:abab";
        QTest::newRow("repeat negative truncates") << "'ab' * -0.5" << "text:";
        QTest::newRow("repeat negative") << "'ab' * -1" << "text:";
        QTest::newRow("repeat by truth") << "'ab' * True" << "text:ab";
        QTest::newRow("repeat by integer") << "int(2) * 'ab'" << "text:abab";
        QTest::newRow("repeat infinitely") << "'ab' * 1e400" << "error";
        QTest::newRow("repeat nan") << "'ab' * float('nan')" << "error";
        // Empty text stays empty for a finite count of any size, so the length bound is not met
        // and the huge count needs no refusal.
        QTest::newRow("empty repeated hugely") << "'' * 1e300" << "text:";
    }
    void kinds_and_arithmetic() {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        check(expression, expected);
    }

    // Every message of the walker, with the order of its checks.
    void walker_messages_data() {
        add_columns();
        const QString numeric = QStringLiteral("error:Числовая операция над строками не поддерживается");
        QTest::newRow("text times text") << "'ab' * 'cd'" << numeric;
        QTest::newRow("text minus number") << "'a' - 1" << numeric;
        QTest::newRow("number over text") << "1 / 'a'" << numeric;
        QTest::newRow("text power") << "'a' ** 2" << numeric;
        // The operator is checked before the kinds of its operands, so the message names Mod and
        // does not complain about the text.
        QTest::newRow("operator before texts") << "'a' % 2" << "error:Неподдерживаемая операция: Mod";
        QTest::newRow("floor division") << "7 // 2" << "error:Неподдерживаемая операция: FloorDiv";
        // The caret is the bitwise xor and is refused; a power is written with two stars.
        QTest::newRow("xor") << "2 ^ 3" << "error:Неподдерживаемая операция: BitXor";
        QTest::newRow("bit or") << "2 | 3" << "error:Неподдерживаемая операция: BitOr";
        QTest::newRow("bit and") << "2 & 3" << "error:Неподдерживаемая операция: BitAnd";
        QTest::newRow("shifts") << "2 << 3" << "error:Неподдерживаемая операция: LShift";
        QTest::newRow("right shift") << "2 >> 3" << "error:Неподдерживаемая операция: RShift";
        QTest::newRow("matrix product") << "2 @ 3" << "error:Неподдерживаемая операция: MatMult";
        QTest::newRow("operands before operator") << "(1 / 0) % 2" << "error";
        QTest::newRow("unary on text") << "-'a'" << "error:Унарные операции над строками не поддерживаются";
        QTest::newRow("plus on text") << "+'a'" << "error:Унарные операции над строками не поддерживаются";
        QTest::newRow("not") << "not 'a'" << "error:Неподдерживаемая унарная операция: Not";
        QTest::newRow("invert") << "~1" << "error:Неподдерживаемая унарная операция: Invert";
        // The operand is evaluated before the operator is judged, so the bare name x is told and
        // not the refused "not".
        QTest::newRow("operand before unary operator") << "not x" << "error:Неподдерживаемый узел AST: Name";
        // Only a plain name can be called. An attribute or the result of another call is refused
        // whatever it stands for.
        QTest::newRow("attribute call") << "math.floor(1)" << "error:Разрешены только простые функции (round, abs, ...)";
        QTest::newRow("call of a call") << "f(1)(2)" << "error:Разрешены только простые функции (round, abs, ...)";
        // Function names are case-sensitive: round is allowed and Round is not.
        QTest::newRow("unknown function") << "Round(1)" << "error:Функция 'Round' не разрешена";
        // The name is checked before the arguments are evaluated, so the message is about f and
        // not about the division by zero.
        QTest::newRow("function before its arguments") << "f(1 / 0)" << "error:Функция 'f' не разрешена";
        // Full-width letters are folded to ordinary ones in a name, so this calls abs and gives
        // 1.0.
        QTest::newRow("full-width function name") << "ａｂｓ(-1)" << "real:1.0";
        QTest::newRow("named argument") << "round(1, ndigits=2)" << "error:Именованные аргументы не поддерживаются";
        QTest::newRow("double-starred argument") << "round(1, **x)" << "error:Именованные аргументы не поддерживаются";
        QTest::newRow("arguments before named ones") << "round(1 / 0, ndigits=2)" << "error";
        QTest::newRow("starred argument") << "round(*x)" << "error:Неподдерживаемый узел AST: Starred";
        QTest::newRow("in") << "1 in 2" << "error:Операция сравнения 'In' не поддерживается";
        QTest::newRow("not in") << "1 not in 2" << "error:Операция сравнения 'NotIn' не поддерживается";
        QTest::newRow("is") << "1 is 2" << "error:Операция сравнения 'Is' не поддерживается";
        QTest::newRow("is not") << "1 is not 2" << "error:Операция сравнения 'IsNot' не поддерживается";
        // The right side is evaluated before the comparison operator is checked, so x is told
        // first and the refused "in" is not mentioned.
        QTest::newRow("comparator before the operator") << "1 in x" << "error:Неподдерживаемый узел AST: Name";
        // 1 > 2 already settles the chain as False, so x is never looked at. The next row shows
        // the same for an operator that would be refused.
        QTest::newRow("chain stops at a false test") << "1 > 2 < x" << "bool:False";
        QTest::newRow("chain stops before a refused operator") << "1 > 2 in x" << "bool:False";
        QTest::newRow("chain goes on") << "1 < 2 < x" << "error:Неподдерживаемый узел AST: Name";
        // A tuple is read as a short when(): a condition and its result. Any other size is refused
        // before its elements are evaluated, which the row (1 / 0,) proves by giving this message
        // and not a division error.
        const QString pair = QStringLiteral("error:Сокращённая условная запись должна содержать два значения: (условие, результат)");
        QTest::newRow("triple") << "(1, 2, 3)" << pair;
        QTest::newRow("single") << "(1,)" << pair;
        QTest::newRow("empty tuple") << "()" << pair;
        QTest::newRow("tuple size before its elements") << "(1 / 0,)" << pair;
        const QString no_match = QStringLiteral("error:Выбранный вариант списка не совпал");
        QTest::newRow("pair") << "(1 > 0, 'да')" << "text:да";
        QTest::newRow("bare pair") << "1 > 0, 'да'" << "text:да";
        QTest::newRow("false pair") << "(0, 'да')" << no_match;
        // In an expression a comma separates, so "3,5" is a pair: the condition 3 is true and the
        // result is 5.0. "0,5" has the false condition 0 and matches nothing. Values stored with a
        // decimal comma must therefore be put in with a point.
        QTest::newRow("decimal comma pair") << "3,5" << "real:5.0";
        QTest::newRow("decimal comma zero") << "0,5" << no_match;
        QTest::newRow("pair evaluates its value") << "(0, 1 / 0)" << "error";
        QTest::newRow("bare name") << "x" << "error:Неподдерживаемый узел AST: Name";
        QTest::newRow("cyrillic name") << "Длина" << "error:Неподдерживаемый узел AST: Name";
        QTest::newRow("and") << "a and b" << "error:Неподдерживаемый узел AST: BoolOp";
        // The kind of the node is refused before its parts are evaluated, so the division by zero
        // does not come up.
        QTest::newRow("kind before parts") << "1 / 0 and 2" << "error:Неподдерживаемый узел AST: BoolOp";
        QTest::newRow("list") << "[1, 2]" << "error:Неподдерживаемый узел AST: List";
        QTest::newRow("if") << "1 if 2 else 3" << "error:Неподдерживаемый узел AST: IfExp";
        QTest::newRow("lambda") << "lambda: 1" << "error:Неподдерживаемый узел AST: Lambda";
        QTest::newRow("dict") << "{1: 2}" << "error:Неподдерживаемый узел AST: Dict";
        QTest::newRow("set") << "{1}" << "error:Неподдерживаемый узел AST: Set";
        QTest::newRow("comprehension") << "[x for x in y]" << "error:Неподдерживаемый узел AST: ListComp";
        QTest::newRow("generator") << "(x for x in y)" << "error:Неподдерживаемый узел AST: GeneratorExp";
        QTest::newRow("subscript") << "'abc'[0]" << "error:Неподдерживаемый узел AST: Subscript";
        QTest::newRow("attribute") << "'abc'.upper" << "error:Неподдерживаемый узел AST: Attribute";
        QTest::newRow("named expression") << "(x := 1)" << "error:Неподдерживаемый узел AST: NamedExpr";
        QTest::newRow("formatted text") << "f'{1}'" << "error:Неподдерживаемый узел AST: JoinedStr";
        QTest::newRow("await") << "await x" << "error:Неподдерживаемый узел AST: Await";
        QTest::newRow("yield") << "(yield 1)" << "error:Неподдерживаемый узел AST: Yield";
        QTest::newRow("yield from") << "(yield from x)" << "error:Неподдерживаемый узел AST: YieldFrom";
        // The parser accepts these literals, and the walker refuses them by the name of their
        // kind.
        QTest::newRow("none") << "None" << "error:Неподдерживаемый литерал: NoneType";
        QTest::newRow("imaginary") << "2j" << "error:Неподдерживаемый литерал: complex";
        QTest::newRow("bytes") << "b'x'" << "error:Неподдерживаемый литерал: bytes";
        QTest::newRow("ellipsis") << "..." << "error:Неподдерживаемый литерал: ellipsis";
        // Text that does not parse gives a FormulaSyntaxError. Callers can so tell it from an
        // expression that was read and then failed.
        QTest::newRow("syntax error is not wrapped") << "1 +" << "syntax";
        // A blank at the start counts as an indent, and safe_eval does not trim it, so the caller
        // has to.
        QTest::newRow("leading blank is syntax") << " 1" << "syntax";
    }
    void walker_messages() {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        check(expression, expected);
    }

    void comparisons_and_truth_data() {
        add_columns();
        QTest::newRow("chain holds") << "1 < 2 < 3" << "bool:True";
        QTest::newRow("chain fails") << "3 > 2 > 2" << "bool:False";
        QTest::newRow("truth equals one") << "True == 1" << "bool:True";
        QTest::newRow("integer equals real") << "int(1) == 1.0" << "bool:True";
        // The literal has already been rounded to 9007199254740992.0 when int() gets it, so the
        // two are equal.
        QTest::newRow("exact integer against real") << "int(9007199254740993) == 9007199254740992.0" << "bool:True";
        // From a text the integer keeps all its digits and is one more than the real. Turning it
        // into a real for the comparison would make them equal.
        QTest::newRow("exact big integer") << "int('9007199254740993') > 9007199254740992.0" << "bool:True";
        // Near 1e30 neighbouring reals are about 1.4e14 apart. Adding 1e14 is more than half of
        // that, so the sum moves up one step and is above the exact integer.
        QTest::newRow("big integer below fraction") << "int('1' + '0' * 30) < 1e30 + 1e14" << "bool:True";
        // The integer does not fit a real, yet comparing it with an infinity must give an answer.
        // The comparison cannot begin by converting it.
        QTest::newRow("big integer against inf") << "int('9' * 400) < float('inf')" << "bool:True";
        QTest::newRow("big integer against -inf") << "int('-9' + '9' * 400) > float('-inf')" << "bool:True";
        QTest::newRow("integer against fraction") << "int(2) < 2.5" << "bool:True";
        QTest::newRow("negative integer against fraction") << "int(-3) < -2.5" << "bool:True";
        // Text and a number are simply unequal, without an error. Only ordering them, two rows
        // down, is refused.
        QTest::newRow("text and number equal") << "'a' == 1" << "bool:False";
        QTest::newRow("text and number not equal") << "'a' != 1" << "bool:True";
        QTest::newRow("text ordered against number") << "'a' < 1" << "error";
        QTest::newRow("code point order") << "'B' < 'a'" << "bool:True";
        QTest::newRow("prefix is smaller") << "'ab' < 'abc'" << "bool:True";
        // Texts are ordered by code points. In UTF-16 the first character begins with the unit
        // D83D, below FFFF, so comparing units would reverse the answer.
        QTest::newRow("astral above private use") << "'\\U0001F600' > '\\uFFFF'" << "bool:True";
        // Ё is U+0401 and А is U+0410, so the order is not that of the Russian alphabet.
        QTest::newRow("cyrillic order") << "'Ё' < 'А'" << "bool:True";
        // nan is unequal to itself, and each ordering with it is false, so <= may not be worked
        // out as "not greater".
        QTest::newRow("nan not equal") << "float('nan') == float('nan')" << "bool:False";
        QTest::newRow("nan unequal") << "float('nan') != float('nan')" << "bool:True";
        QTest::newRow("nan unordered") << "float('nan') <= 1" << "bool:False";
        QTest::newRow("nan against integer") << "int(1) >= float('nan')" << "bool:False";
        QTest::newRow("negative zero equal") << "-0.0 == 0" << "bool:True";
        // Truthiness through ifelse.
        QTest::newRow("empty text false") << "ifelse('', 1, 2)" << "real:2.0";
        // Only the empty text is false. "0", "False" and a single blank are true, so a text is not
        // read as a number or a truth value here.
        QTest::newRow("text zero true") << "ifelse('0', 1, 2)" << "real:1.0";
        QTest::newRow("text False true") << "ifelse('False', 1, 2)" << "real:1.0";
        QTest::newRow("blank text true") << "ifelse(' ', 1, 2)" << "real:1.0";
        // nan is true because it is not zero, while -0.0 in the next row is zero and false.
        QTest::newRow("nan true") << "ifelse(float('nan'), 1, 2)" << "real:1.0";
        QTest::newRow("negative zero false") << "ifelse(-0.0, 1, 2)" << "real:2.0";
        QTest::newRow("integer zero false") << "ifelse(int(0), 1, 2)" << "real:2.0";
        QTest::newRow("False false") << "ifelse(False, 1, 2)" << "real:2.0";
        // The chosen branch is 2, but the division by zero in the other one is evaluated too and
        // fails the whole expression. ifelse therefore cannot guard against a bad divisor.
        QTest::newRow("both branches evaluated") << "ifelse(0 > 1, 1 / 0, 2)" << "error";
        QTest::newRow("when matches") << "when(1 < 2, 'x')" << "text:x";
        // A when() whose condition is false is an error and not an empty result, with the same
        // message as a false pair.
        QTest::newRow("when fails") << "when(1 > 2, 'x')" << "error:Выбранный вариант списка не совпал";
        QTest::newRow("when empty text") << "when('', 'x')" << "error:Выбранный вариант списка не совпал";
        QTest::newRow("when text zero") << "when('0', 'x')" << "text:x";
    }
    void comparisons_and_truth() {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        check(expression, expected);
    }

    void functions_data() {
        add_columns();
        // round
        QTest::newRow("round half to even down") << "round(2.5)" << "real:2.0";
        // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        QTest::newRow("round half to even up") << "round(3.5)" << "real:4.0";
        QTest::newRow("round negative half") << "round(-0.5)" << "real:-0.0";
        // 2.675 is stored slightly below its decimal value, so it is no tie and gives 2.67. 0.125
        // in the next row is stored exactly, is a true tie, and goes to the even 0.12.
        QTest::newRow("round on the stored value") << "round(2.675, 2)" << "real:2.67";
        QTest::newRow("round exact tie") << "round(0.125, 2)" << "real:0.12";
        QTest::newRow("round to hundreds") << "round(1234, -2)" << "real:1200.0";
        // Negative places round left of the point. 25.0 lies midway between 20 and 30 and goes to
        // the even ten; the slightest excess, in the next row, takes it to 30.
        QTest::newRow("round tie at tens") << "round(25.0, -1)" << "real:20.0";
        QTest::newRow("round beyond tie at tens") << "round(25.000001, -1)" << "real:30.0";
        // Rounding up can add a digit: 999.9 to tens is 1000.
        QTest::newRow("round carries") << "round(999.9, -1)" << "real:1000.0";
        QTest::newRow("round below a tens tie") << "round(4.9, -1)" << "real:0.0";
        QTest::newRow("round negative to tens") << "round(-4.0, -1)" << "real:-0.0";
        // Literals are reals, so the number of places arrives as 2.0 and has to be accepted. A
        // value with a fraction, such as 0.5, is refused.
        QTest::newRow("round real ndigits") << "round(1.5, 2.0)" << "real:1.5";
        QTest::newRow("round with real ndigits") << "round(12.345, 2.0)" << "real:12.35";
        QTest::newRow("round fractional ndigits") << "round(1.5, 0.5)" << "error:Второй аргумент round() должен быть целым числом";
        QTest::newRow("round infinite ndigits") << "round(1.5, 1e400)" << "error:Второй аргумент round() должен быть целым числом";
        // Both arguments are wrong. The message about the places shows that they are checked
        // before the value.
        QTest::newRow("round ndigits before value") << "round('a', 1.5)" << "error:Второй аргумент round() должен быть целым числом";
        QTest::newRow("round text ndigits") << "round(1.5, 'a')" << "error";
        // Rounding an integer or a truth value gives an integer, so its digits are not passed
        // through a real.
        QTest::newRow("round integer") << "round(int(7))" << "int:7";
        QTest::newRow("round truth") << "round(True)" << "int:1";
        QTest::newRow("round integer to tens") << "round(int(25), -1)" << "int:20";
        // 135 is midway between 130 and 140, and 14 is the even count of tens, so it goes up. 125
        // goes down to 120 for the same reason.
        QTest::newRow("round integer tie up") << "round(int(135), -1)" << "int:140";
        QTest::newRow("round integer tie down") << "round(int(125), -1)" << "int:120";
        QTest::newRow("round negative integer") << "round(int(-135), -1)" << "int:-140";
        QTest::newRow("round integer positive places") << "round(int(125), int(3))" << "int:125";
        // A million places is far more than the 51 digits of the number, so the answer is 0. It
        // has to come without making 10 ** 1000000, which the bound on integers would refuse.
        QTest::newRow("round integer to nothing") << "round(int(10) ** int(50), -1e6)" << "int:0";
        // The number of places does not fit a machine integer, so its size must be judged before
        // it is narrowed.
        QTest::newRow("round integer huge places") << "round(int(10) ** int(50), -int('9' * 50))" << "int:0";
        QTest::newRow("round real huge places") << "round(1.25, int('9' * 50))" << "real:1.25";
        QTest::newRow("round real far left") << "round(-1e300, -400)" << "real:-0.0";
        QTest::newRow("round infinity") << "round(1e400)" << "real:inf";
        QTest::newRow("round nan") << "round(float('nan'), 2)" << "real:nan";
        // At this place the value rounds to 2e308, above the largest real. That is an error, not
        // inf.
        QTest::newRow("round to overflow") << "round(1.7976931348623157e308, -308)" << "error";
        // The smallest real is about 4.94e-324, less than half of the step 1e-323, so it rounds to
        // zero. With one place more, in the next row, it is kept as it is.
        QTest::newRow("round below the smallest") << "round(5e-324, 323)" << "real:0.0";
        QTest::newRow("round beyond every digit") << "round(5e-324, 324)" << "real:5e-324";
        QTest::newRow("round text") << "round('1.5')" << "error";
        QTest::newRow("round no arguments") << "round()" << "error";
        QTest::newRow("round three arguments") << "round(1, 2, 3)" << "error";
        // abs
        QTest::newRow("abs real") << "abs(-2.5)" << "real:2.5";
        QTest::newRow("abs integer") << "abs(int(-3))" << "int:3";
        QTest::newRow("abs truth") << "abs(True)" << "int:1";
        QTest::newRow("abs negative zero") << "abs(-0.0)" << "real:0.0";
        QTest::newRow("abs text") << "abs('a')" << "error";
        QTest::newRow("abs two") << "abs(1, 2)" << "error";
        // min and max
        QTest::newRow("min of texts") << "min('b', 'a')" << "text:a";
        // A single text is taken as a row of characters, and the smallest of them is returned. A
        // single number is refused.
        QTest::newRow("min of one text") << "min('bca')" << "text:a";
        QTest::newRow("max of one text") << "max('bca')" << "text:c";
        // The characters are whole code points. Going by UTF-16 units would return half of the
        // surrogate pair.
        QTest::newRow("min of one astral text") << "max('a\\U0001F600b')" << QStringLiteral("text:") + QString::fromUcs4(U"\U0001F600", 1);
        // Among equal values the first wins and keeps its kind, so 1.0 is returned and not int(1).
        QTest::newRow("min first of equals") << "min(3, 1.0, int(1))" << "real:1.0";
        QTest::newRow("max first of equals") << "max(int(1), 1.0)" << "int:1";
        // The argument itself is returned, unconverted, so True stays a truth value.
        QTest::newRow("max keeps truth") << "max(True, 0.5)" << "bool:True";
        // Comparisons with nan are false, so a nan in first place is not replaced, and in the next
        // row a later nan does not replace the 1. The result depends on the order of the
        // arguments.
        QTest::newRow("min nan first") << "min(float('nan'), 1)" << "real:nan";
        QTest::newRow("min nan later") << "min(1, float('nan'))" << "real:1.0";
        QTest::newRow("min of a number") << "min(5)" << "error";
        QTest::newRow("min of empty text") << "min('')" << "error";
        QTest::newRow("min of nothing") << "min()" << "error";
        QTest::newRow("min mixed") << "min(1, 'a')" << "error";
        // int
        QTest::newRow("int truncates") << "int(-2.7)" << "int:-2";
        QTest::newRow("int of text") << "int('42')" << "int:42";
        // Blanks around the text, a sign and single underscores between digits are allowed. A
        // doubled or trailing underscore is an error, as later rows show.
        QTest::newRow("int text blanks sign underscores") << "int(' -1_000 ')" << "int:-1000";
        QTest::newRow("int leading zeros") << "int('007')" << "int:7";
        // Decimal digits of other scripts count as digits, so these two read as 4 and 2.
        QTest::newRow("int arabic-indic digits") << "int('٤٢')" << "int:42";
        QTest::newRow("int of truth") << "int(True)" << "int:1";
        QTest::newRow("int of nothing") << "int()" << "int:0";
        // 1e20 is beyond 64 bits, so the conversion must go straight to a big integer.
        QTest::newRow("int of big real") << "int(1e20)" << "int:100000000000000000000";
        QTest::newRow("int decimal fraction") << "int('4.5')" << "error";
        QTest::newRow("int decimal comma") << "int('4,5')" << "error";
        QTest::newRow("int double underscore") << "int('1__0')" << "error";
        QTest::newRow("int trailing underscore") << "int('10_')" << "error";
        QTest::newRow("int empty") << "int('')" << "error";
        QTest::newRow("int infinity") << "int(1e400)" << "error";
        QTest::newRow("int nan") << "int(float('nan'))" << "error";
        // The literal 16 is a real, and a radix has to be an integer, so it is written int(16).
        // The places of round() are less strict and accept 2.0.
        QTest::newRow("int radix literal refused") << "int('ff', 16)" << "error";
        QTest::newRow("int radix") << "int('ff', int(16))" << "int:255";
        QTest::newRow("int radix with prefix") << "int('0x_ff', int(16))" << "int:255";
        // The prefix 0b means nothing in radix 16, where b is a digit: 0 * 256 + 11 * 16 + 1 =
        // 177.
        QTest::newRow("int other prefix is digits") << "int('0b1', int(16))" << "int:177";
        // Radix 0 lets the prefix choose: 0o17 is octal, 8 + 7 = 15. Without a prefix the text is
        // decimal and may not begin with a zero, unless it is all zeros.
        QTest::newRow("int radix zero") << "int('0o17', int(0))" << "int:15";
        QTest::newRow("int radix zero decimal") << "int('17', int(0))" << "int:17";
        QTest::newRow("int radix zero leading zero") << "int('017', int(0))" << "error";
        QTest::newRow("int radix zero zeros") << "int('00', int(0))" << "int:0";
        // Digits beyond 9 are letters of either case: 35 * 36 + 35 = 1295.
        QTest::newRow("int radix 36") << "int('Zz', int(36))" << "int:1295";
        // True counts as the integer 1 and passes as a radix by kind, but 1 is not an allowed
        // radix. Nor is 37, in the next row.
        QTest::newRow("int radix one") << "int('1', True)" << "error";
        QTest::newRow("int radix too big") << "int('1', int(37))" << "error";
        QTest::newRow("int digit beyond radix") << "int('12', int(2))" << "error";
        QTest::newRow("int radix of a number") << "int(5, int(10))" << "error";
        QTest::newRow("int three arguments") << "int('1', int(10), 1)" << "error";
        // float
        QTest::newRow("float of text") << "float(' 1e3 ')" << "real:1000.0";
        QTest::newRow("float underscores") << "float('1_0.2_5')" << "real:10.25";
        QTest::newRow("float point first") << "float('-.5')" << "real:-0.5";
        // The words for infinity and nan are read in any case, with a sign or without, and are
        // written back in the short lower-case form.
        QTest::newRow("float words") << "str(float('-Infinity')) + str(float('iNf')) + str(float('NaN'))" << "text:-infinfnan";
        QTest::newRow("float beyond the reals") << "float('1e400')" << "real:inf";
        QTest::newRow("float of integer") << "float(int(3))" << "real:3.0";
        QTest::newRow("float of truth") << "float(True)" << "real:1.0";
        QTest::newRow("float of nothing") << "float()" << "real:0.0";
        QTest::newRow("float decimal comma") << "float('3,5')" << "error";
        QTest::newRow("float lone point") << "float('.')" << "error";
        QTest::newRow("float underscore at point") << "float('1_.5')" << "error";
        QTest::newRow("float bare exponent") << "float('1e')" << "error";
        QTest::newRow("float hex refused") << "float('0x1p3')" << "error";
        QTest::newRow("float two arguments") << "float(1, 2)" << "error";
        // A huge integer is refused here, while the text "1e400" above is read as inf. An overflow
        // is an error only when an exact number would be lost.
        QTest::newRow("float of huge integer") << "float(int('9' * 400))" << "error";
        // str
        QTest::newRow("str of real") << "str(12.0)" << "text:12.0";
        QTest::newRow("str of integer") << "str(int(12))" << "text:12";
        QTest::newRow("str of truth") << "str(1 < 2)" << "text:True";
        QTest::newRow("str of nothing") << "str()" << "text:";
        QTest::newRow("str two arguments") << "str(1, 2)" << "error";
        // ceil and floor
        QTest::newRow("ceil") << "ceil(2.1)" << "int:3";
        // floor goes down to -3, where int() cuts towards zero and would give -2.
        QTest::newRow("floor") << "floor(-2.1)" << "int:-3";
        QTest::newRow("ceil of truth") << "ceil(True)" << "int:1";
        QTest::newRow("floor of big real") << "floor(1e300) == 1e300" << "bool:True";
        // 1e22 is held exactly by a real, so each digit of the integer must come out right.
        // Results of ceil and floor are integers, not rounded reals.
        QTest::newRow("ceil exact digits") << "ceil(1e22)" << "int:10000000000000000000000";
        // This is 2**63, one more than the largest signed 64-bit integer, so a conversion through
        // that type would overflow.
        QTest::newRow("floor of 2**63") << "floor(9223372036854775808.0)" << "int:9223372036854775808";
        QTest::newRow("ceil infinity") << "ceil(1e400)" << "error";
        QTest::newRow("floor nan") << "floor(float('nan'))" << "error";
        QTest::newRow("ceil text") << "ceil('1')" << "error";
        QTest::newRow("floor two") << "floor(1, 2)" << "error";
        // ifelse and when
        QTest::newRow("ifelse true") << "ifelse(1, 'a', 'b')" << "text:a";
        QTest::newRow("ifelse evaluates both") << "ifelse(1, 'a', 1 / 0)" << "error";
        QTest::newRow("ifelse two arguments") << "ifelse(1, 2)" << "error";
        QTest::newRow("when three arguments") << "when(1, 2, 3)" << "error";
    }
    void functions() {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        check(expression, expected);
    }

    // The text form of reals: shortest round-trip digits, positional from 1e-4 up to 1e16.
    void text_form_of_reals_data() {
        add_columns();
        QTest::newRow("integral") << "str(5.0)" << "text:5.0";
        QTest::newRow("small positional") << "str(0.0001)" << "text:0.0001";
        // One step below 1e-4 the form changes to an exponent, which has a sign and at least two
        // digits.
        QTest::newRow("below positional") << "str(0.00001)" << "text:1e-05";
        QTest::newRow("fraction") << "str(123.25)" << "text:123.25";
        // This is 1e15, still written out in full with ".0". 1e16 in the next row is the first to
        // get an exponent.
        QTest::newRow("largest positional") << "str(1000000000000000.0)" << "text:1000000000000000.0";
        QTest::newRow("exponent") << "str(1e16)" << "text:1e+16";
        QTest::newRow("exponent with digits") << "str(2.5e20)" << "text:2.5e+20";
        // The sum is not the same real as 0.3, and the shortest digits that read back to it need
        // all seventeen places. Twelve digits would hide the difference.
        QTest::newRow("shortest digits") << "str(0.1 + 0.2)" << "text:0.30000000000000004";
        QTest::newRow("negative zero") << "str(-0.0)" << "text:-0.0";
        QTest::newRow("minus infinity") << "str(-1e400)" << "text:-inf";
    }
    void text_form_of_reals() {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        check(expression, expected);
    }

    // The bounds on integers and texts, each with its message, and each reached for little work: a
    // refusal comes before the value it refuses is made, so it charges only what led to it.
    void bounds_data() {
        // An integer may have 10,000 decimal digits and a text 1,000,000 characters. The two
        // further columns hold what the evaluation charged, so a refusal that came only after the
        // costly work would show up as a larger count.
        add_columns();
        QTest::addColumn<qsizetype>("text");      // budget units: characters made and read
        QTest::addColumn<qsizetype>("digits");    // and decimal digits computed
        const QString big = QStringLiteral("error:Слишком большое число в формуле");
        const QString text = QStringLiteral("error:Слишком длинный текст в формуле");
        // 2**33219 has exactly 10,000 digits, since 33219 * 0.30103 is about 9999.9, so it is just
        // allowed.
        QTest::newRow("largest power of two") << "int(2) ** int(33219)" << "value" << qsizetype(0) << qsizetype(10'000);
        // 10**10000 has 10,001 digits. It is refused from the size of base and exponent alone, so
        // nothing is charged.
        QTest::newRow("power beyond") << "int(10) ** int(10000)" << big << qsizetype(0) << qsizetype(0);
        // Making the hundred nines charges 100 characters and int() reading them another 100, with
        // 100 digits for the integer. The refused power adds nothing.
        QTest::newRow("power far beyond") << "int(2) ** int('9' * 100)" << big << qsizetype(200) << qsizetype(100);
        // This number has 10,000 digits but charges 9,999, because the count goes by the highest
        // bit and can come out one short.
        QTest::newRow("power just below") << "int(10) ** int(9999)" << "value" << qsizetype(0) << qsizetype(9'999);
        // Powers of 1, -1 and 0 do not grow, so the size of the exponent may not cause a refusal.
        // For -1 only its being odd or even matters.
        QTest::newRow("base one") << "int(1) ** int('9' * 100)" << "int:1" << qsizetype(200) << qsizetype(100);
        QTest::newRow("base minus one odd") << "int(-1) ** int('9' * 100)" << "int:-1" << qsizetype(200) << qsizetype(100);
        // The text charges three times: 99 nines made, 100 characters joined and 100 read by
        // int(), 299 in all.
        QTest::newRow("base minus one even") << "int(-1) ** int('9' * 99 + '8')" << "int:1" << qsizetype(299) << qsizetype(100);
        QTest::newRow("base zero") << "int(0) ** int('9' * 100)" << "int:0" << qsizetype(200) << qsizetype(100);
        // Each factor charges 6,000 characters made and 6,000 read, which gives 24,000 for both,
        // and 6,000 digits. The product would have 12,000 digits and is refused before it is
        // multiplied.
        QTest::newRow("product beyond") << "int('9' * 6000) * int('9' * 6000)" << big << qsizetype(24'000) << qsizetype(12'000);
        // Ten thousand nines are still allowed; adding 1 gives 10**10000, one digit too many.
        QTest::newRow("sum beyond") << "int('9' * 10000) + int(1)" << big << qsizetype(20'000) << qsizetype(10'000);
        // The text is made and read, 10,001 characters each time, but it is refused before an
        // integer is built, so no digits are charged.
        QTest::newRow("text beyond") << "int('1' * 10001)" << big << qsizetype(20'002) << qsizetype(0);
        // Zeros in front do not count towards the bound on digits, only towards the reading:
        // 20,000 made, 20,001 joined and 20,001 read make 60,002 characters, with one digit for
        // the 7.
        QTest::newRow("text with zeros before") << "int('0' * 20000 + '7')" << "int:7" << qsizetype(60'002) << qsizetype(1);
        // The bound is on decimal digits, not on those written: 9,000 hex digits are 36,000 bits,
        // or over 10,800 decimal digits.
        QTest::newRow("hex text beyond") << "int('f' * 9000, int(16))" << big << qsizetype(18'000) << qsizetype(0);
        // Rounding ten thousand nines up gives 10**10000, past the bound. The digits beyond the
        // first 10,000 match the power of ten used for rounding: 2 for 10 here, and 10,001 for
        // 10**10000 in the next row.
        QTest::newRow("rounding to the bound") << "round(int('9' * 10000), -1)" << big << qsizetype(20'000) << qsizetype(10'002);
        QTest::newRow("rounding at the bound") << "round(int('9' * 10000), -10000)" << big << qsizetype(20'000) << qsizetype(20'001);
        QTest::newRow("text of a million") << "'a' * 1000000" << "value" << qsizetype(1'000'000) << qsizetype(0);
        QTest::newRow("repeat beyond") << "'a' * 1000001" << text << qsizetype(0) << qsizetype(0);
        QTest::newRow("repeat far beyond") << "'a' * 1e12" << text << qsizetype(0) << qsizetype(0);
        QTest::newRow("repeat by big integer") << "'a' * int('9' * 100)" << text << qsizetype(200) << qsizetype(100);
        // The first text is exactly at the bound and is charged in full. The join would make
        // 1,000,001 characters and is refused before it charges.
        QTest::newRow("join beyond") << "'a' * 1000000 + 'b'" << text << qsizetype(1'000'000) << qsizetype(0);
        // The number is joined as "10", two characters, which makes 1,000,001. The length of its
        // text has to be known before the join.
        QTest::newRow("join integer digits beyond") << "'a' * 999999 + int(10)" << text << qsizetype(999'999) << qsizetype(0);
        // The length bound counts code points, so a million of these pass, while the work counts
        // UTF-16 units, two for each, and charges 2,000,000.
        QTest::newRow("astral characters count once") << "'\\U0001F600' * 1000000" << "value" << qsizetype(2'000'000) << qsizetype(0);
        QTest::newRow("astral beyond") << "'\\U0001F600' * 1000001" << text << qsizetype(0) << qsizetype(0);
    }
    void bounds() {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        QFETCH(qsizetype, text);
        QFETCH(qsizetype, digits);
        // safe_eval is not handed the budget, so this object has to exist before check() runs and
        // be read before it goes out of scope.
        const WorkBudget budget;
        check(expression, expected);
        QCOMPARE(budget.used().text, text);
        QCOMPARE(budget.used().digits, digits);
    }

    // The test only looks at the characters and does not parse, so text that is no valid
    // expression can still count as math.
    void looks_like_math_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("math");
        QTest::newRow("real") << "12.0" << false;
        // A minus is enough, even where it is only the sign of a number. Digits, points, commas
        // and a percent sign are not.
        QTest::newRow("negative") << "-5" << true;
        QTest::newRow("function name alone") << "abs" << true;
        // "strong" begins with str, but a function name counts only as a whole word. A Cyrillic
        // letter or a digit next to it, as in the next two rows, also makes it part of a longer
        // word.
        QTest::newRow("inside a word") << "strong" << false;
        QTest::newRow("after a cyrillic letter") << "Шstr" << false;
        QTest::newRow("before a digit") << "str2" << false;
        // A single = or ! can stand in ordinary text and does not count; == does.
        QTest::newRow("assignment") << "a = b" << false;
        QTest::newRow("lone bang") << "a ! b" << false;
        QTest::newRow("quote") << "'x'" << true;
        QTest::newRow("double quote") << "\"x\"" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("comparison") << "a<b" << true;
        QTest::newRow("equality") << "a==b" << true;
        QTest::newRow("bracket") << "(a" << true;
        QTest::newRow("comma point percent digits") << "1,5.0 %" << false;
        QTest::newRow("capitalised name") << "Round" << false;
        // A function name between blanks counts even without a bracket, so plain text that holds
        // the word "when" is taken for math.
        QTest::newRow("name between spaces") << "x when y" << true;
    }
    void looks_like_math() {
        QFETCH(QString, text);
        QFETCH(bool, math);
        QCOMPARE(FormulaCalculator::_looks_like_math(text), math);
    }

    // The frame carries the expression exactly as given, even when it holds quotes and lines.
    void evaluation_error_frame() {
        // The line break and the single quotes must come back unescaped inside the frame's own
        // quotes.
        const QString expression = QStringLiteral("when(1 > 2,\n 'x')");
        try {
            FormulaCalculator::safe_eval(expression);
            // Without this line a call that throws nothing would skip the only comparison and the
            // test would pass.
            QFAIL("evaluated");
        } catch (const FormulaEvalError& e) {
            QCOMPARE(e.message(), QStringLiteral("Ошибка вычисления формулы 'when(1 > 2,\n 'x')': Выбранный вариант списка не совпал"));
        }
    }
};

// Runs the tests without creating an application object, as these evaluations need no event loop.
QTEST_APPLESS_MAIN(TestFormulaEval)
#include "test_formula_eval.moc"
