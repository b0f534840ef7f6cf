#include "dialogs/value_kind_validator.h"

#include "dialogs/number_text.h"
#include "dialogs/plain_message_box.h"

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

// What the user puts into the field is read as its keys typed one by one would leave it (a paste
// without its blanks, say); a text the program put there, a stored value, is judged as it stands.
QValidator::State judged(const QValidator& validator, QString& input, int& pos, TypedNumber (*judge)(QStringView),
                         QString (*as_typed)(QStringView, int&)) {
    const TypedNumber typed = judge(input);
    const auto* edit = qobject_cast<const QLineEdit*>(validator.parent());
    if (typed != TypedNumber::Invalid || !edit || !edit->isModified())
        return typed_state(typed, input);
    int keys_pos = pos;
    const QString keys = as_typed(input, keys_pos);
    const TypedNumber as_keys = judge(keys);
    if (as_keys == TypedNumber::Invalid)
        return QValidator::Invalid;
    input = keys;
    pos = keys_pos;
    return typed_state(as_keys, input);
}

} // namespace

QValidator::State DecimalValidator::validate(QString& input, int& pos) const {
    return judged(*this, input, pos, typed_decimal, pasted_decimal);
}

QValidator::State WholeNumberValidator::validate(QString& input, int& pos) const {
    return judged(*this, input, pos, typed_whole_number, pasted_whole_number);
}

void set_value_kind_validator(QLineEdit* edit, const QString& kind) {
    // Only validators this helper gave the edit are children of it; delete those.
    const QValidator* old = edit->validator();
    edit->setValidator(nullptr);
    if (old && old->parent() == edit)
        delete old;

    QValidator* validator = nullptr;
    if (kind == QLatin1String("int"))
        validator = new WholeNumberValidator(edit);
    else if (kind == QLatin1String("float"))
        validator = new DecimalValidator(edit);
    if (!validator)
        return;
    edit->setValidator(validator);
    // Qt counts a text its validator rewrote as no edit of the user's; it is one all the same.
    QObject::connect(edit, &QLineEdit::textEdited, validator, [edit] { edit->setModified(true); });
}

QString value_edit_text(const QLineEdit& edit) {
    if (!edit.isModified() || !qobject_cast<const DecimalValidator*>(edit.validator()))
        return edit.text();
    return decimal_with_point(edit.text());
}

bool refused_as_no_number(QWidget* parent, const QString& value, const QString& kind) {
    if (kind != QLatin1String("int") && kind != QLatin1String("float"))
        return false;
    if (value.isEmpty() || is_number_text(value, kind))
        return false;
    plain_box::warning(parent, QStringLiteral("Некорректное значение"),
                       QStringLiteral("Для числового типа введите число либо оставьте значение пустым."));
    return true;
}

} // namespace kolmo
