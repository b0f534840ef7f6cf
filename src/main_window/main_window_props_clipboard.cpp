#include "main_window/xml_param_editor.h"
#include "main_window/guarded_slot.h"
#include "dialogs/plain_message_box.h"

#include "app/error.h"
#include "main_window/properties_panel.h"
#include "main_window/property_rows.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <exception>

namespace kolmo {

void XMLParamEditor::_connect_props_clipboard() {
    connect(tree_props(), &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { run_guarded(this, [&] { _on_props_context_menu(pos); }); });
    connect(btn_paste_props(), &QPushButton::clicked, this,
            [this] { run_guarded(this, [this] { _paste_props_to_current(); }); });
}

void XMLParamEditor::_on_props_context_menu(const QPoint& pos) {
    // Built from the selection, not from the row under the cursor.
    // The property itself is kept, not its row: the row may not outlive the menu.
    xml::ElementPtr param_prop;
    QString group_name;
    if (const QList<QTreeWidgetItem*> rows = tree_props()->selectedItems(); !rows.isEmpty()) {
        param_prop = _row_element(rows.first());
        if (!param_prop)
            group_name = rows.first()->text(0);
    }

    QMenu menu(this);
    QAction* tag_type_action = nullptr;
    QAction* copy_param_action = nullptr;
    QAction* copy_group_action = nullptr;
    if (param_prop) {
        tag_type_action = menu.addAction(QStringLiteral("Настроить тип тега…"));
        menu.addSeparator();
        copy_param_action = menu.addAction(QStringLiteral("Скопировать параметр"));
    }
    if (!group_name.isEmpty())
        copy_group_action = menu.addAction(QStringLiteral("Скопировать группу параметров"));
    if (copy_param_action || copy_group_action)
        menu.addSeparator();
    QAction* paste_action = menu.addAction(
        props_copy_buffer() ? QStringLiteral("Вставить параметры (") + props_copy_buffer()->label.value_or(QString()) +
                                 QLatin1Char(')')
                           : QStringLiteral("Вставить параметры"));
    paste_action->setEnabled(props_copy_buffer().has_value());

    QAction* chosen = _props_panel->exec_context_menu(menu, tree_props()->viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    if (chosen == tag_type_action)
        _configure_property_tag_type(param_prop);
    else if (chosen == copy_param_action)
        _copy_property(param_prop);
    else if (chosen == copy_group_action)
        _copy_property_group(group_name);
    else if (chosen == paste_action)
        _paste_props_to_current();
}

void XMLParamEditor::_copy_property(const xml::ElementPtr& prop) { _props_panel->copy_property(prop); }

void XMLParamEditor::_copy_property_group(const QString& group_name) { _props_panel->copy_property_group(group_name); }

} // namespace kolmo
