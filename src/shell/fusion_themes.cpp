/*
 * Dresses the whole application in one of two looks, each made of a palette and a style sheet on
 * top of Qt's Fusion style. The two public functions hold the colour tables and pass them with
 * their sheet to install, which sets style, palette and sheet in that order. No state is kept
 * here, so themes can be switched at run time. Several colours stand both in a palette and in its
 * sheet, and have to be changed together.
 */
#include "shell/fusion_themes.h"

#include <QApplication>
#include <QColor>
#include <QPalette>

namespace kolmo {
namespace {

// Where a rule sets a colour, it wins over the palette: a disabled button shows #5a5a5a, not the
// palette's grey 127. Rules of equal weight are settled by order, the later one winning, so
// :pressed has to follow :hover, and :default after both keeps the blue border under the mouse.
// Unselected tabs carry a transparent 2px bottom border, so selecting one does not shift its text.
// #2d2d30, #264f78 and #569cd6 are the palette's Window (45, 45, 48), Highlight (38, 79, 120) and
// Link (86, 156, 214).
const char* const DARK_STYLE_SHEET = R"(QWidget { font-family: 'Segoe UI', sans-serif; font-size: 12px; }
QToolTip { color: #d4d4d4; background-color: #3c3c3e; border: 1px solid #555; padding: 4px 8px; font-size: 11px; }
QGroupBox { border: 1px solid #555; border-radius: 4px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px; padding: 0 5px; color: #aaaaaa; font-size: 11px; }
QTabWidget::pane { border: 1px solid #555; }
QTabBar::tab { padding: 4px 12px; border-bottom: 2px solid transparent; }
QTabBar::tab:selected { border-bottom: 2px solid #569cd6; }
QHeaderView::section { background-color: #3c3c3e; color: #aaaaaa; padding: 4px 6px; border: none; border-bottom: 1px solid #555; border-right: 1px solid #555; font-size: 11px; }
QScrollBar:vertical { background: #2d2d30; width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: #5a5a5a; min-height: 20px; border-radius: 4px; margin: 1px; }
QScrollBar::handle:vertical:hover { background: #888888; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar:horizontal { background: #2d2d30; height: 8px; margin: 0; }
QScrollBar::handle:horizontal { background: #5a5a5a; min-width: 20px; border-radius: 4px; margin: 1px; }
QScrollBar::handle:horizontal:hover { background: #888888; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }
/* === SPLITTER === */
QSplitter::handle { background: transparent; }
QSplitter::handle:horizontal { width: 5px; }
QSplitter::handle:vertical { height: 5px; }
QSplitter::handle:hover { background: #569cd6; }
/* === TREE / TABLE hover === */
QTreeWidget::item:hover, QTableWidget::item:hover, QListWidget::item:hover { background-color: #3e3e42; }
/* === BUTTONS === */
QPushButton { background-color: #3c3c3e; color: #d4d4d4; border: 1px solid #5a5a5a; border-radius: 4px; padding: 4px 12px; min-height: 22px; }
QPushButton:hover { background-color: #4a4a4e; border-color: #7a7a7a; }
QPushButton:pressed { background-color: #264f78; border-color: #569cd6; }
QPushButton:default { border-color: #569cd6; }
QToolButton { background-color: transparent; border: 1px solid transparent; border-radius: 3px; padding: 2px 4px; }
QToolButton:hover { background-color: #3e3e42; border-color: #5a5a5a; }
QToolButton:pressed { background-color: #264f78; }
QMenuBar { background-color: #2d2d30; color: #d4d4d4; }
QMenuBar::item:selected { background-color: #3e3e42; }
QMenu { background-color: #2d2d30; color: #d4d4d4; border: 1px solid #555; }
QMenu::item:selected { background-color: #264f78; }
QMenu::item:disabled { color: #5a5a5a; }
QMenu::separator { height: 1px; background: #555; margin: 4px 8px; }
QMenuBar::item:disabled { color: #5a5a5a; }
QPushButton:disabled, QToolButton:disabled { color: #5a5a5a; background-color: #383838; border: 1px solid #444; }
QComboBox:disabled, QLineEdit:disabled, QSpinBox:disabled { color: #5a5a5a; background-color: #333; }
QCheckBox:disabled, QRadioButton:disabled { color: #5a5a5a; }
QStatusBar { background-color: #007acc; color: white; }
)";

// The item rules are split by selection: the pale hover colour is limited to :!selected, and
// :selected:hover, having one more state, outweighs :selected and darkens the row from #0078d4 to
// #006cbe. Selected rows thus keep white text on blue while the mouse is over them. #0078d4 is the
// palette's Highlight (0, 120, 212), #f5f5f7 its Window (245, 245, 247) and #202023 its text
// colour (32, 32, 35). Scroll bars lose their arrow buttons through zero-sized add-line and
// sub-line.
const char* const LIGHT_STYLE_SHEET = R"(QWidget { font-family: 'Segoe UI', sans-serif; font-size: 12px; }
QToolTip { color: #202023; background-color: #ffffe1; border: 1px solid #b8b8bc; padding: 4px 8px; font-size: 11px; }
QGroupBox { border: 1px solid #c7c8cc; border-radius: 4px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px; padding: 0 5px; color: #5f6065; font-size: 11px; }
QTabWidget::pane { border: 1px solid #c7c8cc; }
QTabBar::tab { padding: 4px 12px; border-bottom: 2px solid transparent; }
QTabBar::tab:selected { border-bottom: 2px solid #0078d4; }
QHeaderView::section { background-color: #eceef1; color: #55565a; padding: 4px 6px; border: none; border-bottom: 1px solid #c7c8cc; border-right: 1px solid #d7d8dc; font-size: 11px; }
QScrollBar:vertical { background: #f0f1f3; width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: #b8b9bd; min-height: 20px; border-radius: 4px; margin: 1px; }
QScrollBar::handle:vertical:hover { background: #8e8f94; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar:horizontal { background: #f0f1f3; height: 8px; margin: 0; }
QScrollBar::handle:horizontal { background: #b8b9bd; min-width: 20px; border-radius: 4px; margin: 1px; }
QScrollBar::handle:horizontal:hover { background: #8e8f94; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }
QSplitter::handle { background: transparent; }
QSplitter::handle:horizontal { width: 5px; }
QSplitter::handle:vertical { height: 5px; }
QSplitter::handle:hover { background: #0078d4; }
QTreeWidget::item:hover:!selected, QTableWidget::item:hover:!selected, QListWidget::item:hover:!selected { background-color: #e5f1fb; color: #202023; }
QTreeWidget::item:selected, QTableWidget::item:selected, QListWidget::item:selected { background-color: #0078d4; color: #ffffff; }
QTreeWidget::item:selected:hover, QTableWidget::item:selected:hover, QListWidget::item:selected:hover { background-color: #006cbe; color: #ffffff; }
QPushButton { background-color: #f0f1f3; color: #202023; border: 1px solid #b8b9bd; border-radius: 4px; padding: 4px 12px; min-height: 22px; }
QPushButton:hover { background-color: #e5f1fb; border-color: #7c9fbd; }
QPushButton:pressed { background-color: #cce4f7; border-color: #0078d4; }
QPushButton:default { border-color: #0078d4; }
QToolButton { background-color: transparent; border: 1px solid transparent; border-radius: 3px; padding: 2px 4px; }
QToolButton:hover { background-color: #e5f1fb; border-color: #b8b9bd; }
QToolButton:pressed { background-color: #cce4f7; }
QMenuBar { background-color: #f5f5f7; color: #202023; }
QMenuBar::item:selected { background-color: #e5f1fb; }
QMenu { background-color: #ffffff; color: #202023; border: 1px solid #b8b9bd; }
QMenu::item:selected { background-color: #cce4f7; }
QMenu::item:disabled, QMenuBar::item:disabled { color: #999a9e; }
QMenu::separator { height: 1px; background: #d7d8dc; margin: 4px 8px; }
QPushButton:disabled, QToolButton:disabled { color: #999a9e; background-color: #eeeeef; border: 1px solid #d7d8dc; }
QComboBox:disabled, QLineEdit:disabled, QSpinBox:disabled { color: #999a9e; background-color: #eeeeef; }
QCheckBox:disabled, QRadioButton:disabled { color: #999a9e; }
QStatusBar { background-color: #0078d4; color: white; }
)";

// One palette entry, so that each theme can be written as a plain table.
struct RoleColour {
    QPalette::ColorRole role;
    QColor colour;
};

// Builds on a default-constructed palette: the system scheme must not leak into either theme.
void install(QApplication& app, std::initializer_list<RoleColour> all_groups,
             std::initializer_list<RoleColour> disabled_group, const char* style_sheet) {
    // Changing the style may reset the application palette, so it comes before setPalette; the
    // other way round the theme's colours could be lost.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QPalette palette;
    // Without a group, setColor fills Active, Inactive and Disabled alike.
    for (const auto& [role, colour] : all_groups)
        palette.setColor(role, colour);
    // Runs second to override the Disabled group alone. In the dark theme WindowText is first 212
    // in all three groups, then 127 in Disabled; swapped loops would leave disabled text looking
    // enabled.
    for (const auto& [role, colour] : disabled_group)
        palette.setColor(QPalette::Disabled, role, colour);
    QApplication::setPalette(palette);
    // Replaces the former sheet entirely, so no rule of the other theme lingers. An
    // application-wide sheet reaches open windows as well as later ones.
    app.setStyleSheet(QString::fromUtf8(style_sheet));
}

} // namespace

// Surfaces step up from Base at 30 through Window at about 45 to Button at about 55, so fields
// look sunken and buttons raised. AlternateBase at 33 is barely above Base, enough for striped
// rows. Placeholder grey 140 on Base comes to about 5 : 1, so there is little room to darken it.
void _apply_dark_fusion(QApplication& app) {
    // Shared by the disabled text roles; the disabled Highlight has its own grey, 80, so a
    // selection in a disabled view does not look active.
    const QColor grey(127, 127, 127);
    install(app,
            {
                {QPalette::Window, QColor(45, 45, 48)},
                {QPalette::WindowText, QColor(212, 212, 212)},
                {QPalette::Base, QColor(30, 30, 30)},
                {QPalette::AlternateBase, QColor(33, 33, 33)},
                {QPalette::ToolTipBase, QColor(60, 60, 65)},
                {QPalette::ToolTipText, QColor(212, 212, 212)},
                {QPalette::Text, QColor(212, 212, 212)},
                // At least 4.5 : 1 against Base, like any other text.
                {QPalette::PlaceholderText, QColor(140, 140, 140)},
                {QPalette::Button, QColor(55, 55, 58)},
                {QPalette::ButtonText, QColor(212, 212, 212)},
                {QPalette::BrightText, QColor(255, 51, 51)},
                {QPalette::Link, QColor(86, 156, 214)},
                {QPalette::Highlight, QColor(38, 79, 120)},
                {QPalette::HighlightedText, QColor(240, 240, 240)},
            },
            {
                {QPalette::WindowText, grey},
                {QPalette::Text, grey},
                {QPalette::ButtonText, grey},
                {QPalette::Highlight, QColor(80, 80, 80)},
                {QPalette::HighlightedText, grey},
            },
            DARK_STYLE_SHEET);
}

// Here Base is the brightest surface, white, with Window and Button slightly below it. White
// HighlightedText on Highlight (0, 120, 212) gives about 4.5 : 1, and placeholder text on white
// about 5 : 1, so a lighter blue or grey would cost legibility.
void _apply_light_fusion(QApplication& app) {
    // A little darker than the sheet's #999a9e, which disabled buttons, fields and check boxes use
    // instead; this value serves widgets without such a rule.
    const QColor disabled(145, 145, 150);
    install(app,
            {
                {QPalette::Window, QColor(245, 245, 247)},
                {QPalette::WindowText, QColor(32, 32, 35)},
                {QPalette::Base, QColor(255, 255, 255)},
                {QPalette::AlternateBase, QColor(247, 248, 250)},
                {QPalette::ToolTipBase, QColor(255, 255, 225)},
                {QPalette::ToolTipText, QColor(32, 32, 35)},
                {QPalette::Text, QColor(32, 32, 35)},
                {QPalette::PlaceholderText, QColor(110, 110, 115)},
                {QPalette::Button, QColor(240, 241, 243)},
                {QPalette::ButtonText, QColor(32, 32, 35)},
                {QPalette::BrightText, QColor(190, 25, 25)},
                {QPalette::Link, QColor(0, 102, 184)},
                {QPalette::Highlight, QColor(0, 120, 212)},
                {QPalette::HighlightedText, QColor(255, 255, 255)},
            },
            {
                {QPalette::WindowText, disabled},
                {QPalette::Text, disabled},
                {QPalette::ButtonText, disabled},
                {QPalette::Highlight, QColor(205, 205, 208)},
                {QPalette::HighlightedText, disabled},
            },
            LIGHT_STYLE_SHEET);
}

} // namespace kolmo
