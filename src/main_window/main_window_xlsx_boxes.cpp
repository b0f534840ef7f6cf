/*
 * Supplies the two dialogs an XLSX exchange starts with: a progress box handed over to its caller,
 * and a save prompt that settles the final file name before anything is written.
 */
#include "main_window/main_window_xlsx_boxes.h"

#include "dialogs/plain_message_box.h"
#include "tables/xlsx_writer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace kolmo {

// The caller owns the dialog although it also has a Qt parent: deleting it takes it off the
// parent's child list, so it is not deleted twice. With auto_close_reset false it stays up at its
// maximum until the caller closes it.
std::unique_ptr<QProgressDialog> open_xlsx_progress(QWidget* parent, const QString& label, int maximum, bool auto_close_reset) {
    auto progress = std::make_unique<QProgressDialog>(label, QStringLiteral("Отмена"), 0, maximum, parent);
    progress->setWindowTitle(QStringLiteral("В процессе"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300);
    progress->setAutoClose(auto_close_reset);
    progress->setAutoReset(auto_close_reset);
    progress->setValue(0);
    return progress;
}

QString ask_xlsx_save_path(QWidget* parent, const QString& caption) {
    const QString chosen = QFileDialog::getSaveFileName(parent, caption, QString(), QStringLiteral("XLSX files (*.xlsx)"));
    if (chosen.isEmpty())
        return {};
    // Typing "report" gives "report.xlsx" here.
    const QString path = tables::_with_xlsx_suffix(chosen);
    // The dialog asked about the name it returned; a file behind the appended name is asked about here.
    if (path != chosen && QFileInfo::exists(path) &&
        !plain_box::ask_yes_no(parent, QStringLiteral("Подтверждение"),
                       QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(path)),
                       QMessageBox::No))
        return {};
    return path;
}

} // namespace kolmo
