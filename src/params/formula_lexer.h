#pragma once
#include "params/formula_tree.h"

#include <QString>
#include <QStringView>

#include <vector>

// Tokens of one formula expression. Line breaks inside brackets and after a backslash vanish;
// outside brackets they end the logical line.
namespace kolmo::formula {

enum class TokenKind : std::uint8_t { Name, Keyword, Number, String, Op, Newline, End };

struct Token {
    TokenKind kind = TokenKind::End;
    qsizetype pos = 0;          // offset in the text, for messages
    QString text;               // Name (NFKC), Keyword, Op, String value, Int digits
    ConstKind literal = ConstKind::None;   // Number: Int, Real or Complex; String: Text or Bytes
    bool formatted = false;     // String with an f prefix
    int radix = 10;             // Int
    double real = 0;            // Real

    bool is_op(QStringView s) const { return kind == TokenKind::Op && text == s; }
    bool is_keyword(QStringView s) const { return kind == TokenKind::Keyword && text == s; }
};

// The tokens of `text` (line breaks already LF only), ending with one End token. Throws
// FormulaSyntaxError for a character or literal that no rule admits, an unexpected indent,
// unbalanced brackets or brackets nested deeper than the bound.
std::vector<Token> tokenize(QStringView text);

// " (строка L, позиция C)" for an offset of `text`.
QString where_in(QStringView text, qsizetype pos);

} // namespace kolmo::formula
