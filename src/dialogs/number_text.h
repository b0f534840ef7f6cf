#pragma once
#include <QStringView>

namespace kolmo {

// Whether a current-value text may go into a tag of the numeric kind "int" or "float": an
// optional sign, ASCII digits, for "float" also a point followed by digits and an exponent.
// A decimal comma is read as a point. Words such as "inf" or "nan", digit-group underscores and
// non-ASCII digits are refused: the host would read them differently or not at all.
bool is_number_text(QStringView text, QStringView kind);

} // namespace kolmo
