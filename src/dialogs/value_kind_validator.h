#pragma once
#include <QString>
#include <QValidator>

class QLineEdit;
class QWidget;

namespace kolmo {

// The validator of a "float" field: a decimal with a point or a comma for its decimal mark in any
// locale, thousands grouped by the other mark, and an exponent, as typed_decimal takes them: Qt's own
// decimal validator takes the locale's marks alone and drops the other keystroke, "2.5" giving 25
// under ru_RU. A paste goes in without its blanks. No range. Empty is acceptable: the value is cleared.
class DecimalValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The validator of an "int" field: a minus and digits, as the library writes its whole numbers
// (typed_whole_number). Not Qt's integer validator: it takes the locale's thousands grouping, and
// "1 000" or "1.000" would be stored as typed, no number the library reads. A paste goes in without
// its blanks and its thousands grouping ("1.000" as 1000). Empty is acceptable.
class WholeNumberValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Gives a value line edit the validator its value kind asks for: a WholeNumberValidator for "int", a
// DecimalValidator for "float", none for any other kind. The validator it had before is dropped, so
// repeated refreshes leave nothing behind.
void set_value_kind_validator(QLineEdit* edit, const QString& kind);

// The text of a value line edit as it is to be stored: a decimal the user typed into a "float"
// field comes with a point for its separator, as the library's numbers and the editor's conversion
// to a real have it (decimal_with_point); a text the program put there, or another field's, comes
// back as it is.
QString value_edit_text(const QLineEdit& edit);

// Refuses a value of an "int" or a "float" field that is no number of its kind, with the number
// fields' own box over parent: true when refused. An empty value is allowed; it clears the value.
bool refused_as_no_number(QWidget* parent, const QString& value, const QString& kind);

} // namespace kolmo
