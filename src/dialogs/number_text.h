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
// there ("", "-", ",", "1e", "1.000."), Invalid for anything else, the keystroke that made it refused.
enum class TypedNumber { Whole, Partial, Invalid };

// A decimal as it is typed into a "float" field: an optional sign, ASCII digits with a point or a
// comma, and an optional exponent after a digit. One mark is the decimal mark ("12.345" is 12.345).
// Of several, each but the last groups thousands, and the last one too when it is the same mark, else
// it is the decimal mark: "1.000,5" and "1,000.5" are 1000.5, "1.000.000" is 1000000. A group is
// three digits and the first one to three; a last group still short is Partial. A blank is refused,
// so a thousands group typed with one drops out ("1 000" is typed as 1000).
TypedNumber typed_decimal(QStringView text);

// A whole number as it is typed into an "int" field, as the library writes one: an optional minus and
// ASCII digits, within the 32-bit range. A grouping mark (a blank, a point, a comma) and a plus are
// refused, so "1 000" or "1.000" typed key by key is stored as 1000.
TypedNumber typed_whole_number(QStringView text);

// A Whole typed decimal written as the library writes its numbers: trimmed, no grouping, a point for
// the decimal mark, a 0 before a bare fraction and no mark left dangling ("-,5" gives "-0.5", "2,"
// gives "2", "1.000,5" gives "1000.5"). Any other text comes back trimmed.
QString decimal_with_point(QStringView text);

// A typed decimal, Whole or Partial, with its grouping left out and `mark` for its decimal mark, as
// far as it has come ("1.000,5" gives "1000" mark "5", "1.000." gives "1000"). Any other text comes
// back as it is.
QString ungrouped_decimal(QStringView text, QChar mark);

// A text pasted into a number field as typing its keys one by one leaves it: without its blanks, and
// for a whole number also without the marks that group its thousands ("1.000.000", "1,000"). `pos`,
// a place in the text, moves back by what is left out before it.
QString pasted_decimal(QStringView text, int& pos);
QString pasted_whole_number(QStringView text, int& pos);

} // namespace kolmo
