#include "main_window/xml_param_editor.h"
#include "main_window/element_tree_panel.h"

#include "dialogs/guarded_slot.h"

#include "app/appearance_settings.h"
#include "main_window/main_elements_tree_widget.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kolmo {
namespace {

// An entry whose command is not available yet: shown, but greyed out rather than doing nothing.
QAction* add_unavailable(QMenu* menu, const QString& caption, const QString& shortcut = QString()) {
    QAction* action = menu->addAction(caption);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    action->setEnabled(false);
    return action;
}

// One exclusive "light"/"dark" choice, checked from the saved value before anything is connected.
QActionGroup* add_light_dark_choice(QMenu* menu, QObject* owner, const QString& light_caption,
                                    const QString& dark_caption, const QString& saved, QAction*& light,
                                    QAction*& dark) {
    auto* group = new QActionGroup(owner);
    group->setExclusive(true);
    light = menu->addAction(light_caption);
    light->setCheckable(true);
    light->setData(QStringLiteral("light"));
    group->addAction(light);
    dark = menu->addAction(dark_caption);
    dark->setCheckable(true);
    dark->setData(QStringLiteral("dark"));
    group->addAction(dark);
    light->setChecked(saved == u"light");
    dark->setChecked(saved == u"dark");
    return group;
}

} // namespace

void XMLParamEditor::_setup_menus() {
    QMenuBar* menubar = menuBar();

    QMenu* file_menu = menubar->addMenu(QStringLiteral("Файл"));
    QAction* load_action = file_menu->addAction(QStringLiteral("Загрузить библиотеку..."));
    load_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(load_action, &QAction::triggered, this, [this] { load_xml(); });
    QAction* load_folder_action = file_menu->addAction(QStringLiteral("Загрузить папку с библиотеками..."));
    load_folder_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    connect(load_folder_action, &QAction::triggered, this, [this] { load_folder(); });
    // Enabled while at least one library is loaded.
    _menu_actions.add_library_action = add_unavailable(file_menu, QStringLiteral("Добавить библиотеку..."), QStringLiteral("Ctrl+Shift+A"));
    connect(_menu_actions.add_library_action, &QAction::triggered, this, [this] { add_library(); });
    file_menu->addSeparator();
    QAction* save_action = file_menu->addAction(QStringLiteral("Сохранить библиотеки"));
    save_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connect(save_action, &QAction::triggered, this, [this] { save_xml(); });

    QMenu* search_menu = menubar->addMenu(QStringLiteral("Поиск"));
    QAction* filter_action = search_menu->addAction(QStringLiteral("Расширенный фильтр..."));
    filter_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    connect(filter_action, &QAction::triggered, this, [this] { show_advanced_filter(); });
    QAction* clear_filter_action = search_menu->addAction(QStringLiteral("Очистить фильтр"));
    clear_filter_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    connect(clear_filter_action, &QAction::triggered, this, [this] { clear_filter(); });

    // Undo and redo keys reach the window through its event filter, not as shortcuts.
    QMenu* edit_menu = menubar->addMenu(QStringLiteral("Правка"));
    _menu_actions.undo_history_action = add_unavailable(edit_menu, QStringLiteral("Отменить"));
    _menu_actions.redo_history_action = add_unavailable(edit_menu, QStringLiteral("Повторить"));
    _menu_actions.show_history_action = add_unavailable(edit_menu, QStringLiteral("История изменений…"));
    edit_menu->addSeparator();
    QAction* bulk_edit_action = edit_menu->addAction(QStringLiteral("Массовое редактирование..."));
    connect(bulk_edit_action, &QAction::triggered, this, [this] { show_bulk_edit(); });
    connect(edit_menu->addAction(QStringLiteral("Порядок параметров...")), &QAction::triggered, this,
            [this] { show_property_order(); });
    edit_menu->addSeparator();
    QAction* computed_parameter_action = edit_menu->addAction(QStringLiteral("Вычисляемый параметр..."));
    connect(computed_parameter_action, &QAction::triggered, this,
            [this] { run_guarded(this, [this] { create_computed_parameter(); }); });
    connect(edit_menu->addAction(QStringLiteral("Раскладка по папкам...")), &QAction::triggered, this,
            [this] { show_organize_by_param_dialog(); });

    QMenu* view_menu = menubar->addMenu(QStringLiteral("Вид"));
    QMenu* appearance_menu = view_menu->addMenu(QStringLiteral("Оформление"));
    _menu_actions.toggle_model_action = appearance_menu->addAction(QStringLiteral("Показывать окно 3D"));
    _menu_actions.toggle_model_action->setCheckable(true);
    _menu_actions.toggle_model_action->setChecked(_app_settings()->value(SHOW_3D_PANEL_KEY, true).toBool());
    connect(_menu_actions.toggle_model_action, &QAction::triggered, this, &XMLParamEditor::_toggle_model_panel);

    QMenu* theme_menu = appearance_menu->addMenu(QStringLiteral("Тема"));
    QActionGroup* theme_group = add_light_dark_choice(theme_menu, this, QStringLiteral("Светлая"), QStringLiteral("Тёмная"),
                                                      _saved_ui_theme(), _menu_actions.light_theme_action, _menu_actions.dark_theme_action);
    connect(theme_group, &QActionGroup::triggered, this,
            [this](QAction* action) { _set_ui_theme(action->data().toString()); });

    QMenu* background_menu = appearance_menu->addMenu(QStringLiteral("Фон окна 3D"));
    QActionGroup* background_group =
        add_light_dark_choice(background_menu, this, QStringLiteral("Светлый фон"), QStringLiteral("Тёмный фон"),
                              _saved_3d_background(), _menu_actions.light_viewer_background_action,
                              _menu_actions.dark_viewer_background_action);
    connect(background_group, &QActionGroup::triggered, this,
            [this](QAction* action) { _set_3d_background(action->data().toString()); });

    view_menu->addSeparator();
    // The tree is built after the menus, so it is looked up when the action runs.
    connect(view_menu->addAction(QStringLiteral("Свернуть структуру")), &QAction::triggered, this, [this] {
        if (_tree_panel->tree_elems())
            _tree_panel->tree_elems()->collapseAll();
    });
    connect(view_menu->addAction(QStringLiteral("Развернуть структуру")), &QAction::triggered, this, [this] {
        if (_tree_panel->tree_elems())
            _tree_panel->tree_elems()->expandAll();
    });

    QMenu* import_menu = menubar->addMenu(QStringLiteral("Загрузка"));
    connect(import_menu->addAction(QStringLiteral("Добавить элементы из CSV/XLSX...")), &QAction::triggered, this,
            [this] { run_guarded(this, [this] { _show_import_elements_dialog(); }); });

    QMenu* help_menu = menubar->addMenu(QStringLiteral("Справка"));
    connect(help_menu->addAction(QStringLiteral("Резервные копии библиотек…")), &QAction::triggered, this,
            [this] { _open_library_backups(); });
    help_menu->addSeparator();
    connect(help_menu->addAction(QStringLiteral("О программе…")), &QAction::triggered, this,
            [this] { _show_about_dialog(); });
}

} // namespace kolmo
