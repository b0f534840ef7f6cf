/*
 * Lets the standard delegate paint the cell first, then draws the outline on top, restoring the
 * painter for the cells that follow.
 */
#include "dialogs/tag_highlight_delegate.h"

#include "app/roles.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace kolmo {

void TagHighlightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString color = index.data(HIGHLIGHT_COLOR_ROLE).toString();
    if (color.isEmpty())
        return;
    painter->save();
    QPen pen{QColor(color)};
    pen.setWidth(1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // An outline reaches one pixel past its rectangle's width and height, so a 100 by 20 cell is
    // drawn as 99 by 19 to stay inside.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace kolmo
