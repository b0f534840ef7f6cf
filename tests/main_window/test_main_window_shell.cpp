// The main window as a user meets it right after start: layout, panels, menus, the 3D pane
// switch and the appearance choices.
#include "app/appearance_settings.h"
#include "shell/appearance.h"
#include "main_window/element_tree_panel.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/new_elem_border_delegate.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/model_preview_panel.h"
#include "main_window/xml_param_editor.h"
#include "main_window/properties_panel.h"
#include "models3d/model_viewer_probe.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "support/isolated_user_dirs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace kolmo;
using namespace kolmo::test;

namespace {

// Checks a freshly built main window by reading its widgets back and comparing them with expected
// values, without loading a library. The helpers here flatten menus and tree headers into string
// lists, so one comparison covers captions, order, shortcuts and state together. Tests build their
// own XMLParamEditor, so widget state does not carry over. What does carry over is the settings
// file, which is removed before each test, and the properties on qApp, which are not reset. A test
// that needs stored settings has to write them before it constructs the window.
QMenu* menu_at(QMenu* parent_or_null, QMenuBar* bar, const QString& title) {
    const QList<QAction*> actions = parent_or_null ? parent_or_null->actions() : bar->actions();
    for (QAction* a : actions)
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// "Вид/Оформление/Тема" -> that submenu.
QMenu* menu_by_path(XMLParamEditor& win, const QString& path) {
    // Null means "search the menu bar". For "Вид/Оформление" the first step looks in the bar and
    // the second in the menu of "Вид".
    QMenu* menu = nullptr;
    for (const QString& title : path.split(QLatin1Char('/'))) {
        menu = menu_at(menu, win.menuBar(), title);
        // A missing step has to end the search here. With a null menu the next round would start
        // from the menu bar again, so a path with a wrong first part could still find a top-level
        // menu.
        if (!menu)
            return nullptr;
    }
    return menu;
}

// The caption must match exactly, and an absent one gives null. Submenus are not searched.
QAction* action_in(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// One line per entry: caption, shortcut, state; "—" for a separator, "▸" after a submenu.
QStringList describe(QMenu* menu) {
    // The suffixes are added in a fixed order: submenu, shortcut, disabled, check mark. The
    // expected lists depend on that order, since they are compared as whole strings.
    QStringList lines;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            lines << QStringLiteral("—");
            continue;
        }
        QString line = a->text();
        if (a->menu())
            line += QStringLiteral(" ▸");
        // PortableText gives the same "Ctrl+S" on every platform and in every language, where the
        // native form could differ. A shortcut that is only written into the caption after a tab
        // stays part of the text and gets no brackets.
        if (!a->shortcut().isEmpty())
            line += QStringLiteral(" [") + a->shortcut().toString(QKeySequence::PortableText) + QLatin1Char(']');
        if (!a->isEnabled())
            line += QStringLiteral(" (off)");
        // An entry that is not checkable gets neither mark, so losing the checkable flag changes
        // the line just as a wrong check state does.
        if (a->isCheckable())
            line += a->isChecked() ? QStringLiteral(" (x)") : QStringLiteral(" ( )");
        lines << line;
    }
    return lines;
}

// Goes by the tree's own column count, so an extra or missing column changes the length of the
// list and fails the comparison.
QStringList header_labels(QTreeWidget* tree) {
    QStringList labels;
    for (int c = 0; c < tree->columnCount(); ++c)
        labels << tree->headerItem()->text(c);
    return labels;
}

// Leaves out widgets nested deeper, so a count made with it covers only what the given widget
// holds itself.
template <class T> QList<T*> direct_children(QWidget* w) { return w->findChildren<T*>(Qt::FindDirectChildrenOnly); }

} // namespace

// Qt Test finds the private slots through the meta object and runs them in the order of
// declaration. A slot ending in _data fills the table of the slot it is named after, which then
// runs once per row. The directories are a member, so they exist before the first slot and outlive
// every window.
class MainWindowShellTest : public QObject {
    Q_OBJECT

    IsolatedUserDirs dirs;

