#pragma once
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace kolmo::tables {

// The significant digits of a number as its cell stores them: the value is digits × 10^exponent,
// its sign left out, trailing zeros dropped, kept to 34 digits (a writer of long doubles stores 21).
// Count 0: not known.
struct StoredDigits {
    unsigned __int128 digits = 0;
    int exponent = 0;
    int count = 0;
};

// The digits of a number text such as "45352.02430555555" or "-1.5E-05"; count 0 for zero and for
// anything that is no such text.
StoredDigits stored_digits(QByteArrayView text);

// A number of days in units of 10^unit_exponent microseconds, rounded to the nearest from the
// stored digits exactly: `units` the nearest, half up, `tie` when the value lies exactly halfway.
// Nothing beyond 9 × 10^18 units.
struct DayUnits {
    qint64 units = 0;
    bool tie = false;
};
std::optional<DayUnits> day_units(const StoredDigits& d, int unit_exponent);

} // namespace kolmo::tables
