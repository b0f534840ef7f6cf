#include "dialogs/value_kind_validator.h"

#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>

namespace kolmo {

void set_value_kind_validator(QLineEdit* edit, const QString& kind) {
    // Only validators this helper gave the edit are children of it; delete those.
    const QValidator* old = edit->validator();
    edit->setValidator(nullptr);
    if (old && old->parent() == edit)
        delete old;

    if (kind == QLatin1String("int")) {
        edit->setValidator(new QIntValidator(edit));
    } else if (kind == QLatin1String("float")) {
        auto* v = new QDoubleValidator(edit);
        v->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(v);
    }
}

} // namespace kolmo
