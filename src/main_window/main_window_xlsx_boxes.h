#pragma once
#include <QMessageBox>
#include <QProgressDialog>
#include <QString>

#include <memory>

// Progress dialogs and file choice of the XLSX exchange.
namespace kolmo {

// The window-modal "В процессе" dialog shown after 300 ms; automatic close and reset as asked.
std::unique_ptr<QProgressDialog> open_xlsx_progress(QWidget* parent, const QString& label, int maximum, bool auto_close_reset);

// The file an XLSX save dialog chose, with ".xlsx" appended when missing; empty when the user
// cancelled or declined to replace the file the appended name points at.
QString ask_xlsx_save_path(QWidget* parent, const QString& caption);

} // namespace kolmo
