// The element tree's right-click menu: the entries that fit the clicked row and the selection.
#include "dialogs/plain_message_box.h"
#include "main_window/xml_param_editor.h"
#include "main_window/element_tree_panel.h"
#include "dialogs/guarded_slot.h"

#include "app/error.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/model_preview_panel.h"
#include "main_window/properties_panel.h"
#include "dialogs/tree_rows.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

namespace kolmo {

namespace {

// The count is appended from two upwards: with n = 3 "Удалить" becomes "Удалить (3)", while 0 or 1
// leaves the caption as it is.
QString counted(const QString& caption, qsizetype n) {
    return n > 1 ? caption + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') : caption;
}

} // namespace

void XMLParamEditor::_connect_tree_context_menu() {
    // Qt emits customContextMenuRequested under this policy; with the default one the connection
    // below would stay silent.
    _tree_panel->tree_elems()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_tree_panel->tree_elems(), &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { _on_main_tree_context_menu(pos); });
}

// Settles the selection before the menu is built. A click on a row outside the selection makes
// that row the whole selection, a click inside it keeps a multiple selection for the bulk entries,
// and a click on empty space returns null and changes nothing.
QTreeWidgetItem* XMLParamEditor::_context_menu_clicked_row(const QPoint& pos) {
    QTreeWidgetItem* item = _tree_panel->tree_elems()->itemAt(pos);
    if (item && !item->isSelected()) {
        // Clearing after the current row has moved wipes whatever setCurrentItem selected by
        // itself, and the explicit select then leaves exactly this row.
        _tree_panel->tree_elems()->setCurrentItem(item);
        _tree_panel->tree_elems()->clearSelection();
        item->setSelected(true);
    }
    return item;
}

