#include "main_window/xml_param_editor.h"
#include "main_window/guarded_slot.h"
#include "dialogs/plain_message_box.h"

#include "app/error.h"
#include "main_window/property_rows.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <exception>

namespace kolmo {

void XMLParamEditor::_connect_props_clipboard() {
    _props_copy_buffer.reset();
    _exec_props_context_menu = [](QMenu& menu, const QPoint& at) { return menu.exec(at); };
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
        _props_copy_buffer ? QStringLiteral("Вставить параметры (") + _props_copy_buffer->label.value_or(QString()) +
                                 QLatin1Char(')')
                           : QStringLiteral("Вставить параметры"));
    paste_action->setEnabled(_props_copy_buffer.has_value());

    QAction* chosen = _exec_props_context_menu(menu, tree_props()->viewport()->mapToGlobal(pos));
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

void XMLParamEditor::_copy_property(const xml::ElementPtr& prop) {
    if (!prop)
        return;
    _props_copy_buffer = _props_buffer_for_parameter(*prop);
    btn_paste_props()->setEnabled(true);
}

void XMLParamEditor::_copy_property_group(const QString& group_name) {
    for (int i = 0; i < tree_props()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group_row = tree_props()->topLevelItem(i);
        if (group_row->text(0) != group_name)
            continue;
        // Rows hidden by the panel's filters belong to the group as well.
        QList<xml::ElementPtr> props;
        for (int c = 0; c < group_row->childCount(); ++c)
            if (xml::ElementPtr prop = _row_element(group_row->child(c)))
                props.append(prop);
        if (std::optional<PropsCopyBuffer> buf = _props_buffer_for_group(group_name, props)) {
            _props_copy_buffer = std::move(buf);
            btn_paste_props()->setEnabled(true);
        }
        return;
    }
}

} // namespace kolmo
