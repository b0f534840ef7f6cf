#pragma once
#include "formula/formula_evaluation.h"
#include "formula/formula_tree.h"
#include "formula/formula_value.h"
#include "params/ordered_map.h"

#include <QString>
#include <QStringList>

namespace kolmo {

// Evaluates formulas: parses an expression with our own grammar and walks the tree against the
// whitelists of operators, comparisons and functions. Nothing in an expression reaches a name,
// an attribute, a file or any code beyond them.
class FormulaCalculator {
public:
    FormulaCalculator() = delete;

    // The formula for one element: (result text, "") or (nothing, error). Never throws and never
    // changes the element.
    static FormulaResult calculate_formula(const QString& formula, const xml::ElementPtr& element);

    // Value tables of one evaluation, in insertion order: reference name as written → value.
    using TagValues = OrderedMap<QString, double>;
    using TextTagValues = OrderedMap<QString, QString>;

    // The distinct names of "%ElementTag_…%" / "%TextTag_…%" references, in order of first
    // appearance; the scan resumes behind each closing "%".
    static QStringList extract_tag_references(const QString& formula);
    static QStringList extract_text_tag_references(const QString& formula);

    // Every reference of a table entry replaced, literally and entry by entry in table order:
    // numbers by their shortest round-trip text, texts by their quoted literal.
    static QString substitute_values(const QString& formula, const TagValues& tag_values);
    static QString substitute_text_values(const QString& formula, const TextTagValues& text_tag_values);
    // Texts as they are; numbers by _format_number with a decimal comma.
    static QString substitute_text_values_raw(const QString& formula, const TextTagValues& text_tag_values);
    static QString substitute_values_pretty(const QString& formula, const TagValues& tag_values);

    // The text as a string literal that safe_eval reads back as the same text; nothing gives "''".
    static QString _quote_text(const std::optional<QString>& s);

    // A number result (real, integer or truth value): integral values as exact integer digits,
    // others with 12 significant digits.
    static QString _format_number(const formula::Value& x);

    // Quotes taken off free-standing quoted words, at most three rounds.
    static QString _unquote_standalone_string_tokens(const QString& text);

    // Whitelisted calls written one after another, each evaluated by itself; a when() that does
    // not match gives nothing. (value, handled, error): handled is false when the text holds no
    // call outside quoted literals.
    struct SequenceResult {
        std::optional<QString> sequence_value;
        bool handled = false;
        QString sequence_error;
    };
    static SequenceResult _evaluate_function_sequence(const QString& expression);

    // Text-template mode: every readable quoted literal becomes its content; when any did, white
    // space runs become one space and the ends are trimmed.
    static QString _render_text_template(const QString& formula);

    // Runs of arithmetic inside a text worked out in place, results with a decimal comma; runs that
    // do not look like a calculation, or fail, stay as they are.
    static QString _evaluate_inline_math(const QString& text);

    // The value of the whole text as one expression. Throws FormulaSyntaxError with the parser's
    // message, or FormulaEvalError "Ошибка вычисления формулы '<expression>': <reason>".
    static formula::Value safe_eval(const QString& expression);

    // The value of one node; refusals and faults throw FormulaFault with their bare message.
    static formula::Value _eval_node(const formula::Tree& tree, formula::NodeId node);

    // Whether a substituted text has operators, brackets, quotes or function names to compute.
    static bool _looks_like_math(const QString& expr);
};

} // namespace kolmo
