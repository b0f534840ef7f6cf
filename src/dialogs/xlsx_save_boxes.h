#pragma once
#include "tables/export_progress.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QString>

#include <memory>
#include <optional>

// Progress dialogs and file choice of the XLSX exchange.
namespace kolmo {

// The window-modal "В процессе" dialog shown after 300 ms; automatic close and reset as asked.
std::unique_ptr<QProgressDialog> open_xlsx_progress(QWidget* parent, const QString& label, int maximum, bool auto_close_reset);

// The file an XLSX save dialog chose, with ".xlsx" appended when missing; empty when the user
// cancelled or declined to replace the file the appended name points at.
QString ask_xlsx_save_path(QWidget* parent, const QString& caption);

// An export's progress in the "В процессе" dialog, opened once the header row is written: each row
// shows row_label (its %1 the row, %2 the count) and processes pending events once; saving shows
// saving_label when there is one.
class XlsxExportProgress : public tables::ExportProgress {
public:
    XlsxExportProgress(QWidget* parent, QString row_label, std::optional<QString> saving_label)
        : parent_(parent), row_label_(std::move(row_label)), saving_label_(std::move(saving_label)) {}
    void rows_start(qsizetype n) override;
    bool before_row(qsizetype k, qsizetype n) override;
    void saving(qsizetype n) override;
    void close();

private:
    QWidget* parent_;
    QString row_label_;
    std::optional<QString> saving_label_;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace kolmo