// Builds the menu without showing it. The clicked row decides the single-row entries and the
// selection decides the bulk ones; the commands capture rows by value because they run after this
// method has returned.
XMLParamEditor::TreeContextMenu XMLParamEditor::_build_main_tree_context_menu(
    QTreeWidgetItem* item, const QList<QTreeWidgetItem*>& selected_items) {
    TreeContextMenu out{std::make_unique<QMenu>(this), {}};
    QMenu* menu = out.menu.get();
    // Pairs a new action with its command in the map, and returns the action so that an entry can
    // be disabled afterwards.
    const auto add = [&](const QString& caption, std::function<void()> command) {
        QAction* action = menu->addAction(caption);
        out.commands.insert(action, std::move(command));
        return action;
    };

    const QString kind = tree_row_kind(item);
    const bool on_folder = kind == ROW_KIND_FOLDER;
    const bool on_library = kind == ROW_KIND_FILE;

    QList<QTreeWidgetItem*> element_rows;
    QList<QTreeWidgetItem*> folders_to_filter;
    // An empty selection must not count as deletable, and one row of another kind is enough to end
    // it: two elements and a library give false, so neither delete nor copy is offered.
    bool all_deletable = !selected_items.isEmpty();
    for (QTreeWidgetItem* row : selected_items) {
        const QString k = tree_row_kind(row);
        if (k == ROW_KIND_ITEM)
            element_rows.append(row);
        else if (k == ROW_KIND_FOLDER || k == ROW_KIND_FILE)
            folders_to_filter.append(row);
        all_deletable = all_deletable && (k == ROW_KIND_ITEM || k == ROW_KIND_FOLDER);
    }

    add(QStringLiteral("Свернуть всё"), [this] { _tree_panel->tree_elems()->collapseAll(); });
    if (on_folder || on_library)
        add(QStringLiteral("Создать папку…"), [this, item] { _tree_panel->_create_folder_under_tree_item(item); });
    if (on_folder)
        add(QStringLiteral("Переименовать папку…"), [this, item] { _tree_panel->_rename_folder_item(item); });
    if (kind == ROW_KIND_ITEM) {
        add(QStringLiteral("Переименовать элемент…"), [this, item] { _tree_panel->_rename_element_item(item); });
        // The submenu is handed the same command map, so its choices can be carried out like the
        // entries added here.
        _model_group->_add_model_submenu(*out.menu, out.commands, item);
    }
    if (all_deletable)
        add(counted(QStringLiteral("Удалить"), selected_items.size()),
            [this, selected_items] { _tree_panel->_delete_tree_items(selected_items); });
    menu->addSeparator();
    if (all_deletable)
        add(counted(QStringLiteral("Копировать"), selected_items.size()),
            [this, selected_items] { _copy_tree_items(selected_items); });
    // The entry stays visible but greyed while there is no copy buffer.
    if (on_folder || on_library)
        add(QStringLiteral("Вставить"), [this, item] { _paste_tree_items(item); })->setEnabled(copy_buffer_ != nullptr);

    if (!element_rows.isEmpty()) {
        const QString label = !_props_panel->props_copy_buffer() ? QStringLiteral("параметр или группу параметров")
                                                  : _props_panel->props_copy_buffer()->label.value_or(QStringLiteral("параметры"));
        QAction* paste_props = add(
            QStringLiteral("Вставить ") + label + QStringLiteral(" в выбранные элементы (") +
                QString::number(element_rows.size()) + QLatin1Char(')'),
            [this, element_rows] {
                // The rows are turned into elements when the command runs, so the row pointers
                // must still be valid then.
                QList<xml::ElementPtr> target_elements;
                for (QTreeWidgetItem* row : element_rows)
                    target_elements.append(tree_row_element(row));
                _props_panel->_paste_props_to_elements(target_elements, QStringLiteral("выбранные элементы основного дерева"));
            });
        paste_props->setEnabled(_props_panel->props_copy_buffer().has_value());
    }

    // Tells the filter entries whether a separator already stands above them. With a folder
    // clicked, the type entry's separator serves them too; with an element clicked and just two
    // elements selected, the last block draws its own.
    bool separated = false;
    if (on_folder || on_library) {
        menu->addSeparator();
        separated = true;
        add(QStringLiteral("Назначить тип KRVT…"), [this, item] { _tree_panel->_assign_krvt_type_to_folder(item); });
    }
    if (!folders_to_filter.isEmpty()) {
        if (!separated)
            menu->addSeparator();
        separated = true;
        add(counted(QStringLiteral("Отфильтровать содержимое"), folders_to_filter.size()),
            [this, folders_to_filter] { _tree_panel->_filter_folder_contents(folders_to_filter); });
    }
    if (element_rows.size() >= 2) {
        if (!separated)
            menu->addSeparator();
        add(QStringLiteral("Отфильтровать выбранные (") + QString::number(element_rows.size()) + QLatin1Char(')'),
            [this, element_rows] { _tree_panel->_filter_selected_items(element_rows); });
    }
    if (on_library) {
        menu->addSeparator();
        add(QStringLiteral("✏️ Изменить имя библиотеки…"), [this, item] { _rename_library(item); });
        if (_workspace->sources().size() > 1)
            add(QStringLiteral("💾 Сохранить библиотеку"), [this, item] { _save_single_library(item); });
        add(QStringLiteral("🔌 Отключить библиотеку"), [this, item] { _disconnect_library(item); });
    }
    return out;
}

void XMLParamEditor::_on_main_tree_context_menu(const QPoint& pos) {
    // The commands report their own failures; this only keeps anything unforeseen out of Qt.
    run_guarded(this, [&] {
        // Must come before the selection is read below, because it may replace that selection.
        QTreeWidgetItem* item = _context_menu_clicked_row(pos);
        const QList<QTreeWidgetItem*> selected_items = _tree_panel->_ordered_tree_selection(_tree_panel->tree_elems()->selectedItems());
        TreeContextMenu built = _build_main_tree_context_menu(item, selected_items);
        // The signal gives pos in viewport coordinates, so the viewport maps it to the screen; the
        // tree widget's own origin differs by its frame and header.
        built.run(_exec_tree_context_menu, _tree_panel->tree_elems()->viewport()->mapToGlobal(pos));
    });
}

} // namespace kolmo
