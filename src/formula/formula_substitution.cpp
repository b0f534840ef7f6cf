// Tag references and the substitutions that replace them, quoted literals and number forms.
#include "formula/formula_calculator.h"

#include "app/text.h"
#include "formula/formula_budget.h"

#include <QRegularExpression>
#include <QSet>

#include <charconv>
#include <cmath>

namespace kolmo {

namespace {

// Names come from the pattern's first capture group, in order of first appearance and without
// duplicates.
QStringList reference_names(const QString& formula, const QRegularExpression& pattern) {
    QStringList names;
    if (!formula.contains(u'%'))
        return names;
    // A pasted text may name tens of thousands of tags: the names seen are looked up by hash.
    QSet<QStringView> seen;
    for (auto it = pattern.globalMatch(formula); it.hasNext();) {
        // A view into the formula's own text, which outlives the set, so a repeated name costs no
        // copy.
        const QStringView name = it.next().capturedView(1);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name.toString());
        }
    }
    return names;
}

// The prefix brings the opening "%" and the closing one is added here. A reference with no entry
// in the table stays as written. Entries are applied one after another to the same text, so a
// reference inside an inserted value is replaced too if its entry comes later in the table.
template <typename Table, typename Form>
QString substitute(const QString& formula, QStringView prefix, const Table& table, Form form) {
    QString out = formula;
    if (!out.contains(prefix))
        return out;
    for (const auto& [name, value] : table) {
        const QString reference = prefix.toString() + name + u'%';
        const QString text = form(value);
        // Each entry reads the whole text again, so thousands of references in a long formula
        // are counted as the rewrites they are.
        formula::WorkBudget::charge_text(out.size());
        // A long value written many times, or one that names further references, would grow the
        // text far beyond any bound before it is parsed: the growth is counted first.
        if (text.size() > reference.size())
            if (const qsizetype uses = out.count(reference))
                formula::WorkBudget::charge_text(uses * (text.size() - reference.size()));
        // Runs after the growth is charged: three uses of the 15-character %ElementTag_T1% with a
        // 20-character text have counted 3 * 5 = 15 characters by now. A text no longer than its
        // reference is charged for the reading alone.
        out.replace(reference, text);
    }
    return out;
}

// Letters, digits, marks, punctuation, symbols and the plain space are written as they are.
bool printable(char32_t c) {
    // Tested first because the plain space belongs to Separator_Space, refused below. Other spaces
    // of that category, such as U+00A0, do get escaped.
    if (c == U' ')
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Separator_Space: return false;
    default: return true;
    }
}

// Zeros are cut only behind a decimal point: "1.500" becomes "1.5", "2.000" becomes "2", and "100"
// keeps its zeros.
QString strip_fraction_zeros(std::string digits) {
    if (digits.find('.') != std::string::npos) {
        digits.erase(digits.find_last_not_of('0') + 1);
        if (digits.back() == '.')
            digits.pop_back();
    }
    return QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

} // namespace

// Yields the part between the prefix and the closing "%": T1 for %ElementTag_T1%. At least one
// character is required there.
QStringList FormulaCalculator::extract_tag_references(const QString& formula) {
    static const QRegularExpression pattern(QStringLiteral("%ElementTag_([^%]+)%"));
    return reference_names(formula, pattern);
}

QStringList FormulaCalculator::extract_text_tag_references(const QString& formula) {
    static const QRegularExpression pattern(QStringLiteral("%TextTag_([^%]+)%"));
    return reference_names(formula, pattern);
}

QString FormulaCalculator::substitute_values(const QString& formula, const TagValues& tag_values) {
    return substitute(formula, u"%ElementTag_", tag_values, [](double v) { return format_real(v); });
}

// Each value goes in as the literal _quote_text builds, quotes included.
QString FormulaCalculator::substitute_text_values(const QString& formula, const TextTagValues& text_tag_values) {
    return substitute(formula, u"%TextTag_", text_tag_values, [](const QString& v) { return _quote_text(v); });
}

// The bare characters go in, without quotes or escapes, so the result need not parse as a formula.
QString FormulaCalculator::substitute_text_values_raw(const QString& formula, const TextTagValues& text_tag_values) {
    return substitute(formula, u"%TextTag_", text_tag_values, [](const QString& v) { return v; });
}

// Display form with a decimal comma: 2.5 is written "2,5".
QString FormulaCalculator::substitute_values_pretty(const QString& formula, const TagValues& tag_values) {
    return substitute(formula, u"%ElementTag_", tag_values,
                      [](double v) { return _format_number(v).replace(u'.', u','); });
}

