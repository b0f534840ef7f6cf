/*
 * Cuts formula text into tokens in one forward pass. tokenize() builds a Lexer and calls run(),
 * which looks at the character at pos_ and hands over to the routine for that kind of lexeme; the
 * routine moves pos_ past it and appends the token. The stack brackets_ links the main loop with
 * track_bracket(): while it is non-empty, line breaks give no token and indentation is not
 * checked. Integer literals are not converted here, their token just records where the digits lie
 * in the text.
 */
#include "formula/formula_lexer.h"

#include "formula/formula_error.h"
#include "formula/formula_limits.h"
#include "formula/formula_numbers.h"
#include "formula/formula_string_literal.h"

#include <QList>

#include <unicode/uchar.h>

#include <array>

namespace kolmo::formula {

namespace {

bool is_ascii_digit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool is_ascii_alpha(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}
// Anything beyond ASCII may belong to an identifier; the identifier check decides afterwards.
bool is_name_char(QChar c) { return is_ascii_alpha(c) || is_ascii_digit(c) || c == u'_' || c.unicode() >= 0x80; }
bool is_blank(QChar c) { return c == u' ' || c == u'\t' || c == u'\f'; }

// The last test rejects what the radix lacks: 'a' gives 10 in radix 16 but -1 in radix 10.
int digit_in_radix(QChar c, int radix) {
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= '0' && u <= '9')
        d = u - '0';
    else if (u >= 'a' && u <= 'f')
        d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        d = u - 'A' + 10;
    return d >= 0 && d < radix ? d : -1;
}

// Good for one run(), which moves tokens_ out. s_ is a view, so the text must stay alive
// meanwhile. pos_ never moves back.
class Lexer {
public:
    // A token other than End takes at least one character, so n_ + 1 slots are enough and tokens_
    // does not reallocate.
    explicit Lexer(QStringView text) : s_(text), n_(text.size()) { tokens_.reserve(std::size_t(n_) + 1); }

    std::vector<Token> run() {
        bool line_start = true;
        while (true) {
            // After a line break inside brackets or after a continuation line_start is false, so
            // such lines may be indented freely.
            if (line_start && brackets_.empty()) {
                if (!begin_line())
                    break;
                line_start = false;
            }
            if (pos_ >= n_)
                break;
            const QChar c = s_[pos_];
            if (is_blank(c)) {
                ++pos_;
            } else if (c == u'#') {
                skip_comment();
            } else if (c == u'\n') {
                ++pos_;
                // Blank and comment lines add no Newline, since begin_line() swallows them. A last
                // line without a break is followed directly by End.
                if (brackets_.empty()) {
                    push(TokenKind::Newline, pos_ - 1, QString());
                    line_start = true;
                }
            } else if (c == u'\\') {
                // This branch sees backslashes outside strings; string() handles its own.
                continuation();
            } else if (is_ascii_digit(c) || (c == u'.' && pos_ + 1 < n_ && is_ascii_digit(s_[pos_ + 1]))) {
                // A dot starts a number when a digit follows, as in ".5"; otherwise op() reads "."
                // or "...". This test must precede is_name_char(), which accepts digits too.
                number();
            } else if (c == u'\'' || c == u'"') {
                string(pos_, StringPrefix{});
            } else if (is_name_char(c)) {
                name_or_prefixed_string();
            } else {
                op();
            }
        }
        // Names the innermost open bracket: for "(a[1" that is "[" at offset 2.
        if (!brackets_.empty())
            fail(QStringLiteral("незакрытая скобка «%1»").arg(s_[brackets_.back()]), brackets_.back());
        push(TokenKind::End, n_, QString());
        return std::move(tokens_);
    }

private:
    [[noreturn]] void fail(const QString& what, qsizetype at) const {
        throw FormulaSyntaxError(QStringLiteral("Синтаксическая ошибка в формуле: %1%2").arg(what, where_in(s_, at)));
    }

    // The returned reference holds until the next push, so callers fill in the remaining fields at
    // once.
    Token& push(TokenKind kind, qsizetype at, QString text) {
        Token& t = tokens_.emplace_back();
        t.kind = kind;
        t.pos = at;
        t.text = std::move(text);
        return t;
    }

