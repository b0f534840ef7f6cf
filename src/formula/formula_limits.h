#pragma once
#include <QString>
#include <QStringView>

// Bounds that keep any formula from exhausting memory or running away.
namespace kolmo::formula {

inline constexpr qsizetype MAX_FORMULA_LENGTH = 100'000;   // characters of an expression text
inline constexpr int MAX_NESTING = 100;                    // brackets, calls, unary signs, powers
inline constexpr int MAX_INTEGER_DIGITS = 10'000;          // decimal digits of an integer value
inline constexpr qsizetype MAX_TEXT_LENGTH = 1'000'000;    // characters of a text the evaluator builds

// Length of a text in Unicode code points, the measure of the bounds above.
inline qsizetype code_points(QStringView s) {
    qsizetype n = s.size();
    for (qsizetype i = 1; i < s.size(); ++i)
        if (s[i].isLowSurrogate() && s[i - 1].isHighSurrogate())
            --n;
    return n;
}

// Whether a formula text passes the length bound; the quick count first, so a giant paste is
// refused before anything else reads it.
inline bool formula_too_long(QStringView s) {
    return s.size() > MAX_FORMULA_LENGTH && code_points(s) > MAX_FORMULA_LENGTH;
}

inline QString too_long_formula_message() { return QStringLiteral("Формула слишком длинная"); }
inline QString too_deep_message() { return QStringLiteral("Слишком глубокая вложенность в формуле"); }
inline QString too_big_number_message() { return QStringLiteral("Слишком большое число в формуле"); }
inline QString too_long_text_message() { return QStringLiteral("Слишком длинный текст в формуле"); }
inline QString too_much_work_message() { return QStringLiteral("Формула требует слишком много вычислений"); }

} // namespace kolmo::formula
