#pragma once
#include <QString>

#include <array>

namespace kolmo::three_ds {

// Fixed-point with the given number of decimals, correctly rounded (ties to even on exact halves),
// and "nan", "inf", "-inf" whatever the sign bit of a NaN.
QString fixed_decimals(double v, int decimals);

// "[x y z]" with each component as the editor prints reals.
QString bracketed_point(const std::array<double, 3>& p);

} // namespace kolmo::three_ds
