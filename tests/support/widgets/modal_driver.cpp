/*
 * Reaches modal windows while the action that opened them is blocked: a 5 ms timer, kept running
 * by the event loop inside exec(), looks for the active modal widget and hands it to a handler.
 * boxes_shown_by is such a handler for message boxes.
 */
#include "support/widgets/modal_driver.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace kolmo::test {

void drive_modals(const std::function<void()>& action, const std::function<void(QWidget*)>& handler) {
    QTimer timer;
    timer.setInterval(5);
    // A QPointer turns null when the window is destroyed, so a later window at the same address
    // still counts as new.
    QPointer<QWidget> handled;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The timer keeps finding a window until it closes; this test keeps the handler from
        // getting it twice in a row.
        if (!modal || !modal->isVisible() || modal == handled)
            return;
        handled = modal;
        handler(modal);
    });
    timer.start();
    action();
    timer.stop();
}

QList<ShownBox> boxes_shown_by(const std::function<void()>& action) {
    QList<ShownBox> boxes;
    drive_modals(action, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        boxes.append({box->windowTitle(), box->text()});
        box->done(QMessageBox::Ok);
    });
    return boxes;
}

} // namespace kolmo::test