    // Replaces the whole settings file with the given text. QVERIFY expands to a plain return on
    // failure, which is why this helper has to be void.
    void write_settings(const QByteArray& ini) {
        // QFile creates a file but not its folder, and on a first run the folder may not exist
        // yet.
        QDir().mkpath(QFileInfo(dirs.settings_file()).absolutePath());
        QFile f(dirs.settings_file());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The data reaches the disk when the QFile is destroyed at the end of this function, so a
        // window built after the call sees the full text.
        f.write(ini);
    }

private slots:
    // Runs once before all tests. The directories have to be switched first, because the two calls
    // after that read saved settings.
    void initTestCase() {
        dirs.apply_to_current_process();
        _apply_ui_theme(*qApp, _saved_ui_theme());
        _apply_3d_background(*qApp, _saved_3d_background());
    }

    // Runs before each test and before each data row, so every row starts from defaults. Removing
    // a file that is not there just returns false, which does not matter here.
    void init() { QFile::remove(dirs.settings_file()); }

    // The structure is checked on the hidden window, the pane sizes only after it is shown,
    // because a splitter hands out its real sizes during layout.
    void window_frame_and_panes() {
        XMLParamEditor win;
        QCOMPARE(win.windowTitle(), QStringLiteral("Редактор библиотек KOLMO"));
        QCOMPARE(win.size(), QSize(1400, 850));
        // Constructing the window must not show it; that is left to the caller.
        QVERIFY(!win.isVisible());

        QLayout* main_layout = win.centralWidget()->layout();
        QCOMPARE(main_layout->contentsMargins(), QMargins(4, 4, 4, 4));
        QCOMPARE(main_layout->spacing(), 4);
        // The splitter is the only item in the central layout, so all panes are reached through
        // it.
        QCOMPARE(main_layout->count(), 1);
        QCOMPARE(main_layout->itemAt(0)->widget(), win.main_splitter());

        QSplitter* main_splitter = win.main_splitter();
        QCOMPARE(main_splitter->orientation(), Qt::Horizontal);
        QCOMPARE(main_splitter->handleWidth(), 5);
        QCOMPARE(main_splitter->count(), 3);
        // The left column is itself a splitter. The cast gives null for any other widget, and the
        // check after it stops the test before null is used.
        auto* left = qobject_cast<QSplitter*>(main_splitter->widget(0));
        QVERIFY(left);
        QCOMPARE(left->orientation(), Qt::Vertical);
        QCOMPARE(left->count(), 2);
        QCOMPARE(qobject_cast<QGroupBox*>(left->widget(0))->title(), QStringLiteral("Элементы"));
        // Compares addresses: the group returned by the accessor has to be the very widget that
        // sits in the splitter.
        QCOMPARE(left->widget(1), &win.filtered_group());
        QCOMPARE(win.filtered_group().title(), QStringLiteral("Отфильтрованные элементы (0)"));
        QCOMPARE(qobject_cast<QGroupBox*>(main_splitter->widget(1))->title(), QStringLiteral("Свойства выбранного элемента"));
        QCOMPARE(main_splitter->widget(2), win.model_group());
        QCOMPARE(win.model_group()->title(), QStringLiteral("Предпросмотр модели"));

        QLayout* model_layout = win.model_group()->layout();
        QCOMPARE(model_layout->contentsMargins(), QMargins(4, 4, 4, 4));
        QCOMPARE(model_layout->itemAt(0)->widget(), win.model_group()->toggle_connections_btn);
        QCOMPARE(model_layout->itemAt(1)->widget(), win.model_viewer());

        win.show();
        // Sizes read before the window is exposed could still be the ones from before the first
        // layout.
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // The outer panes start equal (350 each, scaled); the left column 400 : 300.
        const QList<int> sizes = main_splitter->sizes();
        // Two pixels are allowed for rounding when the width is shared out. On failure the three
        // widths are printed, as the bare condition would not show them.
        QVERIFY2(qAbs(sizes[0] - sizes[2]) <= 2 && sizes[1] >= sizes[0],
                 qPrintable(QStringLiteral("%1 %2 %3").arg(sizes[0]).arg(sizes[1]).arg(sizes[2])));
        const QList<int> left_sizes = left->sizes();
        // The ratio is cross-multiplied to stay in integers. Heights of 400 and 300 give 120000 -
        // 120000 = 0. One pixel moved between the panes (401 and 299) gives 120300 - 119600 = 700,
        // within the limit of 1200; two pixels give 1400 and fail.
        QVERIFY(qAbs(left_sizes[0] * 300 - left_sizes[1] * 400) <= 400 * 3);
    }

