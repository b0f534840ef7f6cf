/*
 * Answers the modal windows a command opens from two separate queues, paths for file dialogs and
 * buttons for message boxes, and records each one in the order it appeared.
 */
#include "support/widgets/file_dialog_answers.h"

#include "support/widgets/modal_driver.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QFileDialog>

namespace kolmo::test {

QList<SeenFileOrBox> answer_files_and_boxes(const std::function<void()>& action, QStringList paths,
                                            QList<QMessageBox::StandardButton> buttons) {
    QList<SeenFileOrBox> seen;
    drive_modals(action, [&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            seen << SeenFileOrBox{QStringLiteral("file: ") + dialog->windowTitle(), {}, true};
            const QString path = paths.isEmpty() ? QString() : paths.takeFirst();
            // Without this, accepting an existing file could raise an overwrite question, which
            // would be recorded as a box and use up a button meant for the command's own.
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(path);
                static_cast<QDialog*>(dialog)->accept();   // QFileDialog::accept, through the public base
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << SeenFileOrBox{box->windowTitle(), box->text(), box->textFormat() == Qt::PlainText};
            const auto b = buttons.isEmpty() ? QMessageBox::NoButton : buttons.takeFirst();
            // With buttons {Yes} and two boxes, the first gets Yes and the second its default.
            // Where the box has no such button, its escape button is tried, then its first one, so
            // that the box does not stay open and block the command.
            QAbstractButton* button = b == QMessageBox::NoButton ? static_cast<QAbstractButton*>(box->defaultButton()) : box->button(b);
            if (!button)
                button = box->escapeButton();
            if (!button)
                button = box->buttons().value(0);
            button->click();
        }
    });
    return seen;
}

QStringList titles_of(const QList<SeenFileOrBox>& seen) {
    QStringList out;
    for (const SeenFileOrBox& s : seen)
        out << s.title;
    return out;
}

} // namespace kolmo::test
