#pragma once
#include <QString>

class QLineEdit;

namespace kolmo {

// Gives a value line edit the validator its value kind asks for: whole numbers for "int",
// decimals in standard notation for "float" (no range, Qt's defaults), none for any other kind.
// The validator it had before is dropped, so repeated refreshes leave nothing behind.
void set_value_kind_validator(QLineEdit* edit, const QString& kind);

} // namespace kolmo
