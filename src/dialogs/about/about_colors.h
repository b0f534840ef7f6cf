#pragma once
#include <QColor>
#include <QString>

class QCoreApplication;
class QPalette;

namespace kolmo {

// The About box's colours. Accent, card and row follow the palette; border and muted text follow
// the theme word alone, so when the two disagree each half keeps its own source.
struct AboutColors {
    QColor accent;          // also the stroke colour of the line icons
    QString accent_name;    // "#rrggbb"
    QString card_color;
    QString row_color;
    QString border_color;
    QString muted_color;
    QString accent_soft;    // translucent accent wash, alpha 32
    QString accent_hover;   // the stronger wash, alpha 48
    bool operator==(const AboutColors&) const = default;
};

// True only when there is an application whose "ui_theme" is exactly "light" (case counts);
// an absent property or any other text is the dark theme.
bool about_is_light(const QCoreApplication* app);

AboutColors about_colors(const QPalette& palette, bool is_light);

// The box's style sheet: a leading line break, rules indented by 12 spaces, declarations by 16,
// and a last line of 12 spaces.
QString about_style_sheet(const AboutColors& colors);

} // namespace kolmo
