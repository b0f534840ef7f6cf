/*
 * Holds the progress dialog and the save path question of the XLSX exchange. An export calls
 * rows_start first, which creates the dialog, then before_row ahead of each row, then saving, and
 * close at the end; before_row and saving use the dialog without checking that it exists.
 */
#include "dialogs/xlsx_save_boxes.h"
#include "dialogs/file_dialogs.h"

#include "dialogs/plain_message_box.h"
#include "tables/xlsx_writer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace kolmo {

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
    const QString chosen = get_save_file_name(parent, caption, QStringLiteral("XLSX files (*.xlsx)"));
    if (chosen.isEmpty())
        return {};
    // From here on an empty result means "do not save", whether the user cancelled or refused the
    // replacement.
    const QString path = tables::_with_xlsx_suffix(chosen);
    // The dialog asked about the name it returned; a file behind the appended name is asked about here.
    if (path != chosen && QFileInfo::exists(path) &&
        !plain_box::ask_yes_no(parent, QStringLiteral("Подтверждение"),
                       QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(path)),
                       QMessageBox::No))
        return {};
    return path;
}

// A maximum of 0 would turn the bar into a busy indicator, so an empty export still gets 1. Auto
// close is off: reaching the maximum in saving() leaves the dialog open until close().
void XlsxExportProgress::rows_start(qsizetype n) {
    dialog_ = open_xlsx_progress(parent_, QStringLiteral("Экспорт в XLSX…"), int(std::max<qsizetype>(n, 1)), false);
}

bool XlsxExportProgress::before_row(qsizetype k, qsizetype n) {
    if (dialog_->wasCanceled())
        return false;
    dialog_->setLabelText(row_label_.arg(k).arg(n));
    // Counts finished rows: before row 1 of 10 the bar stands at 0.
    dialog_->setValue(int(k - 1));
    QApplication::processEvents();
    return true;
}

void XlsxExportProgress::saving(qsizetype n) {
    if (saving_label_)
        dialog_->setLabelText(*saving_label_);
    dialog_->setValue(int(n));
    if (saving_label_)
        QApplication::processEvents();
}

// Does nothing when rows_start was never reached.
void XlsxExportProgress::close() {
    if (dialog_)
        dialog_->close();
}

} // namespace kolmo
