#include "dialogs/select_on_focus.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace kolmo {

namespace {

class SelectOnFocusFilter : public QObject {
public:
    explicit SelectOnFocusFilter(QLineEdit* edit) : QObject(edit), edit_(edit) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the cursor, which would undo the selection.
            QTimer::singleShot(0, this, [edit = edit_] {
                if (edit && edit->hasFocus())
                    edit->selectAll();
            });
        }
        return false;
    }

private:
    QPointer<QLineEdit> edit_;
};

} // namespace

void select_all_on_focus(QLineEdit* edit) {
    // A combo box's field hands its focus to the combo box, which gets the focus events instead.
    QWidget* focused = edit;
    while (focused->focusProxy())
        focused = focused->focusProxy();
    focused->installEventFilter(new SelectOnFocusFilter(edit));
}

} // namespace kolmo
