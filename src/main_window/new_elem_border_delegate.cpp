#include "main_window/new_elem_border_delegate.h"

#include "app/roles.h"

#include <QPainter>
#include <QPen>

namespace kolmo {

void NewElemBorderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(NEW_ELEMENT_ROLE).toBool())
        return;
    // Drawn after the cell, so the outline stays visible over the selection highlight; shrunk at the
    // right and bottom so the 1-pixel line lies wholly inside the cell.
    painter->save();
    painter->setPen(QPen(_BORDER_COLOR, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace kolmo
