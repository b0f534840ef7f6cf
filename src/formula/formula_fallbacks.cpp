// The fallbacks of a formula that is not one expression (a run of function calls, arithmetic
// inside a text) and the rendering of text templates.
#include "formula/formula_calculator.h"

#include "app/text.h"
#include "formula/formula_budget.h"
#include "formula/formula_error.h"
#include "formula/formula_functions.h"
#include "formula/formula_string_literal.h"

#include <QRegularExpression>

#include <algorithm>

namespace kolmo {

namespace {

// White space as the editor counts it everywhere: Unicode spaces and U+001C..U+001F.
constexpr QStringView WS = u"\\s\\x{1c}-\\x{1f}";

// Whether the characters before a position leave a quoted literal open. The text is read once,
// forward: the positions asked never decrease, so a formula of many calls costs one pass.
class QuoteScan {
public:
    explicit QuoteScan(QStringView text) : text_(text) {}

    bool _inside_string(qsizetype position) {
        for (; i_ < position && i_ < text_.size(); ++i_) {
            const QChar c = text_[i_];
            if (open_.isNull()) {
                if (c == u'\'' || c == u'"')
                    open_ = c;
            } else if (c == u'\\') {
                ++i_;
            } else if (c == open_) {
                open_ = QChar();
            }
        }
        return !open_.isNull();
    }

private:
    QStringView text_;
    qsizetype i_ = 0;
    QChar open_;
};

// The parenthesis that closes the one at `opening`, brackets inside quoted literals not counted.
std::optional<qsizetype> _closing_parenthesis(QStringView text, qsizetype opening) {
    int depth = 0;
    QChar open;
    for (qsizetype i = opening; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!open.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == open)
                open = QChar();
        } else if (c == u'\'' || c == u'"') {
            open = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            return i;
        }
    }
    return std::nullopt;
}

// The function names longest first (equal lengths in whitelist order), escaped for a pattern.
QStringList sequence_function_names() {
    QStringList names;
    for (const auto& f : formula::SAFE_FUNCS)
        names.append(f.name.toString());
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (QString& n : names)
        n = QRegularExpression::escape(n);
    return names;
}

QString value_text(const formula::Value& v) {
    if (std::holds_alternative<bool>(v) || formula::is_text(v))
        return formula::text_form(v);
    return FormulaCalculator::_format_number(v);
}

// The content of one quoted literal of a template, or nothing when it does not read as one.
std::optional<QString> literal_content(QStringView literal) {
    const QStringView body = literal.mid(1, literal.size() - 2);
    if (body.contains(u'\n') || body.contains(u'\r') || body.contains(QChar(0)))
        return std::nullopt;
    try {
        return formula::decode_string_body(body, formula::StringPrefix{});
    } catch (const FormulaSyntaxError&) {
        return std::nullopt;
    }
}

bool ascii_letter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }

