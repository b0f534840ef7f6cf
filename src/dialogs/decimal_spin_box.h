#pragma once
#include <QDoubleSpinBox>

namespace kolmo {

// A number box that reads a typed decimal as the value fields do (typed_decimal): a point or a comma
// for its decimal mark under any locale, thousands grouped by the other mark, no blanks. Qt's own box
// takes the locale's marks alone and reads the other as grouping or drops it, so "12.5" typed under
// ru_RU turned a model by 125°, and "1.000,5" shifted it by 1.0005. The box shows the locale's mark.
class DecimalSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString& input, int& pos) const override;
    double valueFromText(const QString& text) const override;
    // Leaves a text that is no number yet as it is, so the box goes back to its value: Qt's own
    // would drop the locale's group mark and turn "1.000.0" into 10000.
    void fixup(QString& input) const override;

protected:
    // Enter on a number not finished yet ("1.000.0", "-") keeps it for more keys, as the value fields
    // do, rather than saving what the box held before it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The text as Qt's own box reads it: no blanks, no grouping, the locale's decimal mark.
    QString plain(const QString& text) const;
};

} // namespace kolmo
