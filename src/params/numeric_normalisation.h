#pragma once
#include <QString>

#include <optional>

namespace kolmo {

// Text of a computed result as it is written into a library: a plain decimal number (an optional
// leading "-", digits, one ".", digits) gets a decimal comma; anything else, dates such as
// "01.02.2024" and versions such as "1.2.3" included, is returned unchanged. Nothing gives "".
QString _normalize_numeric_value(const std::optional<QString>& value);
// A number is first written as the editor prints reals (format_real).
QString _normalize_numeric_value(double value);

} // namespace kolmo
