// The filtered elements panel's context menu and the copy of its selected rows.
#include "main_window/xml_param_editor.h"

#include "dialogs/plain_message_box.h"
#include "library/element_variant.h"
#include "dialogs/guarded_slot.h"
#include "main_window/filtered_elements_panel.h"
#include "main_window/properties_panel.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTreeWidget>

namespace kolmo {

namespace {

const QString ATTENTION = QStringLiteral("Внимание");

// A null row gives null; otherwise the element is read from the data kept under UserRole in column
// 0. The loops below skip rows that yield null.
xml::ElementPtr filtered_row_element(const QTreeWidgetItem* row) {
    return row ? element_from_variant(row->data(0, Qt::UserRole)) : nullptr;
}

} // namespace

void XMLParamEditor::_connect_filtered_panel() {
    connect(filtered_group().filtered_tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { _on_filtered_tree_context_menu(pos); });
}

// Unlike the tree menu, this one has a fixed set of entries and greys out those that do not apply.
XMLParamEditor::TreeContextMenu XMLParamEditor::_build_filtered_tree_context_menu(
    const QList<QTreeWidgetItem*>& selected_rows) {
    TreeContextMenu out{std::make_unique<QMenu>(this), {}};
    QMenu* menu = out.menu.get();
    const auto add = [&](const QString& caption, bool enabled, std::function<void()> command) {
        QAction* action = menu->addAction(caption);
        action->setEnabled(enabled);
        out.commands.insert(action, std::move(command));
        return action;
    };
    // n counts the whole filtered list and m the selected rows: with 40 filtered and 3 selected,
    // the entries for the whole list go by 40 and those for the selection by 3.
    const qsizetype n = _workspace->filtered_elements().size();
    const qsizetype m = selected_rows.size();
    const bool has_buffer = _props_panel->props_copy_buffer().has_value();
    // The buffer is dereferenced just when has_buffer holds; one without a label of its own is
    // shown under the general word.
    const QString label = has_buffer ? _props_panel->props_copy_buffer()->label.value_or(QStringLiteral("параметры"))
                                     : QStringLiteral("параметр или группу");

    add(QStringLiteral("Выбрать все"), true, [this] { filtered_group()._select_all_filtered_elements(); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    menu->addSeparator();
    // The command captures no rows: it reads the selection again when it runs.
    add(QStringLiteral("Копировать выбранные элементы"), m > 0, [this] { _copy_filtered_elements_from_tree(); });
    menu->addSeparator();
    add(QStringLiteral("Назначить тип KRVT для всех отфильтрованных (") + QString::number(n) + QLatin1Char(')'), n > 0,
        [this] { filtered_group()._assign_krvt_type_to_filtered(); });
    menu->addSeparator();
    // The paste captures elements rather than rows, so it does not depend on the row pointers
    // later. Rows without an element are dropped.
    QList<xml::ElementPtr> selected_elements;
    for (const QTreeWidgetItem* row : selected_rows)
        if (xml::ElementPtr elem = filtered_row_element(row))
            selected_elements.append(elem);
    add(QStringLiteral("Вставить ") + label + QStringLiteral(" в выбранные (") + QString::number(m) + QLatin1Char(')'),
        has_buffer && m > 0, [this, selected_elements] {
            _props_panel->_paste_props_to_elements(selected_elements, QStringLiteral("выбранные отфильтрованные элементы"));
        });
    add(has_buffer ? QStringLiteral("Вставить параметры для всех отфильтрованных (") + label + QLatin1Char(')')
                   : QStringLiteral("Вставить параметры для всех отфильтрованных"),
        has_buffer && n > 0, [this] { _props_panel->_paste_props_to_filtered(); });
    return out;
}

void XMLParamEditor::_on_filtered_tree_context_menu(const QPoint& pos) {
    // Each command reports its own outcome; this keeps anything unforeseen out of Qt.
    run_guarded(this, [&] {
        // Unlike the main tree's handler, this one does not adjust the selection to the clicked
        // row but takes it as it stands.
        TreeContextMenu built = _build_filtered_tree_context_menu(filtered_group().filtered_tree->selectedItems());
        built.run(_exec_filtered_tree_context_menu, filtered_group().filtered_tree->viewport()->mapToGlobal(pos));
    });
}

// Two refusals come before the copy: one for an empty selection, one for selected rows of which
// none yields an element. If some do, those are copied without a message about the rest.
void XMLParamEditor::_copy_filtered_elements_from_tree() {
    const QList<QTreeWidgetItem*> rows = filtered_group().filtered_tree->selectedItems();
    if (rows.isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Не выбраны элементы для копирования"));
        return;
    }
    QList<xml::ElementPtr> elements;
    for (const QTreeWidgetItem* row : rows)
        if (xml::ElementPtr elem = filtered_row_element(row))
            elements.append(elem);
    if (elements.isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Не удалось получить элементы для копирования"));
        return;
    }
    _copy_filtered_elements(elements);
}

} // namespace kolmo
