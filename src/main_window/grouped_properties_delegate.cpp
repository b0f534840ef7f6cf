/*
 * Paints group rows as filled bars with bold text and a line along the foot, and leaves other rows
 * to the base delegate. The bar's colours follow the application's ui_theme property, but a
 * selected bar takes its background and text from the palette.
 */
#include "main_window/grouped_properties_delegate.h"

#include "app/roles.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPen>

namespace kolmo {

namespace {

struct GroupBarColors {
    QColor background;
    QColor text;
    QColor separator;
};

// Read at every paint, so a theme switch shows at the next repaint.
GroupBarColors group_bar_colors() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Only the exact value light gives the light set; an unset property or a missing application
    // falls through to the dark one.
    if (app && app->property("ui_theme").toString() == u"light")
        return {QColor(0xd8, 0xd6, 0xc5), QColor(0x20, 0x20, 0x20), QColor(0xc5, 0xc2, 0xad)};
    return {QColor(0x3d, 0x46, 0x52), QColor(0xf1, 0xf4, 0xf8), QColor(0x51, 0x5d, 0x6b)};
}

} // namespace

void GroupedPropertiesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    // An index without this role gives an invalid QVariant, which reads as false.
    if (!index.data(PROPERTY_GROUP_ROW_ROLE).toBool()) {
        TagHighlightDelegate::paint(painter, option, index);
        return;
    }
    const GroupBarColors colors = group_bar_colors();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QBrush background = selected ? option.palette.highlight() : QBrush(colors.background);
    const QColor text_color = selected ? option.palette.highlightedText().color() : colors.text;

    // The same painter draws the next cells, so the font and pen set here must not outlast this
    // one.
    painter->save();
    painter->fillRect(option.rect, background);
    QFont font = option.font;
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(text_color);
    // A cell 200 pixels wide leaves 190 for the text.
    painter->drawText(option.rect.adjusted(5, 0, -5, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    QPen line{colors.separator};
    line.setWidth(1);
    painter->setPen(line);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

} // namespace kolmo
