/*
 * Turns a palette and a light-or-dark flag into the About box's colours, then turns those colours
 * into a Qt style sheet. The flag comes from about_is_light, goes into about_colors, and the
 * result goes to about_style_sheet; nothing is kept between the calls. The sheet is built from a
 * table of selectors and declarations, so a selector works only while a widget carries the same
 * object name.
 */
#include "dialogs/about/about_colors.h"

#include "app/appearance_settings.h"

#include <QCoreApplication>
#include <QPalette>

#include <utility>
#include <vector>

namespace kolmo {
namespace {

// The alpha is a whole number from 0 to 255, not a fraction. A colour of #336699 with alpha 32
// gives "rgba(51, 102, 153, 32)", about 13 % opaque.
QString rgba(const QColor& colour, int alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

struct Rule {
    QString selector;
    std::vector<std::pair<QString, QString>> declarations;
};

} // namespace

bool about_is_light(const QCoreApplication* app) {
    // An unset property reads as an invalid QVariant, whose text is empty, so it needs no check of
    // its own.
    return app && app->property(UI_THEME_PROPERTY).toString() == u"light";
}

AboutColors about_colors(const QPalette& palette, bool is_light) {
    AboutColors c;
    // The link colour is the one source of the accent: its name and both washes below are derived
    // from it, so they change together.
    c.accent = palette.color(QPalette::Link);
    c.accent_name = c.accent.name();
    c.card_color = palette.color(QPalette::AlternateBase).name();
    c.row_color = palette.color(QPalette::Base).name();
    // The overlay is black on light and white on dark, so the border shows over either card
    // colour; 38 of 255 is about 15 %, 34 about 13 %.
    c.border_color = is_light ? QStringLiteral("rgba(0, 0, 0, 38)") : QStringLiteral("rgba(255, 255, 255, 34)");
    c.muted_color = is_light ? QStringLiteral("#606873") : QStringLiteral("#a8afb8");
    c.accent_soft = rgba(c.accent, 32);
    c.accent_hover = rgba(c.accent, 48);
    return c;
}

QString about_style_sheet(const AboutColors& c) {
    const QString border = QStringLiteral("1px solid ") + c.border_color;
    const QString accent_border = QStringLiteral("1px solid ") + c.accent_name;
    // The order of the button rules matters. A pressed button is usually hovered too, and of two
    // rules equally specific the later one wins, so ":pressed" must stay after ":hover" to have an
    // effect.
    const std::vector<Rule> rules = {
        {QStringLiteral("QFrame#aboutCard"),
         {{QStringLiteral("background-color"), c.card_color},
          {QStringLiteral("border"), border},
          {QStringLiteral("border-radius"), QStringLiteral("8px")}}},
        {QStringLiteral("QFrame#aboutFeatureRow"),
         {{QStringLiteral("background-color"), c.row_color},
          {QStringLiteral("border"), border},
          {QStringLiteral("border-radius"), QStringLiteral("5px")}}},
        {QStringLiteral("QFrame#aboutLogoFrame"),
         {{QStringLiteral("background-color"), c.card_color},
          {QStringLiteral("border"), border},
          {QStringLiteral("border-radius"), QStringLiteral("8px")}}},
        {QStringLiteral("QLabel#aboutMuted"), {{QStringLiteral("color"), c.muted_color}}},
        {QStringLiteral("QLabel#aboutVersionBadge"),
         {{QStringLiteral("color"), c.accent_name},
          {QStringLiteral("background-color"), c.accent_soft},
          {QStringLiteral("border"), accent_border},
          {QStringLiteral("border-radius"), QStringLiteral("4px")},
          {QStringLiteral("padding"), QStringLiteral("2px 7px")},
          {QStringLiteral("font-weight"), QStringLiteral("600")}}},
        {QStringLiteral("QPushButton#aboutAccentButton"),
         {{QStringLiteral("color"), c.accent_name},
          {QStringLiteral("background-color"), QStringLiteral("transparent")},
          {QStringLiteral("border"), accent_border},
          {QStringLiteral("border-radius"), QStringLiteral("5px")},
          {QStringLiteral("padding"), QStringLiteral("5px 10px")}}},
        {QStringLiteral("QPushButton#aboutAccentButton:hover"), {{QStringLiteral("background-color"), c.accent_hover}}},
        // Pressed takes the lighter wash, the badge's, not the hover one.
        {QStringLiteral("QPushButton#aboutAccentButton:pressed"), {{QStringLiteral("background-color"), c.accent_soft}}},
        // A link this build has no address for must not look like one that opens.
        {QStringLiteral("QPushButton#aboutAccentButton:disabled"),
         {{QStringLiteral("color"), c.muted_color}, {QStringLiteral("border"), border}}},
    };
    const QString rule_indent(12, QLatin1Char(' '));
    const QString declaration_indent(16, QLatin1Char(' '));
    QString sheet = QStringLiteral("\n");
    // The muted label's rule, for example, becomes a line "QLabel#aboutMuted {", a line "color:
    // #606873;" in the light theme, and a closing brace.
    for (const Rule& rule : rules) {
        sheet += rule_indent + rule.selector + QStringLiteral(" {\n");
        for (const auto& [property, value] : rule.declarations)
            sheet += declaration_indent + property + QStringLiteral(": ") + value + QStringLiteral(";\n");
        sheet += rule_indent + QStringLiteral("}\n");
    }
    return sheet + rule_indent;
}

} // namespace kolmo
