#pragma once
#include <QByteArrayView>
#include <QtGlobal>

namespace kolmo::tables {

// The significant digits of a number as its cell stores them: the value is digits × 10^exponent,
// its sign left out, trailing zeros dropped, kept to seventeen digits. Count 0: not known.
struct StoredDigits {
    qint64 digits = 0;
    int exponent = 0;
    int count = 0;
};

// The digits of a number text such as "45352.02430555555" or "-1.5E-05"; count 0 for zero and for
// anything that is no such text.
StoredDigits stored_digits(QByteArrayView text);

} // namespace kolmo::tables
