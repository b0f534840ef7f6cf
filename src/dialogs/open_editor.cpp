#include "dialogs/open_editor.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>

namespace kolmo {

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
