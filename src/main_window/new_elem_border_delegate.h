#pragma once
#include <QColor>
#include <QStyledItemDelegate>

namespace kolmo {

// Рисует тонкий зелёный контур вокруг строки для новых (несохранённых) элементов.
// The element tree flags those rows under NEW_ELEMENT_ROLE on every column, so each cell gets its
// own outline.
class NewElemBorderDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static inline const QColor _BORDER_COLOR{80, 160, 80};

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kolmo
