/*
 * Evaluates a formula by parsing it to a tree and walking that tree recursively, allowing just the
 * operators, comparisons and functions found in the lookup tables. safe_eval opens the work
 * budget, parses, and hands the root to _eval_node, which passes operand values to the helpers
 * above it. Refusals inside the walk are thrown as FormulaFault and leave safe_eval as
 * FormulaEvalError, while syntax errors keep their own type. A separate pattern test tells whether
 * a string has any sign of a formula, without parsing it.
 */
#include "formula/formula_calculator.h"

#include "formula/formula_budget.h"
#include "formula/formula_error.h"
#include "formula/formula_functions.h"
#include "formula/formula_limits.h"
#include "formula/formula_numbers.h"
#include "formula/formula_operators.h"
#include "formula/formula_parser.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <cmath>

namespace kolmo {

using namespace formula;

namespace {

[[noreturn]] void refuse(const QString& message) { throw FormulaFault(message); }

Value join_texts(const Value& left, const Value& right) {
    const QString a = text_form(left), b = text_form(right);
    // Code points never outnumber UTF-16 units, so the slower count runs only when the units
    // exceed the limit. A character outside the basic plane takes two units but counts once.
    if (a.size() + b.size() > MAX_TEXT_LENGTH && code_points(a) + code_points(b) > MAX_TEXT_LENGTH)
        refuse(too_long_text_message());
    WorkBudget::charge_text(a.size() + b.size());
    return a + b;
}

// The text repeated as often as the number truncated toward zero, the length checked first.
Value repeat_text(const QString& text, const Value& count) {
    BigInt times;
    if (const double* d = std::get_if<double>(&count)) {
        if (!std::isfinite(*d))
            refuse(QStringLiteral("Текст нельзя повторить бесконечное или неопределённое число раз"));
        times = from_integral_real(std::trunc(*d));
    } else {
        times = integer_of(count);
    }
    // A count of 0.9 truncates to 0 and gives an empty text, as does a negative one. Empty text
    // returns here before the length check, however large the count.
    if (times <= 0 || text.isEmpty())
        return QString();
    // The count is compared as a BigInt first; only one within the limit is converted to
    // qsizetype, so the conversion cannot overflow.
    if (times > MAX_TEXT_LENGTH || code_points(text) * times.convert_to<qsizetype>() > MAX_TEXT_LENGTH)
        refuse(too_long_text_message());
    const qsizetype n = times.convert_to<qsizetype>();
    WorkBudget::charge_text(text.size() * n);
    return text.repeated(n);
}

// Joining and repeating are settled before the table lookup, so what reaches the text check below
// is a mix with no text meaning, such as text times text or text minus a number.
Value apply_binary(OpKind op, const Value& left, const Value& right) {
    if (op == OpKind::Add && (is_text(left) || is_text(right)))
        return join_texts(left, right);
    if (op == OpKind::Mult) {
        if (is_text(left) && is_number(right))
            return repeat_text(std::get<QString>(left), right);
        if (is_text(right) && is_number(left))
            return repeat_text(std::get<QString>(right), left);
    }
    const SafeOperator* entry = find_safe_operator(op);
    if (!entry || !entry->binary)
        refuse(QStringLiteral("Неподдерживаемая операция: %1").arg(op_kind_name(op)));
    if (is_text(left) || is_text(right))
        refuse(QStringLiteral("Числовая операция над строками не поддерживается"));
    return entry->binary(left, right);
}

Value constant(const Tree& tree, const Node& n) {
    switch (n.constant) {
    case ConstKind::Bool: return n.truth;
    case ConstKind::Int: return int_literal_to_real(tree.digits(n), n.radix);
    case ConstKind::Real: return n.real;
    case ConstKind::Text: return n.text;
    default: refuse(QStringLiteral("Неподдерживаемый литерал: %1").arg(const_kind_name(n.constant)));
    }
}

} // namespace

Value FormulaCalculator::_eval_node(const Tree& tree, NodeId id) {
    const Node& n = tree.at(id);
    switch (n.kind) {
    case NodeKind::Constant: return constant(tree, n);
    case NodeKind::UnaryOp: {
        const Value operand = _eval_node(tree, n.first);
        const SafeOperator* entry = find_safe_operator(n.op);
        if (!entry || !entry->unary)
            refuse(QStringLiteral("Неподдерживаемая унарная операция: %1").arg(op_kind_name(n.op)));
        if (is_text(operand))
            refuse(QStringLiteral("Унарные операции над строками не поддерживаются"));
        return entry->unary(operand);
    }
    case NodeKind::BinOp: {
        // A left-associated chain ("1+2+…") is folded in a loop; only right operands recurse.
        QVarLengthArray<NodeId, 16> spine;
        // For "1+2+3" the spine holds the outer node, then the inner one, and leftmost ends at 1.
        // Read backwards, it gives 1+2=3, then 3+3=6. Long chains therefore don't deepen the call
        // stack.
        NodeId leftmost = id;
        while (tree.at(leftmost).kind == NodeKind::BinOp) {
            spine.append(leftmost);
            leftmost = tree.at(leftmost).first;
        }
        Value value = _eval_node(tree, leftmost);
        for (qsizetype i = spine.size() - 1; i >= 0; --i) {
            const Node& step = tree.at(spine[i]);
            const Value right = _eval_node(tree, step.second);
            value = apply_binary(step.op, value, right);
        }
        return value;
    }
    case NodeKind::Call: {
        const Node& func = tree.at(n.first);
        if (func.kind != NodeKind::Name)
            refuse(QStringLiteral("Разрешены только простые функции (round, abs, ...)"));
        // The name is looked up before the arguments are evaluated, so an unknown function is
        // refused without spending work on them.
        const SafeFunction* f = find_safe_function(func.text);
        if (!f)
            refuse(QStringLiteral("Функция '%1' не разрешена").arg(func.text));
        QVarLengthArray<Value, 4> args;
        for (NodeId a : tree.items(n))
            args.append(_eval_node(tree, a));
        if (n.extra.size != 0)
            refuse(QStringLiteral("Именованные аргументы не поддерживаются"));
        return f->call(Arguments(args.constData(), std::size_t(args.size())));
    }
    case NodeKind::Compare: {
        const auto comparators = tree.items(n);
        const auto ops = tree.comparisons_of(n);
        Value left = _eval_node(tree, n.first);
        for (std::size_t i = 0; i < comparators.size(); ++i) {
            Value right = _eval_node(tree, comparators[i]);
            const SafeComparison* test = find_safe_comparison(ops[i]);
            if (!test)
                refuse(QStringLiteral("Операция сравнения '%1' не поддерживается").arg(cmp_kind_name(ops[i])));
            // The first false link ends the chain: in "3<2<x" the part x is never evaluated.
            // Otherwise the right value becomes the next left one, so each operand is evaluated at
            // most once.
            if (!test->test(left, right))
                return false;
            left = std::move(right);
        }
        return true;
    }
    case NodeKind::Tuple: {
        const auto elts = tree.items(n);
        if (elts.size() != 2)
            refuse(QStringLiteral("Сокращённая условная запись должна содержать два значения: (условие, результат)"));
        // Both parts are evaluated before the condition is judged, so a failure in the result
        // stops the formula even when the condition is false.
        const Value condition = _eval_node(tree, elts[0]);
        const Value value = _eval_node(tree, elts[1]);
        return _safe_when(condition, value);
    }
    default: refuse(QStringLiteral("Неподдерживаемый узел AST: %1").arg(node_kind_name(n.kind)));
    }
}

Value FormulaCalculator::safe_eval(const QString& expression) {
    // Declared ahead of the try block so that parsing and evaluation fall under one budget; inside
    // a caller's scope it draws on that caller's totals.
    const WorkBudget budget;
    try {
        const Tree tree = parse_formula(expression);
        return _eval_node(tree, tree.body);
    } catch (const FormulaSyntaxError&) {
        throw;
    } catch (const std::exception& e) {
        // Both texts go in through one arg call, which substitutes in a single pass; with chained
        // calls, a "%2" inside the expression would be taken for a placeholder.
        throw FormulaEvalError(QStringLiteral("Ошибка вычисления формулы '%1': %2").arg(expression, exception_text(e)));
    }
}

bool FormulaCalculator::_looks_like_math(const QString& expr) {
    // Matches anywhere in the string, so "a-b" counts as math while "12" does not. With Unicode
    // properties on, Cyrillic letters are word characters for \b, so a function name glued to one
    // is not matched.
    static const QRegularExpression pattern(
        QStringLiteral(R"([+\-*/()]|==|!=|<=|>=|<|>|['"]|\b(round|abs|min|max|int|float|str|ceil|floor|ifelse|when)\b|\*\*)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(expr).hasMatch();
}

} // namespace kolmo
