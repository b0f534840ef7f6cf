#include "dialogs/open_editor.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

namespace kolmo {

namespace {

class EnterWatch final : public QObject {
public:
    EnterWatch(QWidget& editor, std::function<void()> pressed) : QObject(&editor), pressed_(std::move(pressed)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                pressed_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> pressed_;
};

} // namespace

void on_enter_in_editor(QWidget& editor, std::function<void()> pressed) {
    editor.installEventFilter(new EnterWatch(editor, std::move(pressed)));
}

QWidget* open_editor(const QAbstractItemView& view) {
    // The views edit their current cell only, and put no widget of their own in a cell.
    const QModelIndex current = view.currentIndex();
    return current.isValid() ? view.indexWidget(current) : nullptr;
}

void end_open_editor(QAbstractItemView& view) {
    QWidget* editor = open_editor(view);
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = view.itemDelegateForIndex(view.currentIndex());
    if (!delegate)
        return;
    // The signals the delegate gives itself when its editor loses the focus.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace kolmo
