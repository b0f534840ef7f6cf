#pragma once
#include <QIcon>
#include <QString>

class QColor;

namespace kolmo {

// One of the About box's line pictograms ("spark", "eye", "grid", "cube", "arrows", "link",
// "heart", "external", "telegram", compared exactly): strokes in `accent` on a transparent
// size × size pixmap, drawn from an 18-unit design scaled by size / 18 with a cosmetic
// 1.35-pixel pen. Any other kind gives a fully transparent icon; a size below 1 an empty icon.
QIcon line_icon(const QColor& accent, const QString& kind, int size = 18);

} // namespace kolmo
