#include "dialogs/value_kind_validator.h"

#include "dialogs/number_text.h"

#include <QIntValidator>
#include <QLineEdit>

namespace kolmo {

QValidator::State DecimalValidator::validate(QString& input, int&) const {
    switch (typed_decimal(input)) {
    case TypedDecimal::Whole:
        return Acceptable;
    case TypedDecimal::Partial:
        return input.trimmed().isEmpty() ? Acceptable : Intermediate;
    case TypedDecimal::Invalid:
        break;
    }
    return Invalid;
}

void set_value_kind_validator(QLineEdit* edit, const QString& kind) {
    // Only validators this helper gave the edit are children of it; delete those.
    const QValidator* old = edit->validator();
    edit->setValidator(nullptr);
    if (old && old->parent() == edit)
        delete old;

    if (kind == QLatin1String("int"))
        edit->setValidator(new QIntValidator(edit));
    else if (kind == QLatin1String("float"))
        edit->setValidator(new DecimalValidator(edit));
}

QString value_edit_text(const QLineEdit& edit) {
    if (!edit.isModified() || !qobject_cast<const DecimalValidator*>(edit.validator()))
        return edit.text();
    return decimal_with_point(edit.text());
}

} // namespace kolmo
