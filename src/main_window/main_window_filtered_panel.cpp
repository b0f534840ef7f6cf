// The filtered elements panel's row tools: following one row into the element tree, its context
// menu, copying the selected rows and one KRVT type for all filtered elements; the list drawn from
// the filtered elements.
#include "main_window/xml_param_editor.h"

#include "app/roles.h"
#include "dialogs/column_widths.h"
#include "dialogs/plain_message_box.h"
#include "library/element_variant.h"
#include "library/krvt_catalogue.h"
#include "library/xml_structure.h"
#include "main_window/element_tree_panel.h"
#include "dialogs/guarded_slot.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/properties_panel.h"

#include <QAction>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenu>
#include <QTreeWidget>

namespace kolmo {

namespace {

const QString ATTENTION = QStringLiteral("Внимание");

xml::ElementPtr filtered_row_element(const QTreeWidgetItem* row) {
    return row ? element_from_variant(row->data(0, Qt::UserRole)) : nullptr;
}

} // namespace

void XMLParamEditor::_connect_filtered_panel() {
    connect(filtered_tree(), &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded(this, [this] { on_filtered_elem_selected(); }); });
    connect(filtered_tree(), &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { _on_filtered_tree_context_menu(pos); });
    // Unguarded: a refresh that fails is the failure of the change that signalled, which its caller reports.
    connect(_workspace.get(), &LibraryWorkspace::filter_changed, this, [this] { update_filtered_tree(); });
}

void XMLParamEditor::on_filtered_elem_selected() {
    // Two or more rows (a Ctrl or Shift click, select all) leave the element tree as it is.
    const QList<QTreeWidgetItem*> rows = filtered_tree()->selectedItems();
    if (rows.size() != 1)
        return;
    if (const xml::ElementPtr elem = filtered_row_element(rows.first()))
        select_element_in_main_tree(elem);
}

void XMLParamEditor::select_element_in_main_tree(const xml::ElementPtr& target_elem) {
    if (!target_elem)
        return;
    QTreeWidgetItem* row = _tree_panel->guid_to_itemwidget().value(target_elem->get(u"Guid"));
    if (!row)
        return;
    // The tree's own selection signal then fills the properties panel.
    _tree_panel->tree_elems()->setCurrentItem(row);
    _tree_panel->tree_elems()->scrollToItem(row);
}

void XMLParamEditor::_select_all_filtered_elements() { filtered_tree()->selectAll(); }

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
    const qsizetype n = _workspace->filtered_elements().size();
    const qsizetype m = selected_rows.size();
    const bool has_buffer = _props_panel->props_copy_buffer().has_value();
    const QString label = has_buffer ? _props_panel->props_copy_buffer()->label.value_or(QStringLiteral("параметры"))
                                     : QStringLiteral("параметр или группу");

    add(QStringLiteral("Выбрать все"), true, [this] { _select_all_filtered_elements(); })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    menu->addSeparator();
    add(QStringLiteral("Копировать выбранные элементы"), m > 0, [this] { _copy_filtered_elements_from_tree(); });
    menu->addSeparator();
    add(QStringLiteral("Назначить тип KRVT для всех отфильтрованных (") + QString::number(n) + QLatin1Char(')'), n > 0,
        [this] { _assign_krvt_type_to_filtered(); });
    menu->addSeparator();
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
        TreeContextMenu built = _build_filtered_tree_context_menu(filtered_tree()->selectedItems());
        built.run(_exec_filtered_tree_context_menu, filtered_tree()->viewport()->mapToGlobal(pos));
    });
}

