#include "dialogs/decimal_spin_box.h"

#include "dialogs/number_text.h"

#include <QKeyEvent>

namespace kolmo {

QValidator::State DecimalSpinBox::validate(QString& input, int& pos) const {
    // A box's text is never a stored value: blanks, typed or pasted, go at once.
    input = pasted_decimal(input, pos);
    const TypedNumber typed = typed_decimal(input);
    if (typed == TypedNumber::Invalid)
        return QValidator::Invalid;
    // Qt's own box judges the range and the decimals of what the text has come to.
    QString judged = plain(input);
    int judged_pos = int(judged.size());
    const QValidator::State state = QDoubleSpinBox::validate(judged, judged_pos);
    if (state == QValidator::Invalid)
        return state;
    return typed == TypedNumber::Whole ? state : QValidator::Intermediate;
}

double DecimalSpinBox::valueFromText(const QString& text) const { return QDoubleSpinBox::valueFromText(plain(text)); }

void DecimalSpinBox::fixup(QString&) const {}

void DecimalSpinBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !hasAcceptableInput()) {
        event->accept();
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}

QString DecimalSpinBox::plain(const QString& text) const {
    int pos = 0;
    const QString mark = locale().decimalPoint();
    return ungrouped_decimal(pasted_decimal(text, pos), mark.size() == 1 ? mark.front() : QLatin1Char('.'));
}

} // namespace kolmo
