#pragma once
#include <QStyledItemDelegate>

namespace kolmo {

// Делегат для отображения строк с цветной обводкой для дублирующихся тегов.
// A cell carrying a colour text under HIGHLIGHT_COLOR_ROLE gets a 1-pixel outline in that colour
// over the standard painting; other cells look exactly standard.
class TagHighlightDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kolmo