    // At the start of a line outside brackets: skip blank and comment lines; a line whose first
    // token is indented is refused. False at the end of the text.
    bool begin_line() {
        while (true) {
            bool indented = false;
            while (pos_ < n_ && is_blank(s_[pos_])) {
                // A form feed cancels the indent before it: blanks followed by a form feed pass, a
                // form feed followed by a blank counts as indented.
                indented = s_[pos_] != u'\f';
                ++pos_;
            }
            if (pos_ >= n_)
                return false;
            // The indent is judged after this, so an indented comment line is accepted.
            if (s_[pos_] == u'#')
                skip_comment();
            if (pos_ < n_ && s_[pos_] == u'\n') {
                ++pos_;
                continue;
            }
            if (pos_ >= n_)
                return false;
            if (indented)
                fail(QStringLiteral("неожиданный отступ"), pos_);
            return true;
        }
    }

    void skip_comment() {
        while (pos_ < n_ && s_[pos_] != u'\n')
            ++pos_;
    }

    // Joins the next line to this one without a Newline token. The break must follow the backslash
    // at once, and the text must not end right after it.
    void continuation() {
        if (pos_ + 1 >= n_ || s_[pos_ + 1] != u'\n')
            fail(QStringLiteral("после обратной косой черты продолжения строки ожидается перевод строки"), pos_);
        pos_ += 2;
        if (pos_ >= n_)
            fail(QStringLiteral("неожиданный конец формулы"), pos_);
    }

    // Digits of one radix with single underscores between them; at least one digit. Returns
    // where the run starts (after a leading underscore that `underscore_first` allows).
    qsizetype digit_run(int radix, bool underscore_first) {
        // Set at the start and after an underscore, so an empty run, "1_" and "1__0" all end with
        // it set and are refused. A character outside the radix just ends the run; the caller
        // judges it.
        bool need_digit = true;
        if (underscore_first && pos_ < n_ && s_[pos_] == u'_')
            ++pos_;
        const qsizetype start = pos_;
        while (pos_ < n_) {
            const QChar c = s_[pos_];
            if (digit_in_radix(c, radix) >= 0)
                need_digit = false;
            else if (c == u'_' && !need_digit)
                need_digit = true;
            else
                break;
            ++pos_;
        }
        if (need_digit)
            fail(QStringLiteral("неправильное число"), pos_);
        return start;
    }

    // Tries a radix prefix first, then reads integer part, fraction, exponent and imaginary suffix
    // in that order. A Real is converted at once, an Int keeps the offsets of its digits, and a
    // Complex token carries its kind but no value.
    void number() {
        const qsizetype start = pos_;
        if (s_[pos_] == u'0' && pos_ + 1 < n_) {
            const char16_t p = s_[pos_ + 1].toLower().unicode();
            const int radix = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 0;
            if (radix) {
                pos_ += 2;
                // The recorded digits leave out the prefix and an underscore right after it: for
                // "0x_ff" at offset 0, digits_pos is 3 and digits_len is 2.
                const qsizetype digits = digit_run(radix, true);
                // digit_run() stops at a digit the radix lacks, such as the 8 in "0o18"; testing
                // here gives a more exact message than end_of_number() would.
                if (pos_ < n_ && is_ascii_digit(s_[pos_]))
                    fail(QStringLiteral("недопустимая цифра «%1» в числе").arg(s_[pos_]), pos_);
                end_of_number(start);
                Token& t = push(TokenKind::Number, start, QString());
                t.literal = ConstKind::Int;
                t.radix = radix;
                t.digits_pos = digits;
                t.digits_len = pos_ - digits;
                return;
            }
        }
        if (is_ascii_digit(s_[pos_]))
            digit_run(10, false);
        const qsizetype int_end = pos_;
        bool real = false;
        if (pos_ < n_ && s_[pos_] == u'.') {
            ++pos_;
            real = true;
            // Digits after the point are optional, so "1." is real. In "1._5" the run is skipped
            // and end_of_number() refuses the underscore.
            if (pos_ < n_ && is_ascii_digit(s_[pos_]))
                digit_run(10, false);
        }
        if (pos_ < n_ && (s_[pos_] == u'e' || s_[pos_] == u'E')) {
            // Keeps the offset of the "e", where an exponent without digits, as in "1e+", is
            // reported.
            const qsizetype at = pos_++;
            if (pos_ < n_ && (s_[pos_] == u'+' || s_[pos_] == u'-'))
                ++pos_;
            if (pos_ >= n_ || !is_ascii_digit(s_[pos_]))
                fail(QStringLiteral("неправильное число"), at);
            digit_run(10, false);
            real = true;
        }
        const qsizetype end = pos_;
        bool imaginary = false;
        if (pos_ < n_ && (s_[pos_] == u'j' || s_[pos_] == u'J')) {
            ++pos_;
            imaginary = true;
        }
        // Leading zeros are refused in plain integers alone: "007" fails, "00" and "0_0" pass as
        // zero, and "007.5" passes as a real.
        const QStringView int_part = s_.mid(start, int_end - start);
        if (!real && !imaginary && int_part.size() > 1 && int_part.front() == u'0'
            && std::any_of(int_part.begin(), int_part.end(), [](QChar c) { return c != u'0' && c != u'_'; }))
            fail(QStringLiteral("целое число не может начинаться с нуля"), start);
        end_of_number(start);
        Token& t = push(TokenKind::Number, start, QString());
        if (imaginary) {
            t.literal = ConstKind::Complex;
        } else if (real) {
            t.literal = ConstKind::Real;
            std::string chars;
            chars.reserve(std::size_t(end - start));
            // decimal_text_to_real() takes no underscores. Narrowing to char loses nothing, as the
            // slice holds ASCII characters only.
            for (QChar c : s_.mid(start, end - start))
                if (c != u'_')
                    chars.push_back(char(c.unicode()));
            t.real = decimal_text_to_real(chars);
        } else {
            t.literal = ConstKind::Int;
            t.digits_pos = start;
            t.digits_len = int_end - start;
        }
    }

