#pragma once
#include <QString>

class QWidget;

namespace kolmo::test {

// Focuses the field, selects its text with Ctrl+A and puts `text` over it, typed key by key or, when
// `pasted`, from the clipboard with Ctrl+V.
void enter_text(QWidget* field, const QString& text, bool pasted);

} // namespace kolmo::test
