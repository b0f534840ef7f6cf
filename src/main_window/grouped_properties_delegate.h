#pragma once
#include "dialogs/tag_highlight_delegate.h"

namespace kolmo {

// Рисует группы параметров как широкие тематические заголовки.
// Group rows (PROPERTY_GROUP_ROW_ROLE) become bold bars in the colours of the application's
// ui_theme; property rows are left to the base, which outlines conflict marks.
class GroupedPropertiesDelegate : public TagHighlightDelegate {
    Q_OBJECT

public:
    using TagHighlightDelegate::TagHighlightDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kolmo