    // Call with pos_ past the whole literal. A number may not run into a name: "12ab" is refused,
    // quoting "12a".
    void end_of_number(qsizetype start) {
        if (pos_ < n_ && is_name_char(s_[pos_]))
            fail(QStringLiteral("число слитно с буквами «%1»").arg(s_.mid(start, std::min<qsizetype>(pos_ - start + 1, 40))), start);
    }

    void name_or_prefixed_string() {
        const qsizetype start = pos_;
        while (pos_ < n_ && is_name_char(s_[pos_]))
            ++pos_;
        const QStringView raw = s_.mid(start, pos_ - start);
        // A prefix must touch its quote. Passing start makes the token and its errors point at the
        // prefix. If string_prefix() does not accept the letters, they are read as a keyword or
        // name and the quote then opens a string of its own.
        if (raw.size() <= 2 && pos_ < n_ && (s_[pos_] == u'\'' || s_[pos_] == u'"')) {
            if (const auto prefix = string_prefix(raw)) {
                string(start, *prefix);
                return;
            }
        }
        // Keywords run from 2 letters ("as") to 8 ("continue"), so other lengths skip the table;
        // the first-letter test avoids needless full comparisons.
        if (raw.size() >= 2 && raw.size() <= 8 && is_ascii_alpha(raw[0])) {
            for (std::size_t k = 0; k < KEYWORD_SPELLINGS.size(); ++k)
                if (KEYWORD_SPELLINGS[k][0] == raw[0].unicode() && raw == QStringView(KEYWORD_SPELLINGS[k])) {
                    push(TokenKind::Keyword, start, QString()).code = int(k);
                    return;
                }
        }
        push(TokenKind::Name, start, identifier(raw, start));
    }

    // The identifier after NFKC. As written it must be a letter or underscore followed by letters,
    // digits and underscores; a sign such as "№" is refused even though NFKC would make it "No".
    QString identifier(QStringView raw, qsizetype start) const {
        // ASCII text needs no further check: is_name_char() admits just letters, digits and
        // underscore there, and run() has already sent a leading digit to number().
        bool ascii = true;
        for (QChar c : raw)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            return raw.toString();
        bool first = true;
        for (qsizetype i = 0; i < raw.size();) {
            // Properties belong to code points, so a surrogate pair is joined first and i moves by
            // two.
            const bool pair = raw[i].isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate();
            const char32_t cp = pair ? QChar::surrogateToUcs4(raw[i], raw[i + 1]) : char32_t(raw[i].unicode());
            if (cp != U'_' && !u_hasBinaryProperty(UChar32(cp), first ? UCHAR_XID_START : UCHAR_XID_CONTINUE))
                fail(QStringLiteral("недопустимый символ «%1»").arg(raw.mid(i, pair ? 2 : 1)), start + i);
            first = false;
            i += pair ? 2 : 1;
        }
        return raw.toString().normalized(QString::NormalizationForm_KC);
    }

