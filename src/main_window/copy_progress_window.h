#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

namespace kolmo {

// The element copy's progress: a window-modal "В процессе" window with a label above a bar, no
// buttons and no close button, since a copy cannot be stopped half way.
class CopyProgressWindow : public QDialog {
    Q_OBJECT

public:
    CopyProgressWindow(QWidget* parent, int maximum);

    // "Копирование элементов… N%" and the bar's value, painted at once.
    void show_progress(int percent, int value);

    QString label_text() const;
    int value() const;
    int maximum() const;

private:
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

} // namespace kolmo