    // The status bar is there from the start: its first message moves nothing.
    void status_bar_from_the_start() {
        XMLParamEditor win;
        // Has to come before the first call of statusBar(), because QMainWindow creates a missing
        // bar on that call and the check would then always pass.
        QVERIFY(win.findChild<QStatusBar*>());
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QVERIFY(win.statusBar()->isVisible());
        // Taken before the message, as the reference for the comparison at the end.
        const QRect panes = win.centralWidget()->geometry();
        // The time limit of 3500 ms is long enough for the message to be still on show when the
        // geometry is compared.
        win.statusBar()->showMessage(QStringLiteral("Значение параметра изменено: 1"), 3500);
        // Layout changes arrive as posted events. Without handling them here a shift of the panes
        // would go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(win.centralWidget()->geometry(), panes);
    }

    // The whole list is compared, so an added, missing or moved menu fails as well as a renamed
    // one.
    void menu_bar_order() {
        XMLParamEditor win;
        QStringList titles;
        for (QAction* a : win.menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, QStringList({QStringLiteral("Файл"), QStringLiteral("Поиск"), QStringLiteral("Правка"),
                                      QStringLiteral("Вид"), QStringLiteral("Загрузка"), QStringLiteral("Справка")}));
    }

    // Entries whose commands are not available yet are greyed out, never silent.
    void menu_entries_data() {
        // The path is resolved by menu_by_path, and the entries are written in the notation of
        // describe.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("Файл") << QStringLiteral("Файл")
                              << QStringList{QStringLiteral("Загрузить библиотеку... [Ctrl+O]"),
                                             QStringLiteral("Загрузить папку с библиотеками... [Ctrl+Shift+O]"),
                                             QStringLiteral("Добавить библиотеку... [Ctrl+Shift+A] (off)"),
                                             QStringLiteral("—"), QStringLiteral("Сохранить библиотеки [Ctrl+S]")};
        QTest::newRow("Поиск") << QStringLiteral("Поиск")
                               << QStringList{QStringLiteral("Расширенный фильтр... [Ctrl+F]"),
                                              QStringLiteral("Очистить фильтр [Ctrl+Shift+F]")};
        // Undo and redo carry their keys in the caption after a tab, so they show no bracketed
        // shortcut. Both are off, as a new window has nothing to undo or redo.
        QTest::newRow("Правка") << QStringLiteral("Правка")
                                << QStringList{QStringLiteral("Отменить\tCtrl+Z (off)"), QStringLiteral("Повторить\tCtrl+Y / Ctrl+Shift+Z (off)"),
                                               QStringLiteral("История изменений… (off)"), QStringLiteral("—"),
                                               QStringLiteral("Массовое редактирование..."),
                                               QStringLiteral("Порядок параметров..."), QStringLiteral("—"),
                                               QStringLiteral("Вычисляемый параметр..."),
                                               QStringLiteral("Раскладка по папкам...")};
        // Only the submenu's own line is expected here; describe does not go into it, so its
        // contents have rows of their own.
        QTest::newRow("Вид") << QStringLiteral("Вид")
                             << QStringList{QStringLiteral("Оформление ▸"), QStringLiteral("—"),
                                            QStringLiteral("Свернуть структуру"), QStringLiteral("Развернуть структуру")};
        // With no settings stored the 3D pane is on, and the next two rows expect the dark choice
        // for both theme and background.
        QTest::newRow("Оформление") << QStringLiteral("Вид/Оформление")
                                    << QStringList{QStringLiteral("Показывать окно 3D (x)"), QStringLiteral("Тема ▸"),
                                                   QStringLiteral("Фон окна 3D ▸")};
        QTest::newRow("Тема") << QStringLiteral("Вид/Оформление/Тема")
                              << QStringList{QStringLiteral("Светлая ( )"), QStringLiteral("Тёмная (x)")};
        QTest::newRow("Фон окна 3D") << QStringLiteral("Вид/Оформление/Фон окна 3D")
                                     << QStringList{QStringLiteral("Светлый фон ( )"), QStringLiteral("Тёмный фон (x)")};
        QTest::newRow("Загрузка") << QStringLiteral("Загрузка")
                                  << QStringList{QStringLiteral("Добавить элементы из CSV/XLSX...")};
        QTest::newRow("Справка") << QStringLiteral("Справка")
                                 << QStringList{QStringLiteral("Резервные копии библиотек…"), QStringLiteral("—"),
                                                QStringLiteral("О программе…")};
    }
    void menu_entries() {
        QFETCH(QString, path);
        QFETCH(QStringList, entries);
        XMLParamEditor win;
        QMenu* menu = menu_by_path(win, path);
        // describe uses the pointer without a check, so a path that leads nowhere has to stop the
        // test here.
        QVERIFY(menu);
        QCOMPARE(describe(menu), entries);
        // Building the menus stores nothing.
        QVERIFY(!QFileInfo::exists(dirs.settings_file()));
    }

