#pragma once
#include <QDoubleSpinBox>

namespace kolmo {

// A number box that takes a point or a comma for its decimal mark under any locale, as the value
// fields do: Qt's own box takes the locale's mark alone and reads the other as grouping or drops it,
// so "12.5" typed under ru_RU turned a model by 125°. The box shows the locale's mark.
class DecimalSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString& input, int& pos) const override;
};

} // namespace kolmo
