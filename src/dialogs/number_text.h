#pragma once
#include <QString>
#include <QStringView>

namespace kolmo {

// Whether a current-value text may go into a tag of the numeric kind "int" or "float": an
// optional sign, ASCII digits, for "float" also a point followed by digits and an exponent.
// A decimal comma is read as a point. Words such as "inf" or "nan", digit-group underscores and
// non-ASCII digits are refused: the host would read them differently or not at all.
bool is_number_text(QStringView text, QStringView kind);

// A decimal as it is typed into a "float" field: blanks around, an optional sign, ASCII digits with
// at most one separator, a point or a comma, and an optional exponent. Whole once it holds a digit
// (and its exponent one too); Partial before that ("", "-", ",", "1e"); Invalid for anything else
// (a letter, a second separator).
enum class TypedDecimal { Whole, Partial, Invalid };
TypedDecimal typed_decimal(QStringView text);

// A Whole typed decimal written as the library writes its numbers: trimmed, a point for the
// separator, a 0 before a bare fraction and no separator left dangling ("-,5" gives "-0.5", "2,"
// gives "2"). Any other text comes back trimmed.
QString decimal_with_point(QStringView text);

} // namespace kolmo