    void saved_choices_are_checked_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("theme_entries");
        QTest::addColumn<QStringList>("background_entries");
        // The value is matched without regard to case, so "Light" counts. No background is stored,
        // and it takes the light one from the theme.
        QTest::newRow("light theme, background follows")
            << QByteArray("[appearance]\ntheme=Light\n")
            << QStringList{QStringLiteral("Светлая (x)"), QStringLiteral("Тёмная ( )")}
            << QStringList{QStringLiteral("Светлый фон (x)"), QStringLiteral("Тёмный фон ( )")};
        // A stored background wins over the theme: the theme is light, yet the dark background is
        // checked.
        QTest::newRow("light theme, own dark background")
            << QByteArray("[appearance]\ntheme=light\n3d_background=dark\n")
            << QStringList{QStringLiteral("Светлая (x)"), QStringLiteral("Тёмная ( )")}
            << QStringList{QStringLiteral("Светлый фон ( )"), QStringLiteral("Тёмный фон (x)")};
        // The quotes keep the trailing blank, so the value is not exactly "light" and the theme
        // ends up dark. The background value is neither of the two words, and dark is checked
        // there too.
        QTest::newRow("odd values")
            << QByteArray("[appearance]\ntheme=\"light \"\n3d_background=1\n")
            << QStringList{QStringLiteral("Светлая ( )"), QStringLiteral("Тёмная (x)")}
            << QStringList{QStringLiteral("Светлый фон ( )"), QStringLiteral("Тёмный фон (x)")};
    }
    void saved_choices_are_checked() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, theme_entries);
        QFETCH(QStringList, background_entries);
        // Must come before the window is built, because the check marks are expected to be right
        // as soon as it exists.
        write_settings(ini);
        XMLParamEditor win;
        QCOMPARE(describe(menu_by_path(win, QStringLiteral("Вид/Оформление/Тема"))), theme_entries);
        QCOMPARE(describe(menu_by_path(win, QStringLiteral("Вид/Оформление/Фон окна 3D"))), background_entries);
    }

    // A choice has to show in several places at once: the check marks, the settings file, the
    // property on qApp and the open viewer. The test goes through them after each trigger.
    void choosing_a_theme_applies_and_stores_it() {
        HAS_MODEL_VIEWER = true;   // a preview with its 3D view, as after a successful probe
        XMLParamEditor win;
        // The flag is global and is raised only while the constructor runs. Windows built by later
        // tests must not inherit it.
        HAS_MODEL_VIEWER = false;
        win.menu_actions().light_theme_action->trigger();
        QVERIFY(win.menu_actions().light_theme_action->isChecked());
        // Checking one theme has to uncheck the other, as the two are alternatives.
        QVERIFY(!win.menu_actions().dark_theme_action->isChecked());
        QCOMPARE(_app_settings()->value(THEME_KEY).toString(), QStringLiteral("light"));
        QCOMPARE(qApp->property(UI_THEME_PROPERTY).toString(), QStringLiteral("light"));
        // The label takes the light theme's text colour in the window that is already open,
        // without a restart.
        QCOMPARE(win.model_viewer()->info_label()->styleSheet(), QStringLiteral("color: #666666;"));
        // The 3D background stays as it was and is not stored by a theme change.
        QCOMPARE(win.model_viewer()->background_theme(), QStringLiteral("dark"));
        QVERIFY(!_app_settings()->contains(BACKGROUND_3D_KEY));

        // Now the background is chosen on its own, and from here on its key is stored beside the
        // theme's.
        win.menu_actions().light_viewer_background_action->trigger();
        QCOMPARE(_app_settings()->value(BACKGROUND_3D_KEY).toString(), QStringLiteral("light"));
        QCOMPARE(qApp->property(VIEWER_BACKGROUND_PROPERTY).toString(), QStringLiteral("light"));
        QCOMPARE(win.model_viewer()->background_theme(), QStringLiteral("light"));

        // The entry already checked keeps its mark and is applied again.
        _app_settings()->remove(THEME_KEY);
        // The key was removed just before, so finding "light" again proves that the command ran.
        // Triggering an entry that is already checked may change no check state, so a handler that
        // waits for such a change would miss it.
        win.menu_actions().light_theme_action->trigger();
        QVERIFY(win.menu_actions().light_theme_action->isChecked());
        QCOMPARE(_app_settings()->value(THEME_KEY).toString(), QStringLiteral("light"));

        // Goes back to dark at the end as well. The properties on qApp outlive this window, and
        // init does not reset them.
        win.menu_actions().dark_theme_action->trigger();
        win.menu_actions().dark_viewer_background_action->trigger();
        QCOMPARE(qApp->property(UI_THEME_PROPERTY).toString(), QStringLiteral("dark"));
        QCOMPARE(_app_settings()->value(BACKGROUND_3D_KEY).toString(), QStringLiteral("dark"));
    }

    // The blocks make sure that each window is destroyed before the next step, so the state can
    // pass from one to the next only through the settings file.
    void model_pane_follows_the_stored_switch() {
        {
            XMLParamEditor win;
            win.show();
            QVERIFY(QTest::qWaitForWindowExposed(&win));
            // Nothing is stored at this point, so this is the default: the pane is shown and its
            // entry is checked.
            QVERIFY(win.menu_actions().toggle_model_action->isChecked());
            QVERIFY(win.model_group()->isVisible());
        }
        // Written between two windows, so that the second one finds the switch off when it is
        // built.
        write_settings("[appearance]\nshow_3d_panel=false\n");
        {
            XMLParamEditor win;
            win.show();
            QVERIFY(QTest::qWaitForWindowExposed(&win));
            QVERIFY(!win.menu_actions().toggle_model_action->isChecked());
            QVERIFY(!win.model_group()->isVisible());
            // Only the 3D pane may disappear; the two others stay visible in the same splitter.
            QVERIFY(win.main_splitter()->widget(0)->isVisible());
            QVERIFY(win.main_splitter()->widget(1)->isVisible());

            win.menu_actions().toggle_model_action->trigger();
            QVERIFY(win.model_group()->isVisible());
            // The file held false before the trigger, so true can only come from this change.
            QCOMPARE(_app_settings()->value(SHOW_3D_PANEL_KEY).toBool(), true);
            win.menu_actions().toggle_model_action->trigger();
            QVERIFY(!win.model_group()->isVisible());
            QCOMPARE(_app_settings()->value(SHOW_3D_PANEL_KEY).toBool(), false);
        }
        // This window starts from the false that the last trigger stored, not from the text
        // written by hand above.
        XMLParamEditor restarted;
        QVERIFY(!restarted.menu_actions().toggle_model_action->isChecked());
        // The window is never shown, so isVisible would be false for every child. isHidden tells
        // whether the pane itself was hidden.
        QVERIFY(restarted.model_group()->isHidden());
    }

    void tree_commands_collapse_and_expand_everything() {
        XMLParamEditor win;
        QMenu* view = menu_by_path(win, QStringLiteral("Вид"));
        action_in(view, QStringLiteral("Развернуть структуру"))->trigger();   // nothing loaded: nothing happens
        // Rows are added by hand instead of loading a library. Each item is given its parent on
        // construction, which also makes the parent its owner.
        auto* library = new QTreeWidgetItem(win.tree_panel().tree_elems(), {QStringLiteral("lib.libx")});
        auto* folder = new QTreeWidgetItem(library, {QStringLiteral("Папка")});
        // The leaf gives the folder a child, so that there is something to expand at the second
        // level.
        new QTreeWidgetItem(folder, {QStringLiteral("Элемент")});
        action_in(view, QStringLiteral("Развернуть структуру"))->trigger();
        QVERIFY(library->isExpanded() && folder->isExpanded());
        action_in(view, QStringLiteral("Свернуть структуру"))->trigger();
        // The folder is checked on its own: collapsing just the library would hide the folder but
        // leave it marked as expanded.
        QVERIFY(!library->isExpanded() && !folder->isExpanded());
    }

    void elements_panel() {
        XMLParamEditor win;
        QCOMPARE(win.tree_panel().search_le()->placeholderText(), QStringLiteral("Поиск по имени элемента..."));
        // A shared parent shows that the search field and the tree sit in the same group.
        QCOMPARE(win.tree_panel().search_le()->parentWidget(), win.tree_panel().tree_elems()->parentWidget());
        MainElementsTreeWidget* tree = win.tree_panel().tree_elems();
        // The tree points back at its panel, and it has to be the panel of this window.
        QCOMPARE(tree->panel, &win.tree_panel());
        QCOMPARE(header_labels(tree), QStringList({QStringLiteral("Наименование"), QStringLiteral("GUID")}));
        QHeaderView* header = tree->header();
        // With stretching on, the last column would fill the free space and its width of 350
        // checked here would not hold.
        QVERIFY(!header->stretchLastSection());
        QCOMPARE(header->sectionSize(0), 350);
        QCOMPARE(header->sectionSize(1), 350);
        QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
        QCOMPARE(header->sectionResizeMode(1), QHeaderView::Interactive);
        QCOMPARE(header->minimumSectionSize(), 50);
        QCOMPARE(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        // With sorting off, rows keep the order in which they were inserted.
        QVERIFY(!tree->isSortingEnabled());
        QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
        QVERIFY(qobject_cast<NewElemBorderDelegate*>(tree->itemDelegate()));
        // setItemDelegate does not take ownership, so the delegate needs the tree as its parent to
        // be deleted along with it.
        QCOMPARE(tree->itemDelegate()->parent(), tree);
        QCOMPARE(tree->toolTip(), QStringLiteral("Перетащите на папку или библиотеку, чтобы перенести внутрь. "
                                                 "Перенос требует подтверждения."));
        // InternalMove accepts only drags that start in this same view, and moves the rows instead
        // of copying them.
        QCOMPARE(tree->dragDropMode(), QAbstractItemView::InternalMove);
        QCOMPARE(tree->defaultDropAction(), Qt::MoveAction);
        QVERIFY(tree->dragEnabled());
        QVERIFY(tree->acceptDrops());
        QVERIFY(!tree->showDropIndicator());
    }

    void filtered_elements_panel() {
        XMLParamEditor win;
        QTreeWidget* list = win.filtered_group().filtered_tree;
        QCOMPARE(list->parentWidget(), &win.filtered_group());
        QCOMPARE(header_labels(list), QStringList({QStringLiteral("Наименование"), QStringLiteral("GUID"), QStringLiteral("Путь")}));
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->contextMenuPolicy(), Qt::CustomContextMenu);
        // Unlike in the elements tree, the last column, the path, takes up the remaining width.
        QVERIFY(list->header()->stretchLastSection());
        QVERIFY(!list->isSortingEnabled());

        const QList<QToolBar*> bars = direct_children<QToolBar>(&win.filtered_group());
        QCOMPARE(bars.size(), 1);
        QToolBar* bar = bars.first();
        // Index 1 puts the toolbar in second place in the group's layout.
        QCOMPARE(win.filtered_group().layout()->itemAt(1)->widget(), bar);
        QCOMPARE(bar->iconSize(), QSize(16, 16));
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QStringList contents;
        for (QAction* a : bar->actions()) {
            // Separators are handled first, because the cast to QToolButton is meant only for real
            // commands.
            if (a->isSeparator()) {
                contents << QStringLiteral("—");
                continue;
            }
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            // The style would put an icon beside the text, but none is set, so the buttons show
            // text only.
            QVERIFY(button && button->icon().isNull());
            // Each button becomes "text | tooltip", with "(off)" added if it is disabled. None of
            // the expected lines has that mark, so the buttons are enabled even with an empty
            // list.
            contents << button->text() + QStringLiteral(" | ") + button->toolTip() +
                            (button->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        QCOMPARE(contents, QStringList({QStringLiteral("Экспорт XLSX | Экспорт отфильтрованных элементов в Excel"),
                                        QStringLiteral("Импорт XLSX | Импорт параметров из Excel"),
                                        QStringLiteral("—"),
                                        QStringLiteral("Сводка | Группировка и сводка по параметрам")}));
    }

    void properties_panel() {
        XMLParamEditor win;
        QTreeWidget* tree = win.properties_panel().tree_props();
        QCOMPARE(header_labels(tree), QStringList({QStringLiteral("Параметр"), QStringLiteral("Тип"),
                                                   QStringLiteral("Значение"), QStringLiteral("Тег")}));
        QCOMPARE(tree->topLevelItemCount(), 0);
        QHeaderView* header = tree->header();
        // Only three of the four columns have a fixed expectation. The last one stretches, so its
        // width depends on the window.
        const int widths[] = {190, 42, 170};
        for (int c = 0; c < 3; ++c)
            QCOMPARE(header->sectionSize(c), widths[c]);
        QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
        // The type column is the one that the user cannot resize.
        QCOMPARE(header->sectionResizeMode(1), QHeaderView::Fixed);
        QCOMPARE(header->sectionResizeMode(2), QHeaderView::Interactive);
        QVERIFY(header->stretchLastSection());
        QCOMPARE(header->minimumSectionSize(), 34);
        QCOMPARE(tree->headerItem()->toolTip(1), QStringLiteral("Тип редактора значения и состояние свойства в KOLMO"));
        QCOMPARE(tree->iconSize(), QSize(34, 16));
        QCOMPARE(tree->indentation(), 15);
        QVERIFY(tree->rootIsDecorated() && tree->uniformRowHeights());
        QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);

        QCOMPARE(win.properties_panel().param_filter_le()->placeholderText(), QStringLiteral("Фильтр параметра"));
        QCOMPARE(win.properties_panel().value_filter_le()->placeholderText(), QStringLiteral("Фильтр значения"));
        QCOMPARE(win.properties_panel().krvt_type_combo()->count(), 0);
        QCOMPARE(win.properties_panel().krvt_type_combo()->minimumWidth(), 200);
        QCOMPARE(win.properties_panel().krvt_type_combo()->styleSheet(), QStringLiteral("font-weight: bold; color: #569cd6;"));
        // Building the panel must leave this flag off.
        QVERIFY(!win.properties_panel().krvt_updating());

        QWidget* group = tree->parentWidget();
        QStringList labels;
        // findChildren returns widgets in the order in which they became children, so the expected
        // list fixes that order too.
        for (QLabel* label : group->findChildren<QLabel*>())
            labels << label->text();
        QCOMPARE(labels, QStringList({QStringLiteral("Параметр:"), QStringLiteral("Значение:"), QStringLiteral("KRVT тип:")}));
        QStringList buttons;
        // Only the paste button is off in a new window; the other three are enabled although no
        // element is selected.
        for (QPushButton* b : group->findChildren<QPushButton*>())
            buttons << b->text() + (b->isEnabled() ? QString() : QStringLiteral(" (off)"));
        QCOMPARE(buttons, QStringList({QStringLiteral("Добавить"), QStringLiteral("Редактировать"),
                                       QStringLiteral("Удалить"), QStringLiteral("Вставить параметры (off)")}));
        QCOMPARE(win.properties_panel().btn_paste_props()->toolTip(), QStringLiteral("Вставить скопированные параметры/группу в текущий элемент"));
    }

    void connection_points_switch() {
        XMLParamEditor win;
        QPushButton* button = win.model_group()->toggle_connections_btn;
        // The switch starts off, so the first click turns the points on.
        QVERIFY(button->isCheckable() && !button->isChecked());
        QCOMPARE(button->text(), QStringLiteral("⚫ Точки подключения"));
        QCOMPARE(button->toolTip(), QStringLiteral("Показать/скрыть точки подключения (объекты с именем начинающимся на '-')"));
        button->click();
        QCOMPARE(button->text(), QStringLiteral("🟢 Точки подключения"));
        // The viewer is asked as well as the button, since the caption alone could change without
        // any effect on the view.
        QVERIFY(win.model_viewer()->connection_points_visible());
        button->click();
        QCOMPARE(button->text(), QStringLiteral("⚫ Точки подключения"));
        QVERIFY(!win.model_viewer()->connection_points_visible());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(MainWindowShellTest)
#include "test_main_window_shell.moc"
