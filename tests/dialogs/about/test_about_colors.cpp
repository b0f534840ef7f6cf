// The About box's colour set and style sheet: which half follows the palette and which the theme
// word, and the exact text of the sheet.
#include "app/appearance_settings.h"
#include "shell/appearance.h"
#include "dialogs/about/about_colors.h"

#include <QApplication>
#include <QPalette>
#include <QtTest>

using namespace kolmo;

// Lets the colour set travel through a QVariant, which the test data columns need.
Q_DECLARE_METATYPE(kolmo::AboutColors)

namespace {

// The values are positional: accent, its name, card, row, border, muted text, soft accent and
// hover accent. The accent appears in three forms that must agree: 0, 102, 184 is #0066b8 in hex,
// and the last two are the same components with alphas 32 and 48.
const AboutColors LIGHT_SET{QColor(0, 102, 184),         QStringLiteral("#0066b8"),
                            QStringLiteral("#f7f8fa"),   QStringLiteral("#ffffff"),
                            QStringLiteral("rgba(0, 0, 0, 38)"), QStringLiteral("#606873"),
                            QStringLiteral("rgba(0, 102, 184, 32)"), QStringLiteral("rgba(0, 102, 184, 48)")};
const AboutColors DARK_SET{QColor(86, 156, 214),           QStringLiteral("#569cd6"),
                           QStringLiteral("#212121"),      QStringLiteral("#1e1e1e"),
                           QStringLiteral("rgba(255, 255, 255, 34)"), QStringLiteral("#a8afb8"),
                           QStringLiteral("rgba(86, 156, 214, 32)"), QStringLiteral("rgba(86, 156, 214, 48)")};

// Builds the set expected when palette and theme word disagree: border and muted text follow the
// word, everything else the palette. The first argument is a copy, so the constants stay as they
// are.
AboutColors with_theme_pair(AboutColors palette_half, const AboutColors& theme_half) {
    palette_half.border_color = theme_half.border_color;
    palette_half.muted_color = theme_half.muted_color;
    return palette_half;
}

// The light sheet as the box must carry it, character for character.
const QString LIGHT_SHEET = QStringLiteral(R"(
            QFrame#aboutCard {
                background-color: #f7f8fa;
                border: 1px solid rgba(0, 0, 0, 38);
                border-radius: 8px;
            }
            QFrame#aboutFeatureRow {
                background-color: #ffffff;
                border: 1px solid rgba(0, 0, 0, 38);
                border-radius: 5px;
            }
            QFrame#aboutLogoFrame {
                background-color: #f7f8fa;
                border: 1px solid rgba(0, 0, 0, 38);
                border-radius: 8px;
            }
            QLabel#aboutMuted {
                color: #606873;
            }
            QLabel#aboutVersionBadge {
                color: #0066b8;
                background-color: rgba(0, 102, 184, 32);
                border: 1px solid #0066b8;
                border-radius: 4px;
                padding: 2px 7px;
                font-weight: 600;
            }
            QPushButton#aboutAccentButton {
                color: #0066b8;
                background-color: transparent;
                border: 1px solid #0066b8;
                border-radius: 5px;
                padding: 5px 10px;
            }
            QPushButton#aboutAccentButton:hover {
                background-color: rgba(0, 102, 184, 48);
            }
            QPushButton#aboutAccentButton:pressed {
                background-color: rgba(0, 102, 184, 32);
            }
            QPushButton#aboutAccentButton:disabled {
                color: #606873;
                border: 1px solid rgba(0, 0, 0, 38);
            }
            )");

} // namespace

