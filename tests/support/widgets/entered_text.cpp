/*
 * Replaces a field's text through key events, so that the field's own key and paste handling runs.
 */
#include "support/widgets/entered_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

namespace kolmo::test {

void enter_text(QWidget* field, const QString& text, bool pasted) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (!pasted) {
        QTest::keyClicks(field, text);
        return;
    }
    // The clipboard keeps this text afterwards.
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

} // namespace kolmo::test
