#pragma once
#include <QMessageBox>
#include <QProgressDialog>
#include <QString>

#include <memory>

// Message boxes and progress dialogs of the XLSX exchange. Their texts quote file names, values and
// error messages, so they are always shown as plain text.
namespace kolmo {

QMessageBox::StandardButton xlsx_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton default_button = QMessageBox::NoButton);

inline bool xlsx_question(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButton default_button) {
    return xlsx_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, default_button) ==
           QMessageBox::Yes;
}

// The window-modal "В процессе" dialog shown after 300 ms; automatic close and reset as asked.
std::unique_ptr<QProgressDialog> open_xlsx_progress(QWidget* parent, const QString& label, int maximum, bool auto_close_reset);

// The file an XLSX save dialog chose, with ".xlsx" appended when missing; empty when the user
// cancelled or declined to replace the file the appended name points at.
QString ask_xlsx_save_path(QWidget* parent, const QString& caption);

} // namespace kolmo
