// A formula for one element: references resolved against its properties, the mode chosen, the
// expression evaluated with its fallbacks or the template rendered.
#include "formula/formula_evaluation.h"

#include "app/constants.h"
#include "app/text.h"
#include "library/codepoint_order.h"
#include "formula/formula_budget.h"
#include "formula/formula_calculator.h"
#include "formula/formula_error.h"
#include "formula/formula_limits.h"
#include "params/tag_grammar.h"
#include "params/value_conversion.h"

#include <QRegularExpression>

#include <algorithm>

namespace kolmo {

namespace {

// Folded name → name; where names fold alike the first in code-point order is kept, so results
// are the same on every run.
QHash<QString, QString> by_folded_key(QStringList names) {
    // Sorting before the fill is what makes the choice fixed: "LEN" and "Len" share one key, "LEN"
    // sorts first, and the test below leaves it in place.
    std::sort(names.begin(), names.end(), codepoint_less);
    QHash<QString, QString> map;
    for (const QString& n : names) {
        const QString key = casefold(n);
        if (!map.contains(key))
            map.insert(key, n);
    }
    return map;
}

// The six tests on the formula as written; the first that holds picks expression mode.
bool is_expression_formula(const QString& formula) {
    // The word boundary keeps a longer name from counting: "round (" picks expression mode,
    // "my_round(" does not. U+001C..U+001F are listed by hand because \s does not match them.
    static const QRegularExpression call(
        QStringLiteral("\\b(round|abs|min|max|int|float|str|ceil|floor|ifelse|when)[\\s\\x{1c}-\\x{1f}]*\\("),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression comparison(QStringLiteral("==|!=|<=|>=|<|>"));
    // Plus is absent from this class and the next because any "+" in the formula already decides
    // for expression mode.
    static const QRegularExpression reference_arithmetic(
        QStringLiteral("%ElementTag_[^%]+%[\\s\\x{1c}-\\x{1f}]*[\\-*/][\\s\\x{1c}-\\x{1f}]*%ElementTag_"),
        QRegularExpression::UseUnicodePropertiesOption);
    // Digits on both sides are required, so "A-5" stays a template while "10 / 4" and also
    // "2024-05" are taken as expressions.
    static const QRegularExpression digit_arithmetic(
        QStringLiteral("\\d[\\s\\x{1c}-\\x{1f}]*[\\-*/][\\s\\x{1c}-\\x{1f}]*\\d"), QRegularExpression::UseUnicodePropertiesOption);
    return call.match(formula).hasMatch() || formula.contains(QStringLiteral("**")) || formula.contains(u'+')
           || comparison.match(formula).hasMatch() || reference_arithmetic.match(formula).hasMatch()
           || digit_arithmetic.match(formula).hasMatch();
}

// The list comes by value, so sorting it for a stable message leaves the caller's order alone.
QString missing(QStringList names) {
    std::sort(names.begin(), names.end(), codepoint_less);
    return names.join(QStringLiteral(", "));
}

// Truth values are taken out first: _format_number accepts them as numbers and would give digits
// in place of their text form.
QString result_text(const formula::Value& v) {
    if (std::holds_alternative<bool>(v) || formula::is_text(v))
        return formula::text_form(v);
    return FormulaCalculator::_format_number(v);
}

} // namespace

// The initialisers run in the order the fields are declared and each reads earlier ones, so the
// fields must keep that order. A formula past the length bound is never scanned: its lists stay
// empty and its mode stays false. The template is rendered before any value is put in, so quotes
// inside an element's values are not taken for literals.
PreparedFormula::PreparedFormula(QString formula)
    : formula_(std::move(formula)),
      too_long_(formula::formula_too_long(formula_)),
      numeric_refs_(too_long_ ? QStringList() : FormulaCalculator::extract_tag_references(formula_)),
      text_refs_(too_long_ ? QStringList() : FormulaCalculator::extract_text_tag_references(formula_)),
      numeric_refs_by_key_(by_folded_key(numeric_refs_)),
      text_refs_by_key_(by_folded_key(text_refs_)),
      expr_mode_(!too_long_ && is_expression_formula(formula_)),
      rendered_(expr_mode_ || too_long_ ? QString() : FormulaCalculator::_render_text_template(formula_)) {}

// The reference points into the memo and is good only until the next call, which may insert and
// move entries. The memo is filled from const methods without a lock, so one object must not serve
// two threads at once.
const PreparedFormula::TagMatch& PreparedFormula::tag_match(const QString& raw_tag) const {
    auto it = tag_memo_.constFind(raw_tag);
    if (it == tag_memo_.cend()) {
        const QString semantic_key = casefold(_parse_kolmo_tag_definition(raw_tag).tag);
        const QString raw_key = casefold(raw_tag);
        // Each table is searched on its own, so one tag can serve a numeric and a text reference
        // together. A miss gives a null string, which callers test with isNull().
        const auto lookup = [&](const QHash<QString, QString>& by_key) {
            if (auto hit = by_key.constFind(semantic_key); hit != by_key.cend())
                return *hit;
            return by_key.value(raw_key);
        };
        TagMatch match{lookup(numeric_refs_by_key_), lookup(text_refs_by_key_), std::nullopt};
        // Only a text reference can need a label in place of the stored value, so a purely numeric
        // match skips the editor lookup.
        if (!match.text.isNull())
            match.spec = _property_editor_spec(nullptr, raw_tag);
        it = tag_memo_.insert(raw_tag, std::move(match));
    }
    return *it;
}

FormulaResult PreparedFormula::evaluate(const xml::ElementPtr& element) const {
    // Must stay a named object: it has to live until the evaluation returns, since the fallbacks
    // and functions charge their work along the way.
    const formula::WorkBudget budget;
    try {
        return evaluate_or_throw(element);
    } catch (const std::exception& e) {
        return {std::nullopt, exception_text(e)};
    }
}

FormulaResult PreparedFormula::evaluate_or_throw(const xml::ElementPtr& element) const {
    // Has to come first. With empty reference lists and no rendered template, such a formula would
    // otherwise pass as an empty text without an error.
    if (too_long_)
        return {std::nullopt, formula::too_long_formula_message()};
    FormulaCalculator::TagValues tag_values;
    FormulaCalculator::TextTagValues text_tag_values;
    // The caption is read from the element itself, so it works without any Properties. A property
    // that matches the same reference later overwrites it.
    if (text_refs_.contains(CAPTION_TAG))
        text_tag_values[CAPTION_TAG] = element->get(CAPTION_TAG);

    const xml::ElementPtr properties = element->find(u"Properties");
    // A formula with text references alone goes on: the caption may be all it needs, and other
    // names are reported as missing below.
    if (!properties && !numeric_refs_.isEmpty())
        return {std::nullopt, QStringLiteral("У элемента нет свойств")};
    if (properties && !(numeric_refs_.isEmpty() && text_refs_.isEmpty())) {
        // Values are stored by reference name, so when several properties match one reference the
        // last of them counts.
        for (const xml::ElementPtr& prop : properties->children()) {
            if (prop->tag() != u"Property")
                continue;
            const TagMatch& match = tag_match(prop->get(u"Tag"));
            if (match.numeric.isNull() && match.text.isNull())
                continue;
            const QString value = prop->get(u"Value");
            if (!match.numeric.isNull()) {
                // A decimal comma is accepted: "12,5" is read as "12.5". One unreadable value of a
                // referenced tag ends the whole evaluation, even if a later property would have
                // replaced it.
                const auto number = parse_real(value.contains(u',') ? QString(value).replace(u',', u'.') : value);
                if (!number)
                    return {std::nullopt, QStringLiteral("Не удаётся преобразовать значение '%1' тега '%2' в число").arg(value, match.numeric)};
                tag_values[match.numeric] = *number;
            }
            if (!match.text.isNull()) {
                // Only an attribute beyond Name, Value and Tag can describe an editor the tag does not.
                const bool described_elsewhere = !match.spec && std::any_of(prop->attributes().begin(), prop->attributes().end(), [](const auto& a) {
                    return a.first != u"Name" && a.first != u"Value" && a.first != u"Tag";
                });
                // The remembered spec depends on the tag text alone; the property itself is
                // examined only when it may add something.
                const auto spec = described_elsewhere ? _property_editor_spec(prop) : match.spec;
                // Lists and yes/no values enter the formula by their displayed label, so a
                // comparison is written against the label and not the stored value. Other kinds
                // enter as stored.
                const bool labelled = spec && (spec->kind() == u"combo" || spec->kind() == u"bool");
                text_tag_values[match.text] = labelled ? _kolmo_display_value(value, std::nullopt, prop) : value;
            }
        }
    }

    // Nothing is substituted until each reference has a value. Missing numeric names are reported
    // first, and missing text names only when no numeric one is missing.
    QStringList missing_numeric, missing_text;
    for (const QString& n : numeric_refs_)
        if (!tag_values.contains(n))
            missing_numeric.append(n);
    for (const QString& n : text_refs_)
        if (!text_tag_values.contains(n))
            missing_text.append(n);
    if (!missing_numeric.isEmpty())
        return {std::nullopt, QStringLiteral("Не найдены числовые теги: ") + missing(missing_numeric)};
    if (!missing_text.isEmpty())
        return {std::nullopt, QStringLiteral("Не найдены текстовые теги: ") + missing(missing_text)};

    if (!expr_mode_) {
        const QString text = FormulaCalculator::substitute_text_values_raw(rendered_, text_tag_values);
        return {FormulaCalculator::substitute_values_pretty(text, tag_values), QString()};
    }
    // Texts go in as quoted literals, so the parser meets a value as data and not as a name or an
    // operator.
    QString expr = FormulaCalculator::substitute_text_values(formula_, text_tag_values);
    expr = FormulaCalculator::substitute_values(expr, tag_values);
    if (!FormulaCalculator::_looks_like_math(expr))
        return {expr, QString()};
    // Only a syntax error goes on to the fallbacks. An expression that parsed but was refused,
    // such as a lone when() that does not match, leaves through evaluate() as the error.
    try {
        return {result_text(FormulaCalculator::safe_eval(expr)), QString()};
    } catch (const FormulaSyntaxError&) {
    }
    // For example, "when(1 == 2, 'a') when(1 == 1, 'b')" is not one expression; the first call
    // gives nothing, the second gives "b", and the result is "b".
    const auto sequence = FormulaCalculator::_evaluate_function_sequence(expr);
    if (sequence.handled) {
        if (!sequence.sequence_error.isEmpty())
            return {std::nullopt, sequence.sequence_error};
        return {sequence.sequence_value, QString()};
    }
    QString text = FormulaCalculator::_evaluate_inline_math(expr);
    // Without quotes in the formula as written, those around words came from substitution and are
    // taken off. Once the formula has a quote of its own, all are left.
    if (!formula_.contains(u'"') && !formula_.contains(u'\''))
        text = FormulaCalculator::_unquote_standalone_string_tokens(text);
    return {text, QString()};
}

// Prepares the formula anew on each call; for many elements, build one PreparedFormula and call
// its evaluate().
FormulaResult FormulaCalculator::calculate_formula(const QString& formula, const xml::ElementPtr& element) {
    return PreparedFormula(formula).evaluate(element);
}

} // namespace kolmo
