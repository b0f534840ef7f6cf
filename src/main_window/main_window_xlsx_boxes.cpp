#include "main_window/main_window_xlsx_boxes.h"

#include "tables/xlsx_writer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace kolmo {

QMessageBox::StandardButton xlsx_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (default_button != QMessageBox::NoButton)
        box.setDefaultButton(default_button);
    const int answer = box.exec();
    return box.clickedButton() ? box.standardButton(box.clickedButton()) : QMessageBox::StandardButton(answer);
}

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
    const QString path = tables::_with_xlsx_suffix(chosen);
    // The dialog asked about the name it returned; a file behind the appended name is asked about here.
    if (path != chosen && QFileInfo::exists(path) &&
        !xlsx_question(parent, QStringLiteral("Подтверждение"),
                       QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(path)),
                       QMessageBox::No))
        return {};
    return path;
}

} // namespace kolmo
