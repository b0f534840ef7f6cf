/*
 * Escapes text only if Qt would take it for rich text.
 */
#include "app/plain_tooltip.h"

#include <QTextDocument>

namespace kolmo {

QString plain_tooltip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

} // namespace kolmo
