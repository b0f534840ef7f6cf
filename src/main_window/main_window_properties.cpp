#include "main_window/xml_param_editor.h"
#include "main_window/guarded_slot.h"

#include "app/constants.h"
#include "app/error.h"
#include "app/roles.h"
#include "app/text.h"
#include "library/krvt_catalogue.h"
#include "main_window/grouped_properties_delegate.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/properties_panel.h"
#include "main_window/property_rows.h"
#include "main_window/tree_rows.h"
#include "params/editor_glyphs.h"
#include "params/property_display.h"
#include "params/tag_conflicts.h"
#include "params/value_conversion.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVariantMap>

#include <QScopedValueRollback>

#include <exception>

namespace kolmo {

namespace {

} // namespace

void XMLParamEditor::_connect_properties_panel(PropertiesPanel* panel) {
    tree_props()->setItemDelegate(new GroupedPropertiesDelegate(tree_props()));
    _exec_value_menu = [](QMenu& menu, const QPoint& at) { return menu.exec(at); };

    connect(tree_elems(), &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded(this, [this] { on_elem_selected(); }); });
    connect(krvt_type_combo(), &QComboBox::currentIndexChanged, this,
            [this](int index) { run_guarded(this, [&] { _on_krvt_type_changed(index); }); });

    connect(tree_props(), &QTreeWidget::itemDoubleClicked, this,
            [this] { run_guarded(this, [this] { edit_property(); }); });
    connect(tree_props(), &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        run_guarded(this, [&] { _on_property_type_clicked(item, column); });
        run_guarded(this, [&] { _on_property_value_clicked(item, column); });
    });
    connect(tree_props(), &QTreeWidget::itemSelectionChanged, this, [this] { on_prop_selected(); });

    connect(param_filter_le(), &QLineEdit::textChanged, this, [this] { on_prop_filter_changed(); });
    connect(value_filter_le(), &QLineEdit::textChanged, this, [this] { on_prop_filter_changed(); });

    connect(panel->btn_add, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { add_property(); }); });
    connect(panel->btn_edit, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { edit_property(); }); });
    connect(panel->btn_del, &QPushButton::clicked, this, [this] { run_guarded(this, [this] { delete_property(); }); });
}

void XMLParamEditor::on_prop_selected() {}

