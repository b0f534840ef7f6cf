#include "main_window/copy_progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kolmo {

CopyProgressWindow::CopyProgressWindow(QWidget* parent, int maximum) : QDialog(parent) {
    setWindowTitle(QStringLiteral("В процессе"));
    setWindowModality(Qt::WindowModal);
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(QStringLiteral("Копирование элементов…"));
    bar_ = new QProgressBar();
    bar_->setRange(0, maximum);
    bar_->setValue(0);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    show();
    QApplication::processEvents();
    repaint();
}

void CopyProgressWindow::show_progress(int percent, int value) {
    label_->setText(QStringLiteral("Копирование элементов… ") + QString::number(percent) + QLatin1Char('%'));
    bar_->setValue(value);
    QApplication::processEvents();
    repaint();
}

QString CopyProgressWindow::label_text() const { return label_->text(); }
int CopyProgressWindow::value() const { return bar_->value(); }
int CopyProgressWindow::maximum() const { return bar_->maximum(); }

} // namespace kolmo
