/*
 * Paints an optional editor glyph and a padlock into one transparent image, and words the same
 * facts as a Russian sentence. The icon is that image wrapped in a pixmap. The drawing steps share
 * one painter, so pen, brush and translation carry over from one to the next.
 */
#include "params/editor_glyphs.h"

#include "params/value_conversion.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace kolmo {

namespace {

constexpr int SLOT_WIDTH = 17;
constexpr int GLYPH_HEIGHT = 16;
const QColor EDITOR_COLOUR(0x4f, 0x8e, 0xdc);
const QColor LOCKED_COLOUR(0xc7, 0x83, 0x3f);
const QColor UNLOCKED_COLOUR(0x3e, 0x9b, 0x68);

QPen glyph_pen(const QColor& colour, qreal width) {
    QPen pen(colour, width);
    pen.setCosmetic(true);
    return pen;
}

void draw_list(QPainter& p) {
    p.setPen(glyph_pen(EDITOR_COLOUR, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 2.0, 13.0, 12.0), 2.0, 2.0);
    p.drawLine(QPointF(3.5, 5.2), QPointF(9.0, 5.2));
    p.setBrush(EDITOR_COLOUR);
    p.drawPolygon(QPolygonF({QPointF(5.0, 8.0), QPointF(11.0, 8.0), QPointF(8.0, 11.0)}));
}

void draw_check_box(QPainter& p) {
    p.setPen(glyph_pen(EDITOR_COLOUR, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.0, 2.0, 12.0, 12.0), 2.0, 2.0);
    p.drawLine(QPointF(4.5, 8.0), QPointF(7.0, 10.5));
    p.drawLine(QPointF(7.0, 10.5), QPointF(12.0, 5.0));
}

void draw_padlock(QPainter& p, bool locked) {
    p.setPen(glyph_pen(locked ? LOCKED_COLOUR : UNLOCKED_COLOUR, 1.5));
    // The list glyph leaves a solid brush on the shared painter; without this reset the padlock's
    // body would come out filled after it.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.0, 7.0, 10.5, 7.5), 1.5, 1.5);
    if (locked) {
        // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock: 2880 /
        // 16 = 180, a half ring whose two ends stop at y = 6.5, just above the body's top edge at
        // 7.0.
        p.drawArc(QRectF(4.5, 1.5, 7.5, 10.0), 0, 2880);
    } else {
        // Starts at 560 / 16 = 35 degrees and sweeps 2320 / 16 = 145, so it ends at 180 on the
        // left while the right end hangs free. The line after it takes the left end down into the
        // body.
        p.drawArc(QRectF(3.5, 1.5, 7.5, 10.0), 560, 2320);
        p.drawLine(QPointF(3.5, 6.5), QPointF(3.5, 8.0));
    }
}

} // namespace

QImage _kolmo_editor_image(const std::optional<KolmoValueEditorSpec>& spec) {
    if (!spec)
        return QImage();
    const bool list = spec->kind() == u"combo";
    const bool check = spec->kind() == u"bool";
    const int glyphs = (list || check) ? 2 : 1;
    QImage image(SLOT_WIDTH * glyphs, GLYPH_HEIGHT, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (list || check) {
        if (list)
            draw_list(p);
        else
            draw_check_box(p);
        // Shifting the origin by one slot lets the padlock use the same coordinates with or
        // without a glyph before it.
        p.translate(SLOT_WIDTH, 0);
    }
    draw_padlock(p, _effective_kolmo_locked(spec));
    p.end();
    return image;
}

QIcon _kolmo_editor_icon(const std::optional<KolmoValueEditorSpec>& spec) {
    if (!spec)
        return QIcon();
    return QIcon(QPixmap::fromImage(_kolmo_editor_image(spec)));
}

QString _kolmo_editor_description(const std::optional<KolmoValueEditorSpec>& spec) {
    if (!spec)
        return QString();
    QStringList parts;
    if (spec->kind() == u"combo")
        parts << QStringLiteral("Редактор KOLMO: выпадающий список");
    else if (spec->kind() == u"bool")
        parts << QStringLiteral("Редактор KOLMO: логическое значение (Да/Нет)");
    else
        parts << QStringLiteral("Редактор KOLMO: ") + spec->kind();
    if (!spec->unit().isEmpty())
        parts << QStringLiteral("единица: ") + spec->unit();
    // The lock has three states: unset reads as locked by default, and it must be ruled out before
    // the value is dereferenced.
    if (!spec->locked())
        parts << QStringLiteral("в KOLMO значение заблокировано по умолчанию");
    else if (*spec->locked())
        parts << QStringLiteral("в KOLMO значение заблокировано");
    else
        parts << QStringLiteral("в KOLMO значение разблокировано");
    return parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

} // namespace kolmo