void XMLParamEditor::on_elem_selected() {
    // Expansion travels with the group name, also from one element to the next.
    QHash<QString, bool> previous_group_state;
    for (int i = 0; i < tree_props()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = tree_props()->topLevelItem(i);
        previous_group_state.insert(row->text(0), row->isExpanded());
    }
    tree_props()->clear();

    const QList<QTreeWidgetItem*> selected = tree_elems()->selectedItems();
    if (selected.isEmpty())
        return update_model_preview(nullptr, QStringLiteral("Элемент не выбран"));
    const QString kind = tree_row_kind(selected.first());
    if (kind == ROW_KIND_FOLDER || kind == ROW_KIND_FILE) {
        {
            const QScopedValueRollback refilling(_krvt_updating, true);
            krvt_type_combo()->clear();
            krvt_type_combo()->addItem(QStringLiteral("—"));
        }
        return update_model_preview(nullptr, QStringLiteral("Для папок и файлов нет модели"));
    }
    const xml::ElementPtr elem = _row_element(selected.first());
    if (!elem)
        return update_model_preview(nullptr, QStringLiteral("Некорректный элемент"));
    update_model_preview(elem);

    {
        const QString type_text = elem->get(u"Type");
        const QScopedValueRollback refilling(_krvt_updating, true);
        krvt_type_combo()->clear();
        const QList<KrvtType> types = _collect_krvt_types_for_elem(elem, _workspace->_xml_parent_by_id(), _workspace->sources());
        krvt_type_combo()->addItem(QStringLiteral("— нет типа —"));
        int current = 0;
        for (qsizetype n = 0; n < types.size(); ++n) {
            const KrvtType& type = types[n];
            const QString position = QString::number(type.position);
            krvt_type_combo()->addItem(type.title, QVariantMap{{QStringLiteral("type"), position},
                                                             {QStringLiteral("id"), type.id},
                                                             {QStringLiteral("title"), type.title}});
            if (!type_text.isEmpty() && type_text == position)
                current = int(n + 1);
        }
        krvt_type_combo()->setCurrentIndex(current);
    }

    const xml::ElementPtr props_node = elem->find(u"Properties");
    if (!props_node)
        return;

    QHash<QString, QTreeWidgetItem*> groups;
    QList<QTreeWidgetItem*> group_order;
    QList<QTreeWidgetItem*> prop_rows;
    QList<xml::ElementPtr> props;
    QHash<KolmoValueEditorSpec, QIcon> icons;   // properties of one element mostly share editors
    const int columns = tree_props()->columnCount();
    for (const xml::ElementPtr& prop : props_node->children()) {
        if (prop->tag() != u"Property")
            continue;
        const PropertyNameParts parts = _split_property_name(prop->get(u"Name"));
        const QString display = _kolmo_display_value(prop->get(u"Value"), std::nullopt, prop);
        const QString tag = prop->get(u"Tag");
        const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(prop);

        QTreeWidgetItem*& group_row = groups[parts.group];
        if (!group_row) {
            group_row = new QTreeWidgetItem(QStringList{parts.group});
            group_row->setFlags(group_row->flags() | Qt::ItemIsSelectable);
            group_row->setData(0, PROPERTY_GROUP_ROW_ROLE, true);
            group_row->setToolTip(0, QStringLiteral("Группа параметров. Нажмите на стрелку, чтобы свернуть или "
                                                    "раскрыть; ПКМ — скопировать всю группу."));
            QFont font = group_row->font(0);
            font.setBold(true);
            group_row->setFont(0, font);
            group_row->setSizeHint(0, QSize(0, 24));
            tree_props()->addTopLevelItem(group_row);
            group_row->setFirstColumnSpanned(true);
            group_order.append(group_row);
        }

        auto* row = new QTreeWidgetItem(group_row, QStringList{parts.parameter, QString(), display, tag});
        if (spec) {
            auto icon = icons.find(*spec);
            if (icon == icons.end())
                icon = icons.insert(*spec, _kolmo_editor_icon(spec));
            if (!icon->isNull())
                row->setIcon(1, *icon);
        }
        row->setData(0, Qt::UserRole, element_variant(prop));
        const QString tooltip = _property_row_tooltip(prop, spec);
        for (int column = 0; column < columns; ++column)
            row->setToolTip(column, tooltip);
        prop_rows.append(row);
        props.append(prop);
    }

    const QList<TagConflictMark> marks = _tag_conflict_marks(props);
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (marks[i].level == 0)
            continue;
        const QString color = marks[i].level == 2 ? FULL_CONFLICT_COLOR : TAG_CONFLICT_COLOR;
        for (int column = 0; column < columns; ++column) {
            prop_rows[i]->setData(column, HIGHLIGHT_COLOR_ROLE, color);
            if (!marks[i].note.isEmpty())
                prop_rows[i]->setToolTip(column, marks[i].note);
        }
    }

    for (QTreeWidgetItem* group_row : group_order)
        group_row->setExpanded(previous_group_state.isEmpty() || previous_group_state.value(group_row->text(0), true));
}

void XMLParamEditor::_on_krvt_type_changed(int) {
    if (_krvt_updating)
        return;
    const QList<QTreeWidgetItem*> selected = tree_elems()->selectedItems();
    if (selected.isEmpty())
        return;
    const QString kind = tree_row_kind(selected.first());
    if (kind == ROW_KIND_FOLDER || kind == ROW_KIND_FILE)
        return;
    const xml::ElementPtr elem = _row_element(selected.first());
    if (!elem)
        return;
    const QVariant data = krvt_type_combo()->currentData();
    if (!data.isValid()) {
        write_krvt_type(elem, std::nullopt);
        return;
    }
    elem->set(QStringLiteral("Type"), data.toMap().value(QStringLiteral("type")).toString());
}

void XMLParamEditor::on_prop_filter_changed() {
    // Plain lower case: blanks and non-breaking spaces count as typed.
    const QString name_filter = ::kolmo::lower(param_filter_le()->text());
    const QString value_filter = ::kolmo::lower(value_filter_le()->text());
    const bool filtering = !name_filter.isEmpty() || !value_filter.isEmpty();
    for (int i = 0; i < tree_props()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group_row = tree_props()->topLevelItem(i);
        bool any_child = false;
        for (int c = 0; c < group_row->childCount(); ++c) {
            QTreeWidgetItem* row = group_row->child(c);
            const bool shown = (name_filter.isEmpty() || ::kolmo::lower(row->text(0)).contains(name_filter)) &&
                               (value_filter.isEmpty() || ::kolmo::lower(row->text(2)).contains(value_filter));
            row->setHidden(!shown);
            any_child = any_child || shown;
        }
        group_row->setHidden(!any_child);
        if (any_child && filtering)
            group_row->setExpanded(true);
    }
}

QSet<QString> XMLParamEditor::collect_groups() const {
    QSet<QString> names{NO_GROUP_TITLE};
    for (int i = 0; i < tree_props()->topLevelItemCount(); ++i)
        names.insert(tree_props()->topLevelItem(i)->text(0));
    return names;
}

} // namespace kolmo
