/*
 * Turns an unmodified Enter or Return in an item view into editing of its current cell, through an
 * event filter that the view owns as its child.
 */
#include "dialogs/enter_edits_cell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

namespace kolmo {

namespace {

class EnterEditsCell final : public QObject {
public:
    explicit EnterEditsCell(QAbstractItemView& view) : QObject(&view), view_(view) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Enter on the numeric pad arrives with KeypadModifier, so that bit is masked out;
        // Ctrl+Enter and Shift+Enter pass through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        // The press an open editor passed on once its commit was queued goes no further either.
        const QWidget* focus = QApplication::focusWidget();
        // Focus on a descendant of the view means an editor is open, so no second edit is started.
        if (!focus || focus == &view_ || !view_.isAncestorOf(focus)) {
            const QModelIndex current = view_.currentIndex();
            if (current.isValid() && (current.flags() & Qt::ItemIsEditable))
                view_.edit(current);
        }
        return true;
    }

private:
    QAbstractItemView& view_;
};

} // namespace

void enter_edits_current_cell(QAbstractItemView& view) {
    view.installEventFilter(new EnterEditsCell(view));
}

} // namespace kolmo
