/*
 * Paints the About box's small pictograms as strokes on a grid of 18 × 18 units, with y growing
 * downwards. line_icon prepares a transparent pixmap and a painter with scale, pen and no brush,
 * then looks the kind up in a table and calls its draw function. The draw functions therefore hold
 * coordinates only and rely on the painter state set for them.
 */
#include "dialogs/about/about_line_icons.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>

#include <array>

namespace kolmo {
namespace {

using P = QPointF;

// The typed parameters let callers write bare {x, y} pairs, which alone would not settle between
// the integer and real overloads of drawLine.
void line(QPainter& p, P a, P b) { p.drawLine(a, b); }

// Rays stop at 7 and resume at 11, leaving the centre open; only two of the four diagonals are
// drawn.
void draw_spark(QPainter& p) {
    line(p, {9, 2}, {9, 7});
    line(p, {9, 11}, {9, 16});
    line(p, {2, 9}, {7, 9});
    line(p, {11, 9}, {16, 9});
    line(p, {4.5, 4.5}, {7, 7});
    line(p, {11, 11}, {13.5, 13.5});
}

// The second curve returns to (2, 9), which closes the outline. The lids reach y = 5.625 and
// 12.375, so the pupil of radius 2.1 fits between them.
void draw_eye(QPainter& p) {
    QPainterPath outline;
    outline.moveTo(2, 9);
    outline.cubicTo(P(5, 4.5), P(13, 4.5), P(16, 9));
    outline.cubicTo(P(13, 13.5), P(5, 13.5), P(2, 9));
    p.drawPath(outline);
    p.drawEllipse(P(9, 9), 2.1, 2.1);
}

// Lines at 7 and 11 cut the square from 3 to 15 into three equal parts of 4 units.
void draw_grid(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 3, 12, 12), 1, 1);
    line(p, {7, 3}, {7, 15});
    line(p, {3, 7}, {15, 7});
    line(p, {11, 3}, {11, 15});
    line(p, {3, 11}, {15, 11});
}

// The polygon is the top face. Three upright edges of 7 units and two lower edges complete the
// visible sides.
void draw_cube(QPainter& p) {
    p.drawPolygon(QPolygonF({P(9, 2), P(15, 5.5), P(9, 9), P(3, 5.5)}));
    line(p, {3, 5.5}, {3, 12.5});
    line(p, {15, 5.5}, {15, 12.5});
    line(p, {9, 9}, {9, 16});
    line(p, {3, 12.5}, {9, 16});
    line(p, {15, 12.5}, {9, 16});
}

// The upper arrow points left and the lower one right.
void draw_arrows(QPainter& p) {
    line(p, {3, 6}, {15, 6});
    line(p, {3, 6}, {6, 3});
    line(p, {3, 6}, {6, 9});
    line(p, {3, 12}, {15, 12});
    line(p, {15, 12}, {12, 9});
    line(p, {15, 12}, {12, 15});
}

void draw_link(QPainter& p) {
    // Angles in sixteenths of a degree: each ring stays open towards the other.
    p.drawArc(QRectF(2.5, 5.5, 8, 7), 720, 3600);
    // 3600 is 225 degrees, counted counter-clockwise from three o'clock. This ring runs from 225
    // round the right side to 90; the first runs from 45 round the left side to 270.
    p.drawArc(QRectF(7.5, 5.5, 8, 7), 3600, 3600);
    line(p, {6.5, 9}, {11.5, 9});
}

// The halves mirror each other about x = 9, so matching x values add up to 18, as 2.5 and 15.5 do.
void draw_heart(QPainter& p) {
    QPainterPath heart;
    heart.moveTo(9, 15);
    heart.cubicTo(P(7, 13), P(2.5, 10), P(2.5, 6.5));
    heart.cubicTo(P(2.5, 2.5), P(7, 2), P(9, 5));
    heart.cubicTo(P(11, 2), P(15.5, 2.5), P(15.5, 6.5));
    heart.cubicTo(P(15.5, 10), P(11, 13), P(9, 15));
    p.drawPath(heart);
}

void draw_external(QPainter& p) {
    line(p, {6, 12}, {13, 5});
    line(p, {9, 5}, {13, 5});
    line(p, {13, 5}, {13, 9});
    p.drawRoundedRect(QRectF(3, 7, 8, 8), 1, 1);
}

void draw_telegram(QPainter& p) {
    p.drawPolygon(QPolygonF({P(2.5, 8), P(15.5, 3), P(12, 15), P(8.5, 11), P(6, 13), P(6.5, 10)}));
    line(p, {6.5, 10}, {13, 5.5});
}

struct Design {
    const char16_t* kind;
    void (*draw)(QPainter&);
};

// The array's length must match its entries: too many do not compile, too few leave null pointers
// at the end.
constexpr std::array<Design, 9> DESIGNS = {{
    {u"spark", draw_spark},
    {u"eye", draw_eye},
    {u"grid", draw_grid},
    {u"cube", draw_cube},
    {u"arrows", draw_arrows},
    {u"link", draw_link},
    {u"heart", draw_heart},
    {u"external", draw_external},
    {u"telegram", draw_telegram},
}};

} // namespace

QIcon line_icon(const QColor& accent, const QString& kind, int size) {
    if (size < 1)
        return QIcon();
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it must be cleared before strokes go on top.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The divisor is real on purpose: whole-number division would give 0 for a size below 18. At
    // size 15 the centre (9, 9) lands on (7.5, 7.5).
    const qreal scale = size / 18.0;
    painter.scale(scale, scale);
    // Cosmetic: 1.35 device pixels at every size, the figure scales but the stroke does not.
    QPen pen(accent, 1.35);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const Design& design : DESIGNS) {
        if (kind == QStringView(design.kind)) {
            design.draw(painter);
            break;
        }
    }
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace kolmo