// Whether every run of ASCII letters, digits and underscores that starts with a letter or an
// underscore names an allowed function. A text of thousands of runs asks this for each.
bool only_function_names(QStringView expr) {
    for (qsizetype i = 0; i < expr.size();) {
        if (!ascii_letter(expr[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < expr.size() && (ascii_letter(expr[i]) || (expr[i] >= u'0' && expr[i] <= u'9')))
            ++i;
        if (!formula::find_safe_function(expr.mid(start, i - start)))
            return false;
    }
    return true;
}

// One arithmetic run of a text: its value with a decimal comma, or nothing to keep it.
std::optional<QString> inline_value(QStringView chunk) {
    const QString expr = strip(chunk);
    if (expr.isEmpty() || std::none_of(expr.begin(), expr.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const auto has_any = [&](QStringView set) { return std::any_of(expr.begin(), expr.end(), [&](QChar c) { return set.contains(c); }); };
    if (!has_any(u"+-*/()"))
        return std::nullopt;
    if (!has_any(u"*/()") && !expr.contains(u' '))
        return std::nullopt;
    if (!only_function_names(expr))
        return std::nullopt;
    QString normalized = expr;
    normalized.replace(u',', u'.');
    try {
        const formula::Value v = FormulaCalculator::safe_eval(normalized);
        if (formula::is_number(v) && !std::holds_alternative<bool>(v))
            return FormulaCalculator::_format_number(v).replace(u'.', u',');
        return formula::text_form(v);
    } catch (const Error&) {
        if (formula::WorkBudget::exhausted())
            throw;
        formula::WorkBudget::charge_text(formula::FAILED_PIECE_WORK);
        return std::nullopt;
    }
}

} // namespace

FormulaCalculator::SequenceResult FormulaCalculator::_evaluate_function_sequence(const QString& expression) {
    // The text is read once, call by call: the scan counts as one rewrite of it.
    formula::WorkBudget::charge_text(expression.size());
    static const QRegularExpression call_pattern(
        QStringLiteral("(?<![\\w.])(?:%1)[%2]*\\(").arg(sequence_function_names().join(u'|'), WS),
        QRegularExpression::UseUnicodePropertiesOption);
    QString joined;
    QuoteScan quotes(expression);
    qsizetype cursor = 0, search_from = 0;
    bool handled = false, produced_value = false;
    // One global match over the whole text: a fresh match from each position would check the
    // whole text again every time. Two matches never overlap (a name starts only after a
    // character that is not a word character), so the matches from a position are the global
    // matches that start there or later.
    for (auto it = call_pattern.globalMatch(expression); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < search_from)
            continue;
        if (quotes._inside_string(m.capturedStart())) {
            search_from = m.capturedEnd();
            continue;
        }
        const qsizetype opening = m.capturedEnd() - 1;
        const auto closing = _closing_parenthesis(expression, opening);
        if (!closing)
            return {std::nullopt, true, QStringLiteral("Не закрыта скобка в функции формулы")};
        joined += QStringView(expression).mid(cursor, m.capturedStart() - cursor);
        handled = true;
        try {
            const formula::Value v = safe_eval(expression.mid(m.capturedStart(), *closing + 1 - m.capturedStart()));
            produced_value = true;
            joined += value_text(v);
        } catch (const Error& e) {
            if (!e.message().contains(QStringLiteral("Выбранный вариант списка не совпал")))
                return {std::nullopt, true, e.message()};
            formula::WorkBudget::charge_text(formula::FAILED_PIECE_WORK);
        }
        cursor = search_from = *closing + 1;
    }
    if (!handled)
        return {};
    joined += QStringView(expression).mid(cursor);
    const QString result = collapse_ws(joined);
    if (!produced_value && result.isEmpty())
        return {std::nullopt, true, QStringLiteral("Ни одно условие when() не совпало")};
    return {result, true, QString()};
}

QString FormulaCalculator::_render_text_template(const QString& formula) {
    static const QRegularExpression string_pattern(QStringLiteral(R"re('(?:\\[^\n]|[^'\\])*'|"(?:\\[^\n]|[^"\\])*")re"));
    if (!formula.contains(u'\'') && !formula.contains(u'"'))
        return formula;
    QString rendered;
    qsizetype cursor = 0;
    for (auto it = string_pattern.globalMatch(formula); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        rendered += QStringView(formula).mid(cursor, m.capturedStart() - cursor);
        rendered += literal_content(m.capturedView()).value_or(m.captured());
        cursor = m.capturedEnd();
    }
    rendered += QStringView(formula).mid(cursor);
    return rendered == formula ? formula : collapse_ws(rendered);
}

QString FormulaCalculator::_evaluate_inline_math(const QString& text) {
    // The text is rewritten whole, run by run: the costliest pass per character there is.
    formula::WorkBudget::charge_text(text.size());
    static const QRegularExpression inline_pattern(
        QStringLiteral("(?<![\\w%])([0-9A-Za-z_\\-+*/().,%1]+)(?![\\w%])").arg(WS),
        QRegularExpression::UseUnicodePropertiesOption);
    QString out;
    qsizetype cursor = 0;
    for (auto it = inline_pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QStringView chunk = m.capturedView(1);
        out += QStringView(text).mid(cursor, m.capturedStart() - cursor);
        if (const auto value = inline_value(chunk)) {
            const qsizetype leading = chunk.size() - lstrip(chunk).size();
            const qsizetype trailing = chunk.size() - rstrip(chunk).size();
            out += chunk.left(leading);
            out += *value;
            out += chunk.right(trailing);
        } else {
            out += chunk;
        }
        cursor = m.capturedEnd();
    }
    out += QStringView(text).mid(cursor);
    return out;
}

} // namespace kolmo
