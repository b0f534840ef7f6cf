#pragma once
#include "formula/formula_tree.h"

#include <QString>
#include <QStringView>

#include <array>
#include <string_view>
#include <vector>

// Tokens of one formula expression. Line breaks inside brackets and after a backslash vanish;
// outside brackets they end the logical line.
namespace kolmo::formula {

enum class TokenKind : std::uint8_t { Name, Keyword, Number, String, Op, Newline, End };

// Operators longest first, so that "**" wins over "*" and "..." over ".". Tokens carry the index
// of their spelling, so the parser compares numbers, not texts.
inline constexpr std::array<std::u16string_view, 47> OPERATOR_SPELLINGS = {
    u"**=", u"//=", u">>=", u"<<=", u"...", u"**", u"//", u"<<", u">>", u"<=", u">=", u"==", u"!=",
    u":=", u"->", u"+=", u"-=", u"*=", u"/=", u"%=", u"&=", u"|=", u"^=", u"@=", u"+", u"-", u"*",
    u"/", u"%", u"@", u"&", u"|", u"^", u"~", u"<", u">", u"(", u")", u"[", u"]", u"{", u"}",
    u",", u":", u".", u";", u"="};

inline constexpr std::array<std::u16string_view, 35> KEYWORD_SPELLINGS = {
    u"False", u"None", u"True", u"and", u"as", u"assert", u"async", u"await", u"break", u"class",
    u"continue", u"def", u"del", u"elif", u"else", u"except", u"finally", u"for", u"from", u"global",
    u"if", u"import", u"in", u"is", u"lambda", u"nonlocal", u"not", u"or", u"pass", u"raise",
    u"return", u"try", u"while", u"with", u"yield"};

template <std::size_t N>
consteval int spelling_code(const std::array<std::u16string_view, N>& table, std::u16string_view s) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == s)
            return int(i);
    return -1;
}
consteval int op_code(std::u16string_view s) { return spelling_code(OPERATOR_SPELLINGS, s); }
consteval int kw_code(std::u16string_view s) { return spelling_code(KEYWORD_SPELLINGS, s); }

struct Token {
    TokenKind kind = TokenKind::End;
    qsizetype pos = 0;          // offset in the text, for messages
    int code = -1;              // Op and Keyword: index of the spelling
    QString text;               // Name (NFKC), String value
    qsizetype digits_pos = 0;   // Int: its digits in the text, underscores included
    qsizetype digits_len = 0;
    ConstKind literal = ConstKind::None;   // Number: Int, Real or Complex; String: Text or Bytes
    bool formatted = false;     // String with an f prefix
    int radix = 10;             // Int
    double real = 0;            // Real

    bool is_op(int c) const { return kind == TokenKind::Op && code == c; }
    bool is_keyword(int c) const { return kind == TokenKind::Keyword && code == c; }
};

// The tokens of `text` (line breaks already LF only), ending with one End token. Throws
// FormulaSyntaxError for a character or literal that no rule admits, an unexpected indent,
// unbalanced brackets or brackets nested deeper than the bound.
std::vector<Token> tokenize(QStringView text);

// " (строка L, позиция C)" for an offset of `text`.
QString where_in(QStringView text, qsizetype pos);

} // namespace kolmo::formula
