#include "dialogs/decimal_spin_box.h"

namespace kolmo {

QValidator::State DecimalSpinBox::validate(QString& input, int& pos) const {
    // Neither box takes a thousands group, so either mark is the decimal one. Every text the box reads
    // passed through here: the value is read from what this gave back.
    const QString mark = locale().decimalPoint();
    if (mark.size() == 1) {
        for (QChar& c : input) {
            if (c == QLatin1Char('.') || c == QLatin1Char(','))
                c = mark.front();
        }
    }
    return QDoubleSpinBox::validate(input, pos);
}

} // namespace kolmo
