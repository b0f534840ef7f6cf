/*
 * Activates windows and runs a test's steps inside a dialog's own event loop.
 */
#include "support/widgets/dialog_turns.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

namespace kolmo::test {

void show_active(QWidget& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qFatal("window not active");
}

void run_in_dialog(QDialog& dialog, const std::function<void()>& turn, const std::function<void()>& after,
                   const std::function<QMessageBox::StandardButton(const SeenBox&)>& answer) {
    // Each zero timer is one more turn of the loop: settle(8) counts down to 0, then calls after()
    // while the dialog is still open, and accept() ends exec().
    std::function<void(int)> settle = [&](int left) {
        if (left == 0) {
            after();
            dialog.accept();
            return;
        }
        QTimer::singleShot(0, &dialog, [&settle, left] { settle(left - 1); });
    };
    answer_boxes([&] {
        // Queued before exec(), which blocks, so turn() runs once the dialog's loop is going.
        QTimer::singleShot(0, &dialog, [&] {
            turn();
            settle(8);
        });
        dialog.exec();
    }, answer);
}

} // namespace kolmo::test
