#pragma once
#include <QString>
#include <QStringView>

#include <optional>

// The string literals of the formula language: their prefixes and escapes. Expressions and text
// templates decode their literals with the same rules.
namespace kolmo::formula {

struct StringPrefix {
    bool raw = false;        // r: every backslash stays
    bool bytes = false;      // b: a byte string
    bool formatted = false;  // f: a formatted string
};

// The prefix letters before a quote, in either letter case: "", r, u, b, br, rb, f, fr, rf.
std::optional<StringPrefix> string_prefix(QStringView letters);

// The text between the quotes of one literal, its escapes resolved. A malformed \x, \u, \U or \N
// escape (or, in a byte string, a character beyond ASCII) throws FormulaSyntaxError.
QString decode_string_body(QStringView body, StringPrefix prefix);

} // namespace kolmo::formula