class AboutColorsTest : public QObject {
    Q_OBJECT

private slots:
    // The real palettes of both themes; the property then set (or removed) on its own, so the two
    // sources can disagree.
    void colour_set_data() {
        QTest::addColumn<QString>("palette_theme");
        QTest::addColumn<QVariant>("ui_theme");   // invalid: the property is absent
        QTest::addColumn<AboutColors>("expected");
        QTest::newRow("light theme") << QStringLiteral("light") << QVariant(QStringLiteral("light")) << LIGHT_SET;
        QTest::newRow("dark theme") << QStringLiteral("dark") << QVariant(QStringLiteral("dark")) << DARK_SET;
        // Only the exact word "light" counts as light; another case or a trailing space gives the
        // dark border and muted text, while the palette half stays light.
        QTest::newRow("\"Light\" is not light") << QStringLiteral("light") << QVariant(QStringLiteral("Light"))
                                                << with_theme_pair(LIGHT_SET, DARK_SET);
        QTest::newRow("trailing space") << QStringLiteral("light") << QVariant(QStringLiteral("light "))
                                        << with_theme_pair(LIGHT_SET, DARK_SET);
        QTest::newRow("property absent") << QStringLiteral("light") << QVariant() << with_theme_pair(LIGHT_SET, DARK_SET);
        // The opposite disagreement: a dark palette keeps its dark accent, card and row, with the
        // light border and muted text.
        QTest::newRow("dark palette, light word") << QStringLiteral("dark") << QVariant(QStringLiteral("light"))
                                                  << with_theme_pair(DARK_SET, LIGHT_SET);
    }
    void colour_set() {
        QFETCH(QString, palette_theme);
        QFETCH(QVariant, ui_theme);
        QFETCH(AboutColors, expected);
        _apply_ui_theme(*qApp, palette_theme);
        // Set after the theme is applied, so that this value has the last word. Both calls change
        // the shared application object, and every row sets both again, so no row depends on the
        // one before.
        qApp->setProperty(UI_THEME_PROPERTY, ui_theme);
        // Setting an invalid QVariant removes a dynamic property, so the absent case really has no
        // property rather than an empty one.
        QCOMPARE(qApp->dynamicPropertyNames().contains(UI_THEME_PROPERTY), ui_theme.isValid());

        const AboutColors colours = about_colors(QApplication::palette(), about_is_light(qApp));
        // Compared field by field, so that a failure shows which colour differs.
        QCOMPARE(colours.accent, expected.accent);
        QCOMPARE(colours.accent_name, expected.accent_name);
        QCOMPARE(colours.card_color, expected.card_color);
        QCOMPARE(colours.row_color, expected.row_color);
        QCOMPARE(colours.border_color, expected.border_color);
        QCOMPARE(colours.muted_color, expected.muted_color);
        QCOMPARE(colours.accent_soft, expected.accent_soft);
        QCOMPARE(colours.accent_hover, expected.accent_hover);
    }

    // Without an application there is no theme word to read, and the answer falls to the dark
    // side.
    void no_application_is_dark() { QVERIFY(!about_is_light(nullptr)); }

    // Components are plain decimals (a zero stays "0"), and names are lower-case hex.
    void odd_palette_components() {
        QPalette palette;
        // The link colour is the source of the accent, the alternate base of the card and the base
        // of the row. The components 0 and 7 show the two notations apart: "00" and "07" in the
        // hex name, but "0" and "7" in rgba().
        palette.setColor(QPalette::Link, QColor(0, 7, 255));
        palette.setColor(QPalette::AlternateBase, QColor(0xAB, 0xCD, 0xEF));
        palette.setColor(QPalette::Base, QColor(1, 2, 3));
        // The flag affects only the border and muted text, which are not compared here.
        const AboutColors colours = about_colors(palette, true);
        QCOMPARE(colours.accent_name, QStringLiteral("#0007ff"));
        QCOMPARE(colours.card_color, QStringLiteral("#abcdef"));
        QCOMPARE(colours.row_color, QStringLiteral("#010203"));
        QCOMPARE(colours.accent_soft, QStringLiteral("rgba(0, 7, 255, 32)"));
        QCOMPARE(colours.accent_hover, QStringLiteral("rgba(0, 7, 255, 48)"));
    }

    // The line break at the start of the raw string, the indentation and the spaces before its end
    // are all part of the text compared.
    void light_style_sheet() { QCOMPARE(about_style_sheet(LIGHT_SET), LIGHT_SHEET); }

    // Every colour lands in its own places: the dark sheet is the light one with each value swapped.
    void dark_style_sheet() {
        QString expected = LIGHT_SHEET;
        // The swaps run one after another over the same text, so they work only while no dark
        // value already put in contains a light value that a later swap looks for. The accent's
        // own QColor is left out, as the sheet uses its text forms.
        const QList<std::pair<QString, QString>> swaps = {
            {LIGHT_SET.accent_soft, DARK_SET.accent_soft}, {LIGHT_SET.accent_hover, DARK_SET.accent_hover},
            {LIGHT_SET.accent_name, DARK_SET.accent_name}, {LIGHT_SET.card_color, DARK_SET.card_color},
            {LIGHT_SET.row_color, DARK_SET.row_color},     {LIGHT_SET.border_color, DARK_SET.border_color},
            {LIGHT_SET.muted_color, DARK_SET.muted_color},
        };
        for (const auto& [light, dark] : swaps) {
            // A value missing from the sheet would make the replacement do nothing without a sign,
            // so its presence is checked first.
            QVERIFY(expected.contains(light));
            // Replaces every occurrence: the border colour, for one, stands in four rules,
            // including that of the disabled button.
            expected.replace(light, dark);
        }
        QCOMPARE(about_style_sheet(DARK_SET), expected);
    }
};

// Creates the QApplication whose palette and property the colour tests change and read.
QTEST_MAIN(AboutColorsTest)
#include "test_about_colors.moc"
