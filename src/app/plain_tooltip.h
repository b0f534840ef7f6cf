#pragma once
#include <QString>

namespace kolmo {

// A tooltip that shows text from a library or the user as typed: Qt takes a tooltip that looks
// like markup for rich text, so such a text is escaped first. Other texts are kept as they are.
QString plain_tooltip(const QString& text);

} // namespace kolmo
