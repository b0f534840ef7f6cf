/*
 * Formats reals for the 3DS log lines, handling NaN and infinities before any digits are produced.
 */
#include "models3d/three_ds_numbers.h"

#include "app/text.h"

#include <charconv>
#include <cmath>

namespace kolmo::three_ds {

QString fixed_decimals(double v, int decimals) {
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // The largest double has 309 integral digits.
    char buf[400];
    // Sign, 309 digits and point leave 89 characters, so decimals must stay within that for every
    // value to fit.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString bracketed_point(const std::array<double, 3>& p) {
    return QStringLiteral("[%1 %2 %3]").arg(format_real(p[0]), format_real(p[1]), format_real(p[2]));
}

} // namespace kolmo::three_ds
