#pragma once
#include <QString>

#include <optional>

namespace kolmo {

// A text as a spreadsheet cell must receive it so that it is not read back as a date, a time, a
// fraction, a number (leading zeros, long digit runs, exponents) or a formula: such a text comes
// back as the formula ="…" whose value is the text itself; every other text comes back unchanged.
QString _excel_protect(const std::optional<QString>& s);

} // namespace kolmo
