/*
 * Classifies the prefix letters in front of a quoted literal and turns the text between its quotes
 * into the characters it stands for. The flags from string_prefix are what decode_string_body
 * takes: they decide whether backslashes are read and whether characters beyond ASCII are refused.
 * The decoder walks the body once with a single index, and the helpers answer a malformed escape
 * with an empty optional, which the decoder turns into a FormulaSyntaxError that quotes the
 * escape. Nothing is kept between calls.
 */
#include "formula/formula_string_literal.h"

#include "formula/formula_error.h"

#include <unicode/uchar.h>

namespace kolmo::formula {

namespace {

[[noreturn]] void bad_escape(QStringView escape) {
    throw FormulaSyntaxError(QStringLiteral("Синтаксическая ошибка в формуле: неправильная escape-последовательность «%1»")
                                 .arg(escape.toString()));
}

// Gives -1 for anything but an ASCII hexadecimal digit, so callers test the sign before using the
// value.
int hex_value(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool is_octal(QChar c) { return c.unicode() >= '0' && c.unicode() <= '7'; }

// A character by its Unicode name or name alias, compared without regard to letter case.
std::optional<char32_t> char_from_name(QStringView name) {
    // The upper bound keeps a very long run between braces from being converted and looked up at
    // all.
    if (name.isEmpty() || name.size() > 256)
        return std::nullopt;
    // toLatin1 may write '?' for a character outside Latin-1, and Unicode names contain no '?', so
    // such a name is refused before the lookup.
    const QByteArray latin = name.toString().toUpper().toLatin1();
    if (latin.contains('?'))
        return std::nullopt;
    for (UCharNameChoice choice : {U_UNICODE_CHAR_NAME, U_CHAR_NAME_ALIAS}) {
        // The status starts afresh for each table: ICU functions return at once when handed a
        // failed status, so a miss among the names would otherwise stop the alias lookup.
        UErrorCode status = U_ZERO_ERROR;
        const UChar32 c = u_charFromName(choice, latin.constData(), &status);
        if (U_SUCCESS(status) && c >= 0)
            return char32_t(c);
    }
    return std::nullopt;
}

void append_code_point(QString& out, char32_t c) {
    // Beyond the 16-bit range a character takes two UTF-16 units: U+1F600 is written as D83D DE00.
    if (c > 0xFFFF) {
        const char16_t pair[2] = {QChar::highSurrogate(c), QChar::lowSurrogate(c)};
        out.append(QStringView(pair, 2));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

// A fixed run of `count` hexadecimal digits after position `at`, or nothing.
std::optional<char32_t> fixed_hex(QStringView body, qsizetype at, int count) {
    if (at + count > body.size())
        return std::nullopt;
    // Eight digits fill the 32 bits exactly, so the counts used here (2, 4 and 8) cannot overflow.
    // Whether the value is a valid code point is left to the caller.
    char32_t v = 0;
    for (int i = 0; i < count; ++i) {
        const int d = hex_value(body[at + i]);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + char32_t(d);
    }
    return v;
}

} // namespace

// An empty optional means the letters form no known prefix, while "" and "u" give a prefix with no
// flags set. Combinations such as "ub" or "bf" are refused.
std::optional<StringPrefix> string_prefix(QStringView letters) {
    const QString p = letters.toString().toLower();
    if (p.isEmpty() || p == u"u")
        return StringPrefix{};
    if (p == u"r")
        return StringPrefix{.raw = true};
    if (p == u"b")
        return StringPrefix{.bytes = true};
    if (p == u"br" || p == u"rb")
        return StringPrefix{.raw = true, .bytes = true};
    if (p == u"f")
        return StringPrefix{.formatted = true};
    if (p == u"fr" || p == u"rf")
        return StringPrefix{.raw = true, .formatted = true};
    return std::nullopt;
}

QString decode_string_body(QStringView body, StringPrefix prefix) {
    // Checked before the early return below, so raw byte strings are held to ASCII too.
    if (prefix.bytes) {
        for (QChar c : body)
            if (c.unicode() > 0x7F)
                throw FormulaSyntaxError(
                    QStringLiteral("Синтаксическая ошибка в формуле: в байтовой строке допустимы только символы ASCII"));
    }
    if (prefix.raw || !body.contains(QLatin1Char('\\')))
        return body.toString();

    QString out;
    out.reserve(body.size());
    const qsizetype n = body.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = body[i];
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out.append(c);
            continue;
        }
        // From here i stands on the letter after the backslash, so i - 1 is the backslash and i +
        // 1 the first digit. A case that reads further must leave i on the last character it used,
        // because the loop steps past it.
        const QChar e = body[++i];
        switch (e.unicode()) {
        // A backslash before a line break joins the two lines: neither character is written.
        case '\n': break;
        case '\\': out.append(QLatin1Char('\\')); break;
        case '\'': out.append(QLatin1Char('\'')); break;
        case '"': out.append(QLatin1Char('"')); break;
        case 'a': out.append(QChar(0x07)); break;
        case 'b': out.append(QChar(0x08)); break;
        case 'f': out.append(QChar(0x0C)); break;
        case 'n': out.append(QChar(0x0A)); break;
        case 'r': out.append(QChar(0x0D)); break;
        case 't': out.append(QChar(0x09)); break;
        case 'v': out.append(QChar(0x0B)); break;
        case 'x': {
            const auto v = fixed_hex(body, i + 1, 2);
            if (!v)
                bad_escape(body.mid(i - 1, std::min<qsizetype>(4, n - i + 1)));
            out.append(QChar(char16_t(*v)));
            i += 2;
            break;
        }
        case 'u':
        case 'U': {
            if (prefix.bytes) {
                out.append(c).append(e);
                break;
            }
            const int count = e == QLatin1Char('u') ? 4 : 8;
            const auto v = fixed_hex(body, i + 1, count);
            // Eight digits can exceed the last code point, so \U00110000 is refused here although
            // its digits are well formed.
            if (!v || *v > 0x10FFFF)
                bad_escape(body.mid(i - 1, std::min<qsizetype>(count + 2, n - i + 1)));
            append_code_point(out, *v);
            i += count;
            break;
        }
        case 'N': {
            if (prefix.bytes) {
                out.append(c).append(e);
                break;
            }
            // -1 covers both a missing "{" right after N and a brace that is never closed.
            const qsizetype close = i + 1 < n && body[i + 1] == QLatin1Char('{') ? body.indexOf(QLatin1Char('}'), i + 2) : -1;
            const auto v = close < 0 ? std::nullopt : char_from_name(body.mid(i + 2, close - i - 2));
            // The message quotes just \N when the braces are missing or unclosed, otherwise the
            // escape through its "}", cut at 40 characters.
            if (!v)
                bad_escape(body.mid(i - 1, close < 0 ? 2 : std::min<qsizetype>(close - i + 2, 40)));
            append_code_point(out, *v);
            i = close;
            break;
        }
        default:
            if (is_octal(e)) {
                char32_t v = char32_t(e.unicode() - '0');
                // Takes at most two more digits: \101 gives 65, the letter A. The largest value,
                // \777, is 511 and still fits one UTF-16 unit.
                for (int k = 0; k < 2 && i + 1 < n && is_octal(body[i + 1]); ++k)
                    v = v * 8 + char32_t(body[++i].unicode() - '0');
                out.append(QChar(char16_t(v)));
            } else {
                out.append(c).append(e);    // an unknown escape keeps both characters
            }
        }
    }
    return out;
}

} // namespace kolmo::formula
