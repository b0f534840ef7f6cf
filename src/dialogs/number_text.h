#pragma once
#include <QString>
#include <QStringView>

namespace kolmo {

// Whether a current-value text may go into a tag of the numeric kind "int" or "float": an
// optional sign, ASCII digits, for "float" also a point followed by digits and an exponent.
// A decimal comma is read as a point. Words such as "inf" or "nan", digit-group underscores and
// non-ASCII digits are refused: the host would read them differently or not at all.
bool is_number_text(QStringView text, QStringView kind);

// How far a text typed into a number field has come: Whole once it is a number, Partial on the way
// there ("", "-", ",", "1e"), Invalid for anything else, the keystroke that made it refused.
enum class TypedNumber { Whole, Partial, Invalid };

// A decimal as it is typed into a "float" field: an optional sign, ASCII digits with at most one
// separator, a point or a comma, and an optional exponent. Whole once it holds a digit (and its
// exponent one too). A blank is refused, so a thousands group typed with one drops out ("1 000" is
// typed as 1000) rather than ending the number at its first group.
TypedNumber typed_decimal(QStringView text);

// A whole number as it is typed into an "int" field, as the library writes one: an optional minus and
// ASCII digits, within the 32-bit range. A grouping mark (a blank, a point, a comma) and a plus are
// refused, so "1 000" or "1.000" typed key by key is stored as 1000.
TypedNumber typed_whole_number(QStringView text);

// A Whole typed decimal written as the library writes its numbers: trimmed, a point for the
// separator, a 0 before a bare fraction and no separator left dangling ("-,5" gives "-0.5", "2,"
// gives "2"). Any other text comes back trimmed.
QString decimal_with_point(QStringView text);

} // namespace kolmo
