#pragma once
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace kolmo {

// While a long operation of a dialog runs (processing events now and then), the dialog takes no
// other input: its contents are disabled, and enabled again with the focus put back afterwards.
class InputPause {
public:
    explicit InputPause(QWidget* content) : content_(content), focus_(QApplication::focusWidget()) {
        if (content_)
            content_->setEnabled(false);
    }
    ~InputPause() {
        if (content_)
            content_->setEnabled(true);
        if (focus_)
            focus_->setFocus();
    }
    InputPause(const InputPause&) = delete;
    InputPause& operator=(const InputPause&) = delete;

private:
    QPointer<QWidget> content_;
    QPointer<QWidget> focus_;
};

} // namespace kolmo
