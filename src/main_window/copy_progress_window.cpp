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
    label_text_ = QStringLiteral("Копирование элементов… ") + QString::number(percent) + QLatin1Char('%');
    value_ = value;
    // Laying out and painting the label and the bar thousands of times would cost more than the
    // copy itself: the widgets take the state when the percentage moves, and at least every 50 ms.
    if (percent == shown_percent_ && since_shown_.isValid() && since_shown_.elapsed() < 50)
        return;
    shown_percent_ = percent;
    since_shown_.start();
    label_->setText(label_text_);
    bar_->setValue(value_);
    QApplication::processEvents();
    repaint();
}

int CopyProgressWindow::maximum() const { return bar_->maximum(); }

} // namespace kolmo