    // Finds the closing quote and leaves the escapes to decode_string_body(). pos_ must stand on
    // the opening quote, while start may lie before it, at the prefix.
    void string(qsizetype start, StringPrefix prefix) {
        const QChar q = s_[pos_];
        // Two quotes followed by something else are an empty string; a third equal quote opens a
        // triple-quoted one.
        const bool triple = pos_ + 2 < n_ && s_[pos_ + 1] == q && s_[pos_ + 2] == q;
        pos_ += triple ? 3 : 1;
        const qsizetype body = pos_;
        while (true) {
            if (pos_ >= n_)
                fail(QStringLiteral("незакрытая строка"), start);
            const QChar c = s_[pos_];
            // The character after a backslash is skipped unread, so an escaped quote does not
            // close the string and an escaped line break may stand in a single-quoted one. If the
            // backslash is last, pos_ passes n_ and the next turn reports an unclosed string.
            if (c == u'\\') {
                pos_ += 2;
                continue;
            }
            if (c == u'\n' && !triple)
                fail(QStringLiteral("незакрытая строка"), start);
            if (c == q && (!triple || (pos_ + 2 < n_ && s_[pos_ + 1] == q && s_[pos_ + 2] == q)))
                break;
            ++pos_;
        }
        const QStringView inner = s_.mid(body, pos_ - body);
        pos_ += triple ? 3 : 1;
        QString value;
        try {
            value = decode_string_body(inner, prefix);
        } catch (const FormulaSyntaxError& e) {
            // decode_string_body() gets the inner text without its position, so the place of the
            // literal's start is added here.
            throw FormulaSyntaxError(e.message() + where_in(s_, start));
        }
        Token& t = push(TokenKind::String, start, std::move(value));
        t.literal = prefix.bytes ? ConstKind::Bytes : ConstKind::Text;
        t.formatted = prefix.formatted;
    }

    void op() {
        // The spellings that start with each ASCII character, longest first.
        static const auto by_first = [] {
            // No character starts more than four spellings, so a row of five always ends in -1.
            // Filling in table order keeps the longest first: ">>=" is tried before ">>", ">=" and
            // ">".
            std::array<std::array<std::int8_t, 5>, 128> table;
            for (auto& row : table)
                row.fill(-1);
            for (std::size_t k = 0; k < OPERATOR_SPELLINGS.size(); ++k) {
                auto& row = table[OPERATOR_SPELLINGS[k][0]];
                *std::find(row.begin(), row.end(), -1) = std::int8_t(k);
            }
            return table;
        }();
        // No spelling exceeds three characters; near the end of the text the view is shorter and
        // longer spellings simply do not match.
        const QStringView rest = s_.mid(pos_, 3);
        const char16_t first = rest.front().unicode();
        for (std::int8_t k : first < 128 ? by_first[first] : std::array<std::int8_t, 5>{-1, -1, -1, -1, -1}) {
            if (k < 0)
                break;
            const QStringView o(OPERATOR_SPELLINGS[std::size_t(k)]);
            if (!rest.startsWith(o))
                continue;
            const qsizetype at = pos_;
            pos_ += o.size();
            track_bracket(o.front(), at);
            push(TokenKind::Op, at, QString()).code = int(k);
            return;
        }
        const QChar c = s_[pos_];
        const bool pair = c.isHighSurrogate() && pos_ + 1 < n_;
        fail(QStringLiteral("недопустимый символ «%1»").arg(s_.mid(pos_, pair ? 2 : 1)), pos_);
    }

    // Stores offsets rather than characters, since s_ yields the bracket and the offset serves the
    // message. The bound is tested before the push, so 100 open brackets are allowed and the next
    // is refused. Other operators pass through without effect.
    void track_bracket(QChar c, qsizetype at) {
        if (c == u'(' || c == u'[' || c == u'{') {
            if (int(brackets_.size()) >= MAX_NESTING)
                throw FormulaSyntaxError(too_deep_message());
            brackets_.push_back(at);
            return;
        }
        if (c != u')' && c != u']' && c != u'}')
            return;
        if (brackets_.empty())
            fail(QStringLiteral("лишняя закрывающая скобка «%1»").arg(c), at);
        const QChar open = s_[brackets_.back()];
        const QChar match = open == u'(' ? u')' : open == u'[' ? u']' : u'}';
        if (c != match)
            fail(QStringLiteral("скобка «%1» не соответствует «%2»").arg(c).arg(open), at);
        brackets_.pop_back();
    }

    QStringView s_;
    qsizetype n_;
    qsizetype pos_ = 0;
    std::vector<qsizetype> brackets_;
    std::vector<Token> tokens_;
};

} // namespace

QString where_in(QStringView text, qsizetype pos) {
    pos = std::clamp<qsizetype>(pos, 0, text.size());
    const QStringView before = text.left(pos);
    const qsizetype line_start = before.lastIndexOf(u'\n') + 1;
    return QStringLiteral(" (строка %1, позиция %2)").arg(before.count(u'\n') + 1).arg(pos - line_start + 1);
}

std::vector<Token> tokenize(QStringView text) { return Lexer(text).run(); }

} // namespace kolmo::formula
