#pragma once
#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;

namespace kolmo {

// The element copy's progress: a window-modal "В процессе" window with a label above a bar, no
// buttons and no close button, since a copy cannot be stopped half way.
class CopyProgressWindow : public QDialog {
    Q_OBJECT

public:
    CopyProgressWindow(QWidget* parent, int maximum);

    // "Копирование элементов… N%" and the bar's value.
    void show_progress(int percent, int value);

    // The state after the latest step (the widgets show it from their next refresh).
    const QString& label_text() const { return label_text_; }
    int value() const { return value_; }
    int maximum() const;

private:
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QString label_text_;
    int value_ = 0;
    int shown_percent_ = -1;
    QElapsedTimer since_shown_;
};

} // namespace kolmo
