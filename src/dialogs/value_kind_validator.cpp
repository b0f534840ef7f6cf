#include "dialogs/value_kind_validator.h"

#include "dialogs/number_text.h"

#include <QLineEdit>

namespace kolmo {

namespace {

QValidator::State typed_state(TypedNumber typed, const QString& input) {
    switch (typed) {
    case TypedNumber::Whole:
        return QValidator::Acceptable;
    case TypedNumber::Partial:
        return input.isEmpty() ? QValidator::Acceptable : QValidator::Intermediate;
    case TypedNumber::Invalid:
        break;
    }
    return QValidator::Invalid;
}

} // namespace

QValidator::State DecimalValidator::validate(QString& input, int&) const {
    return typed_state(typed_decimal(input), input);
}

QValidator::State WholeNumberValidator::validate(QString& input, int&) const {
    return typed_state(typed_whole_number(input), input);
}

void set_value_kind_validator(QLineEdit* edit, const QString& kind) {
    // Only validators this helper gave the edit are children of it; delete those.
    const QValidator* old = edit->validator();
    edit->setValidator(nullptr);
    if (old && old->parent() == edit)
        delete old;

    if (kind == QLatin1String("int"))
        edit->setValidator(new WholeNumberValidator(edit));
    else if (kind == QLatin1String("float"))
        edit->setValidator(new DecimalValidator(edit));
}

QString value_edit_text(const QLineEdit& edit) {
    if (!edit.isModified() || !qobject_cast<const DecimalValidator*>(edit.validator()))
        return edit.text();
    return decimal_with_point(edit.text());
}

} // namespace kolmo
