#include "dialogs/decimal_spin_box.h"

namespace kolmo {

QString DecimalSpinBox::with_locale_mark(QString text) const {
    // Neither box takes a thousands group, so either mark is the decimal one.
    const QString mark = locale().decimalPoint();
    if (mark.size() != 1)
        return text;
    for (QChar& c : text) {
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            c = mark.front();
    }
    return text;
}

QValidator::State DecimalSpinBox::validate(QString& input, int& pos) const {
    input = with_locale_mark(std::move(input));
    return QDoubleSpinBox::validate(input, pos);
}

double DecimalSpinBox::valueFromText(const QString& text) const {
    return QDoubleSpinBox::valueFromText(with_locale_mark(text));
}

} // namespace kolmo