// A missing text and an empty one both give ''. The escapes written are ones that
// decode_string_body resolves.
QString FormulaCalculator::_quote_text(const std::optional<QString>& s) {
    if (!s)
        return QStringLiteral("''");
    // Double quotes are used only for a text with an apostrophe and no double quote, so it's
    // becomes "it's" with nothing to escape. With both kinds present, single quotes are used and
    // the apostrophes are escaped.
    const bool double_quoted = s->contains(u'\'') && !s->contains(u'"');
    const QChar quote = double_quoted ? u'"' : u'\'';
    QString out;
    out.reserve(s->size() + 2);
    out.append(quote);
    for (qsizetype i = 0; i < s->size(); ++i) {
        const QChar u = s->at(i);
        const bool pair = u.isHighSurrogate() && i + 1 < s->size() && s->at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(u, s->at(i + 1)) : char32_t(u.unicode());
        if (c == U'\\')
            out.append(QStringLiteral("\\\\"));
        else if (c == U'\'' && !double_quoted)
            out.append(QStringLiteral("\\'"));
        else if (c == U'\t')
            out.append(QStringLiteral("\\t"));
        else if (c == U'\n')
            out.append(QStringLiteral("\\n"));
        else if (c == U'\r')
            out.append(QStringLiteral("\\r"));
        else if (!printable(c))
            out.append(c < 0x100 ? QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'))
                       : c < 0x10000 ? QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'))
                                     : QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0')));
        else if (pair)
            out.append(QStringView(*s).mid(i, 2));
        else
            out.append(u);
        if (pair)
            ++i;
    }
    out.append(quote);
    return out;
}

QString FormulaCalculator::_format_number(const formula::Value& x) {
    if (formula::is_integral(x))
        return formula::decimal_text(formula::integer_of(x));
    // Integral values have returned above; std::get throws if the value holds no double.
    const double v = std::get<double>(x);
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Room for the longest whole double in fixed form: 309 digits and a sign.
    char buf[400];
    if (v == std::trunc(v)) {
        // Negative zero compares equal to 0 and is swapped for 0.0, so "-0" is not printed.
        const auto r = std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0 : v, std::chars_format::fixed, 0);
        return QString::fromLatin1(buf, r.ptr - buf);
    }
    // Twelve significant digits, rounded once on the exact value; the exponent of the rounded
    // value picks the layout.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 11);
    const std::string sci(buf, r.ptr);
    // The exponent is read after rounding: 999999999999.9 rounds to 1.00000000000e+12, so it is
    // laid out as "1e+12" and not as thirteen plain digits.
    const std::size_t e = sci.find('e');
    const int exp10 = std::stoi(sci.substr(e + 1));
    // 0.0001 stays in plain form, while 0.00001 becomes "1e-05"; the exponent has at least two
    // digits.
    if (exp10 < -4 || exp10 >= 12) {
        QString mantissa = strip_fraction_zeros(sci.substr(0, e));
        return mantissa + QStringLiteral("e%1%2").arg(QChar(exp10 < 0 ? u'-' : u'+')).arg(std::abs(exp10), 2, 10, QLatin1Char('0'));
    }
    // The decimals make up twelve significant digits: 123.45 has exponent 2, so nine decimals give
    // 123.450000000, stripped to 123.45. The count stays between 0 and 15 for the exponents left
    // here.
    const auto f = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 11 - exp10);
    return strip_fraction_zeros(std::string(buf, f.ptr));
}

// Drops the quotes of tokens bounded by whitespace or the ends of the text; max('a') keeps its
// own. The whitespace before a token is captured and put back, while the one after it is only
// looked at, so 'a' 'b' can share a single space and both are unquoted.
QString FormulaCalculator::_unquote_standalone_string_tokens(const QString& text) {
    static const QRegularExpression single(QStringLiteral(R"re((^|\s)'([^']*)'(?=\s|$))re"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression twice(QStringLiteral(R"re((^|\s)"([^"]*)"(?=\s|$))re"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    // Repeated because removing one pair can expose another: "'a'" loses its double quotes in the
    // first round and its single quotes in the second. At most three rounds are made.
    for (int round = 0; round < 3; ++round) {
        QString next = out;
        next.replace(single, QStringLiteral("\\1\\2"));
        next.replace(twice, QStringLiteral("\\1\\2"));
        if (next == out)
            break;
        out = std::move(next);
    }
    return out;
}

} // namespace kolmo