void XMLParamEditor::_copy_filtered_elements_from_tree() {
    const QList<QTreeWidgetItem*> rows = filtered_tree()->selectedItems();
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

void XMLParamEditor::_assign_krvt_type_to_filtered() {
    const QList<xml::ElementPtr>& filtered = _workspace->filtered_elements();
    if (filtered.isEmpty()) {
        plain_box::warning(this, ATTENTION, QStringLiteral("Нет отфильтрованных элементов"));
        return;
    }
    // Libraries in the order their first element appears; one catalogue look-up each.
    const XmlParentMap& parents = _workspace->_xml_parent_by_id();
    QList<std::pair<xml::ElementPtr, QList<xml::ElementPtr>>> groups;
    QHash<quint64, qsizetype> group_of_body;
    for (const xml::ElementPtr& elem : filtered) {
        if (!elem)
            continue;
        const xml::ElementPtr body = _root_body_for_xml(elem, parents);
        if (!body)
            continue;
        auto it = group_of_body.constFind(body->id());
        if (it == group_of_body.cend()) {
            it = group_of_body.insert(body->id(), groups.size());
            groups.append({body, {}});
        }
        groups[*it].second.append(elem);
    }
    if (groups.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось определить библиотеки элементов"));
        return;
    }
    const QList<KrvtMergedType> types = _collect_all_krvt_types(_workspace->sources());
    if (types.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Ошибка"),
                           QStringLiteral("Нет доступных KRVT типов в загруженных библиотеках"));
        return;
    }
    QStringList titles;
    for (const KrvtMergedType& type : types)
        titles.append(type.title);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        this, QStringLiteral("Назначить тип KRVT"),
        QStringLiteral("Выберите KRVT тип для всех отфильтрованных элементов (") + QString::number(filtered.size()) +
            QStringLiteral("):"),
        titles, 0, false, &ok);
    if (!ok || chosen.isEmpty())
        return;

    qsizetype count = 0;
    qsizetype skipped = 0;
    for (const auto& [body, elements] : std::as_const(groups)) {
        const std::optional<int> position =
            _find_krvt_type_index_by_title(elements.first(), chosen, parents, _workspace->sources());
        if (!position) {
            skipped += elements.size();
            continue;
        }
        const QString text = QString::number(*position);
        for (const xml::ElementPtr& elem : elements)
            elem->set(QStringLiteral("Type"), text);
        count += elements.size();
    }
    QString msg = QStringLiteral("Назначен тип KRVT '") + chosen + QStringLiteral("' для ") + QString::number(count) +
                  QStringLiteral(" элемент(ов)");
    if (skipped > 0)
        msg += QStringLiteral("\nПропущено (тип не найден в библиотеке): ") + QString::number(skipped);
    plain_box::information(this, QStringLiteral("Готово"), msg);
    on_elem_selected();
}

void XMLParamEditor::update_filtered_tree() {
    filtered_tree()->setUpdatesEnabled(false);
    filtered_tree()->clear();
    filtered_group()->setTitle(QStringLiteral("Отфильтрованные элементы (") + QString::number(_workspace->filtered_elements().size()) +
                             QLatin1Char(')'));
    QList<QTreeWidgetItem*> rows;
    rows.reserve(_workspace->filtered_elements().size());
    for (const xml::ElementPtr& elem : _workspace->filtered_elements()) {
        const QString guid = elem ? elem->get(u"Guid") : QString();
        auto* row = new QTreeWidgetItem(
            QStringList{elem ? elem->get(u"Caption") : QString(), guid, _workspace->guid_to_path(guid)});
        row->setData(0, Qt::UserRole, element_variant(elem));
        rows.append(row);
    }
    filtered_tree()->addTopLevelItems(rows);
    fit_columns_to_contents(filtered_tree());
    filtered_tree()->setUpdatesEnabled(true);
    highlight_filtered_elements();
}

void XMLParamEditor::highlight_filtered_elements() {
    // The list only ever holds rows of the current tree: every rebuild empties it.
    for (QTreeWidgetItem* row : std::as_const(_tree_panel->highlighted_items())) {
        row->setData(0, HIGHLIGHT_COLOR_ROLE, QVariant());
        row->setData(1, HIGHLIGHT_COLOR_ROLE, QVariant());
    }
    _tree_panel->highlighted_items() = {};
}

} // namespace kolmo
