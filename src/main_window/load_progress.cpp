/*
 * Opens the progress dialog, which the caller owns, and advances it while the caller works on the
 * GUI thread.
 */
#include "main_window/load_progress.h"

#include <QCoreApplication>

namespace kolmo {

std::unique_ptr<QProgressDialog> open_load_progress(QWidget* parent, const QString& label, int maximum,
                                                    bool cancellable) {
    auto progress = std::make_unique<QProgressDialog>(label, QStringLiteral("Отмена"), 0, maximum, parent);
    if (!cancellable)
        progress->setCancelButton(nullptr);
    progress->setWindowTitle(QStringLiteral("В процессе"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    return progress;
}

void load_progress_step(QProgressDialog& progress, const QString& label, int value) {
    if (!label.isEmpty())
        progress.setLabelText(label);
    progress.setValue(value);
    // Lets the dialog repaint and a click on Cancel arrive; other waiting events run too, so
    // callers must expect state to change here.
    QCoreApplication::processEvents();
}

} // namespace kolmo
