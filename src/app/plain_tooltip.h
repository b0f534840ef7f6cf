#pragma once
#include <QString>

namespace kolmo {

// A tooltip that shows outside text (a file path, a caption) exactly as written: Qt renders a
// tooltip as rich text when it looks like HTML, so the text goes in escaped inside a rich span.
inline QString plain_tooltip(const QString& text) {
    if (text.isEmpty())
        return text;
    return QStringLiteral("<span style=\"white-space: pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</span>");
}

} // namespace kolmo
