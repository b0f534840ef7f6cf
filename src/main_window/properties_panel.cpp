/*
 * Shows one element's parameters as a two-level tree, group rows above property rows, and turns
 * user input into document changes. A fill has two halves: begin_selection empties the table and
 * show_element builds it again, with _shown naming the displayed element and _previous_group_state
 * carrying the open and closed groups between them. When the workspace reports a change of that
 * element, a zero-delay timer leads to _refill, which repeats the fill and restores selection and
 * scroll. Rows keep their property node, so a property can be found again after its old row is
 * gone. The flags _krvt_updating and _patching_rows keep the panel from reacting to its own
 * updates.
 */
#include "main_window/properties_panel.h"

#include "app/constants.h"
#include "app/roles.h"
#include "app/text.h"
#include "dialogs/editor_services.h"
#include "library/krvt_catalogue.h"
#include "main_window/grouped_properties_delegate.h"
#include "dialogs/guarded_slot.h"
#include "main_window/property_rows.h"
#include "dialogs/tree_rows.h"
#include "params/editor_glyphs.h"
#include "params/property_display.h"
#include "params/tag_conflicts.h"
#include "params/value_conversion.h"
#include "workspace/library_workspace.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVariantMap>

#include <utility>

namespace kolmo {

PropertiesPanel::PropertiesPanel(EditorServices& services, const QTreeWidget* element_tree, QWidget* parent)
    : QGroupBox(QStringLiteral("Свойства выбранного элемента"), parent), _services(services),
      _workspace(services.workspace()), _element_tree(element_tree),
      _param_filter_le(new QLineEdit()), _value_filter_le(new QLineEdit()), _krvt_type_combo(new QComboBox()),
      _tree_props(new QTreeWidget()), _btn_add(new QPushButton(QStringLiteral("Добавить"))),
      _btn_edit(new QPushButton(QStringLiteral("Редактировать"))), _btn_del(new QPushButton(QStringLiteral("Удалить"))),
      _btn_paste_props(new QPushButton(QStringLiteral("Вставить параметры"))), _pending_refill(new QTimer(this)),
      _exec_value_menu([](QMenu& menu, const QPoint& at) { return menu.exec(at); }),
      _exec_context_menu([](QMenu& menu, const QPoint& at) { return menu.exec(at); }) {
    auto* props_layout = new QVBoxLayout(this);

    auto* filter_layout = new QHBoxLayout();
    filter_layout->addWidget(new QLabel(QStringLiteral("Параметр:")));
    _param_filter_le->setPlaceholderText(QStringLiteral("Фильтр параметра"));
    filter_layout->addWidget(_param_filter_le);
    filter_layout->addWidget(new QLabel(QStringLiteral("Значение:")));
    _value_filter_le->setPlaceholderText(QStringLiteral("Фильтр значения"));
    filter_layout->addWidget(_value_filter_le);
    props_layout->addLayout(filter_layout);

    auto* krvt_layout = new QHBoxLayout();
    krvt_layout->addWidget(new QLabel(QStringLiteral("KRVT тип:")));
    // The same accent under both themes.
    _krvt_type_combo->setStyleSheet(QStringLiteral("font-weight: bold; color: #569cd6;"));
    _krvt_type_combo->setMinimumWidth(200);
    krvt_layout->addWidget(_krvt_type_combo);
    krvt_layout->addStretch();
    props_layout->addLayout(krvt_layout);

    _tree_props->setHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Тип"), QStringLiteral("Значение"),
                                 QStringLiteral("Тег")});
    _tree_props->setIconSize(QSize(34, 16));
    _tree_props->setRootIsDecorated(true);
    _tree_props->setIndentation(15);
    _tree_props->setUniformRowHeights(true);
    _tree_props->setTextElideMode(Qt::ElideRight);
    QHeaderView* props_header = _tree_props->header();
    props_header->setStretchLastSection(true);
    props_header->setMinimumSectionSize(34);
    for (int column = 0; column < _tree_props->columnCount(); ++column)
        props_header->setSectionResizeMode(column, QHeaderView::Interactive);
    // Must follow the loop above, which would otherwise make this column resizable again.
    props_header->setSectionResizeMode(1, QHeaderView::Fixed);
    _tree_props->headerItem()->setToolTip(1, QStringLiteral("Тип редактора значения и состояние свойства в KOLMO"));
    // One width per header label. The last section stretches, so its 105 gives way to whatever
    // space is left.
    const int widths[] = {190, 42, 170, 105};
    for (int column = 0; column < 4; ++column)
        _tree_props->setColumnWidth(column, widths[column]);
    // Without this policy the tree does not emit customContextMenuRequested, and the handler
    // connected for it would not run.
    _tree_props->setContextMenuPolicy(Qt::CustomContextMenu);
    _tree_props->setItemDelegate(new GroupedPropertiesDelegate(_tree_props));
    props_layout->addWidget(_tree_props);

    _btn_paste_props->setToolTip(QStringLiteral("Вставить скопированные параметры/группу в текущий элемент"));
    // Enabled by the first copy into the parameter clipboard.
    _btn_paste_props->setEnabled(false);
    auto* btn_layout = new QHBoxLayout();
    for (QPushButton* button : {_btn_add, _btn_edit, _btn_del, _btn_paste_props})
        btn_layout->addWidget(button);
    btn_layout->addStretch();
    props_layout->addLayout(btn_layout);

    // Starting a running timer only restarts it, so three changes reported in a row still end in a
    // single refill once the event loop is reached.
    _pending_refill->setSingleShot(true);
    _pending_refill->setInterval(0);
    connect(&_workspace, &LibraryWorkspace::parameters_changed, this, [this](const QList<xml::ElementPtr>& elements) {
        // Ignored when nothing is shown, when the panel is patching the row itself, or when the
        // change concerns other elements only.
        if (_shown && !_patching_rows && elements.contains(_shown))
            _pending_refill->start();
    });
    connect(_pending_refill, &QTimer::timeout, this, [this] {
        if (_shown)
            run_guarded(window(), [this] { _refill(); });
    });
    // Connected last, so the set-up above cannot set off a handler.
    _connect_controls();
}

void PropertiesPanel::_connect_controls() {
    // No exception may leave a slot: each handler reports its own failure in a box.
    const auto guarded = [this](auto handler) {
        // Wraps a member function as a slot that passes the signal's arguments on. The box parent
        // is looked up at each call, not when the connection is made.
        return [this, handler](auto&&... args) { run_guarded(_box_parent(), [&] { (this->*handler)(args...); }); };
    };
    connect(_krvt_type_combo, &QComboBox::currentIndexChanged, this, guarded(&PropertiesPanel::_on_krvt_type_changed));
    // The clicked item and column are dropped, because the edit works on the current row.
    connect(_tree_props, &QTreeWidget::itemDoubleClicked, this,
            [this] { run_guarded(_box_parent(), [this] { edit_property(); }); });
    // The two handlers are guarded separately, so a failure reported by the first does not keep
    // the second from running.
    connect(_tree_props, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        run_guarded(_box_parent(), [&] { _on_property_type_clicked(item, column); });
        run_guarded(_box_parent(), [&] { _on_property_value_clicked(item, column); });
    });
    connect(_tree_props, &QTreeWidget::itemSelectionChanged, this, &PropertiesPanel::on_prop_selected);
    connect(_tree_props, &QTreeWidget::customContextMenuRequested, this,
            guarded(&PropertiesPanel::_on_props_context_menu));
    // Both fields share one handler, which reads both texts again whichever of them changed.
    for (QLineEdit* filter : {_param_filter_le, _value_filter_le})
        connect(filter, &QLineEdit::textChanged, this,
                [this] { run_guarded(_box_parent(), [this] { on_prop_filter_changed(); }); });
    connect(_btn_add, &QPushButton::clicked, this, [this] { run_guarded(_box_parent(), [this] { add_property(); }); });
    connect(_btn_edit, &QPushButton::clicked, this, [this] { run_guarded(_box_parent(), [this] { edit_property(); }); });
    connect(_btn_del, &QPushButton::clicked, this, [this] { run_guarded(_box_parent(), [this] { delete_property(); }); });
    connect(_btn_paste_props, &QPushButton::clicked, this,
            [this] { run_guarded(_box_parent(), [this] { _paste_props_to_current(); }); });
}

void PropertiesPanel::on_prop_selected() {}

void PropertiesPanel::_keep_rows() { _pending_refill->stop(); }

QWidget* PropertiesPanel::_box_parent() const { return _services.dialog_parent(); }

xml::ElementPtr PropertiesPanel::begin_selection(const QList<QTreeWidgetItem*>& selected) {
    // The rows are about to be replaced, so a refill still waiting would be wasted. With _shown
    // null, changes reported before show_element do not start another.
    _keep_rows();
    _shown = nullptr;
    _clear_rows();

    // An empty selection returns before the KRVT combo is touched, so the combo keeps its entries.
    if (selected.isEmpty())
        return nullptr;
    // With several rows selected, only the first decides what is shown.
    const QString kind = tree_row_kind(selected.first());
    if (kind == ROW_KIND_FOLDER || kind == ROW_KIND_FILE) {
        // Clearing and filling the combo emits currentIndexChanged. The flag makes
        // _on_krvt_type_changed ignore that, and the rollback resets it on every way out of the
        // scope.
        const QScopedValueRollback refilling(_krvt_updating, true);
        _krvt_type_combo->clear();
        _krvt_type_combo->addItem(QStringLiteral("—"));
        return nullptr;
    }
    return _row_element(selected.first());
}

// Appends rows without emptying the table, so _clear_rows has to run first, as it does in
// begin_selection and _refill.
void PropertiesPanel::show_element(const xml::ElementPtr& elem) {
    _shown = elem;
    // Takes the saved expansion and leaves the member empty, so one fill uses it once, even when
    // the element turns out to have no Properties node.
    const QHash<QString, bool> previous_group_state = std::exchange(_previous_group_state, {});
    {
        const QString type_text = elem->get(u"Type");
        const QScopedValueRollback refilling(_krvt_updating, true);
        _krvt_type_combo->clear();
        const QList<KrvtType> types = _collect_krvt_types_for_elem(elem, _workspace._xml_parent_by_id(), _workspace.sources());
        _krvt_type_combo->addItem(QStringLiteral("— нет типа —"));
        // Entry 0 means no type, so types[n] sits at index n + 1. With positions 1, 2 and 3 and a
        // Type of "2", the match is at n = 1 and entry 2 becomes current. A Type that matches no
        // position leaves entry 0.
        int current = 0;
        for (qsizetype n = 0; n < types.size(); ++n) {
            const KrvtType& type = types[n];
            const QString position = QString::number(type.position);
            _krvt_type_combo->addItem(type.title, QVariantMap{{QStringLiteral("type"), position},
                                                             {QStringLiteral("id"), type.id},
                                                             {QStringLiteral("title"), type.title}});
            // Compared as text, so a Type of "02" does not match position 2.
            if (!type_text.isEmpty() && type_text == position)
                current = int(n + 1);
        }
        _krvt_type_combo->setCurrentIndex(current);
    }

    // Comes after the combo is filled, so an element without properties still offers its KRVT
    // types.
    const xml::ElementPtr props_node = elem->find(u"Properties");
    if (!props_node)
        return;

    QHash<QString, QTreeWidgetItem*> groups;
    // The hash has no useful order; this list keeps the group rows in the order their names first
    // appear.
    QList<QTreeWidgetItem*> group_order;
    QList<QTreeWidgetItem*> prop_rows;
    QList<xml::ElementPtr> props;
    QHash<KolmoValueEditorSpec, QIcon> icons;   // properties of one element mostly share editors
    const int columns = _tree_props->columnCount();
    for (const xml::ElementPtr& prop : props_node->children()) {
        if (prop->tag() != u"Property")
            continue;
        const PropertyNameParts parts = _split_property_name(prop->get(u"Name"));
        const QString display = _kolmo_display_value(prop->get(u"Value"), std::nullopt, prop);
        const QString tag = prop->get(u"Tag");
        const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(prop);

        // Looking up a new name inserts a null pointer, which marks the first property of a group.
        // Properties of one group need not stand together in the document: later ones join the row
        // already made.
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
            _tree_props->addTopLevelItem(group_row);
            // Works only once the row belongs to a tree, hence after addTopLevelItem.
            group_row->setFirstColumnSpanned(true);
            group_order.append(group_row);
        }

        // The type column gets no text, only the editor icon below when there is one.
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
        // The two lists grow together, so marks[i] computed from props belongs to prop_rows[i].
        prop_rows.append(row);
        props.append(prop);
    }

    // Needs the complete list, because a conflict is a relation between properties. Hence a second
    // pass after all the rows exist.
    const QList<TagConflictMark> marks = _tag_conflict_marks(props);
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (marks[i].level == 0)
            continue;
        // Level 0 was skipped above, level 2 gets the full conflict colour and any other level the
        // tag conflict colour.
        const QString color = marks[i].level == 2 ? FULL_CONFLICT_COLOR : TAG_CONFLICT_COLOR;
        for (int column = 0; column < columns; ++column) {
            prop_rows[i]->setData(column, HIGHLIGHT_COLOR_ROLE, color);
            // The conflict note replaces the ordinary tooltip; without a note that tooltip stays.
            if (!marks[i].note.isEmpty())
                prop_rows[i]->setToolTip(column, marks[i].note);
        }
    }

    // With nothing saved, every group opens. If the last table had group A closed and the new one
    // has A and B, A stays closed and B opens by default.
    for (QTreeWidgetItem* group_row : group_order)
        group_row->setExpanded(previous_group_state.isEmpty() || previous_group_state.value(group_row->text(0), true));
}

void PropertiesPanel::_on_krvt_type_changed(int) {
    if (_krvt_updating)
        return;
    // The target is the first selected row of the element tree, read at the moment of the change.
    const QList<QTreeWidgetItem*> selected = _element_tree->selectedItems();
    if (selected.isEmpty())
        return;
    const QString kind = tree_row_kind(selected.first());
    if (kind == ROW_KIND_FOLDER || kind == ROW_KIND_FILE)
        return;
    const xml::ElementPtr elem = _row_element(selected.first());
    if (!elem)
        return;
    const QVariant data = _krvt_type_combo->currentData();
    // The combo already shows the new type: the panel is not refilled from under it.
    const QScopedValueRollback patching(_patching_rows, true);
    // The "no type" entry was added without data, so its data is invalid and the type is passed as
    // nullopt. Other entries give their stored position, for example "3" as 3.
    _workspace.set_element_type({elem}, data.isValid() ? std::optional<int>(data.toMap().value(QStringLiteral("type")).toInt())
                                                       : std::nullopt);
}

void PropertiesPanel::on_prop_filter_changed() {
    // Plain lower case: blanks and non-breaking spaces count as typed.
    const QString name_filter = ::kolmo::lower(_param_filter_le->text());
    const QString value_filter = ::kolmo::lower(_value_filter_le->text());
    // With both filters empty all property rows are shown again, but the groups' expansion is left
    // alone, including groups that an earlier filter opened.
    const bool filtering = !name_filter.isEmpty() || !value_filter.isEmpty();
    for (int i = 0; i < _tree_props->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group_row = _tree_props->topLevelItem(i);
        bool any_child = false;
        for (int c = 0; c < group_row->childCount(); ++c) {
            QTreeWidgetItem* row = group_row->child(c);
            // Both conditions must hold, and the value is matched as displayed in column 2, not as
            // stored in the document. The group name is not searched.
            const bool shown = (name_filter.isEmpty() || ::kolmo::lower(row->text(0)).contains(name_filter)) &&
                               (value_filter.isEmpty() || ::kolmo::lower(row->text(2)).contains(value_filter));
            row->setHidden(!shown);
            any_child = any_child || shown;
        }
        // A group goes with its last visible row, so no empty heading remains.
        group_row->setHidden(!any_child);
        if (any_child && filtering)
            group_row->setExpanded(true);
    }
}

QSet<QString> PropertiesPanel::collect_groups() const {
    // Starts with the title for ungrouped parameters, so it is offered even when the table is
    // empty. Groups hidden by a filter are included too.
    QSet<QString> names{NO_GROUP_TITLE};
    for (int i = 0; i < _tree_props->topLevelItemCount(); ++i)
        names.insert(_tree_props->topLevelItem(i)->text(0));
    return names;
}

std::optional<QString> PropertiesPanel::_pick_value(QTreeWidgetItem* row, const xml::ElementPtr& prop) {
    const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(prop);
    // Only combo and bool editors have a fixed list to offer; for other kinds the caller gets
    // nothing and no menu appears.
    if (!spec || (spec->kind() != u"combo" && spec->kind() != u"bool"))
        return std::nullopt;
    const KolmoChoices choices = _kolmo_editor_choices(spec);
    if (choices.isEmpty())
        return std::nullopt;
    // Outer blanks and letter case are ignored, so a stored " TRUE " still ticks a choice stored
    // as "true".
    const QString current_key = casefold(strip(prop->get(u"Value")));

    QMenu menu(_tree_props);
    for (const KolmoChoice& choice : choices) {
        QAction* entry = menu.addAction(choice.first);
        entry->setCheckable(true);
        // The document may hold either the displayed or the stored form, so both are compared. An
        // empty value ticks the default choice, although nothing has been written yet.
        entry->setChecked(current_key == casefold(choice.first) || current_key == casefold(choice.second) ||
                          (current_key.isEmpty() && choice.first == spec->default_display()));
        entry->setData(choice.second);
    }
    // The left edge of the value column, one pixel below the row, in viewport coordinates; hence
    // the mapping through the viewport and not the tree itself.
    const QPoint at(_tree_props->header()->sectionViewportPosition(2),
                    _tree_props->visualItemRect(row).bottom() + 1);
    QAction* picked = _exec_value_menu(menu, _tree_props->viewport()->mapToGlobal(at));
    if (!picked)
        return std::nullopt;
    // Read while the local menu, which owns the action, still exists. A choice whose stored text
    // is empty returns an empty string, which differs from the nullopt of a dismissed menu.
    return picked->data().toString();
}

// Compares nodes, not names, so two properties with the same name are told apart.
QTreeWidgetItem* PropertiesPanel::_row_showing(const xml::ElementPtr& prop) const {
    for (int i = 0; i < _tree_props->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = _tree_props->topLevelItem(i);
        for (int c = 0; c < group->childCount(); ++c)
            if (_row_element(group->child(c)) == prop)
                return group->child(c);
    }
    return nullptr;
}

void PropertiesPanel::_show_row_tooltip(const xml::ElementPtr& prop, const QString& tooltip) {
    // An edit can refill the table before it reports, so the row is looked up anew; if the
    // property is no longer shown, nothing happens.
    if (QTreeWidgetItem* row = _row_showing(prop))
        for (int column = 0; column < _tree_props->columnCount(); ++column)
            row->setToolTip(column, tooltip);
}

void PropertiesPanel::_clear_rows() {
    // Expansion travels with the group name, also from one element to the next.
    _previous_group_state.clear();
    // Has to run before clear(), which deletes the rows. An empty table leaves the map empty, and
    // show_element then opens every group.
    for (int i = 0; i < _tree_props->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = _tree_props->topLevelItem(i);
        _previous_group_state.insert(row->text(0), row->isExpanded());
    }
    _tree_props->clear();
}

void PropertiesPanel::_refill() {
    const xml::ElementPtr elem = _shown;
    QList<xml::ElementPtr> selected;
    // Property nodes are collected because the row pointers die in _clear_rows. Group rows hold no
    // property, so a selected group is not selected again.
    for (const QTreeWidgetItem* row : _tree_props->selectedItems())
        if (const xml::ElementPtr prop = _row_element(row))
            selected.append(prop);
    const xml::ElementPtr current = _row_element(_tree_props->currentItem());
    // Read before the rows go, since an empty table has nothing to scroll and loses the position.
    const int scrolled = _tree_props->verticalScrollBar()->value();

    // As a new selection of the same element.
    _clear_rows();
    show_element(elem);

    // A property removed by the change finds no row and simply drops out of the selection.
    for (const xml::ElementPtr& prop : selected)
        if (QTreeWidgetItem* row = _row_showing(prop))
            row->setSelected(true);
    // NoUpdate moves the current row without touching the selection just restored; setCurrentItem
    // would alter it.
    if (QTreeWidgetItem* row = current ? _row_showing(current) : nullptr)
        _tree_props->selectionModel()->setCurrentIndex(_tree_props->indexFromItem(row), QItemSelectionModel::NoUpdate);
    // Done last, because making a row current can scroll the view to it.
    _tree_props->verticalScrollBar()->setValue(scrolled);
}

// Stores the buffer and nothing else; unlike the two copy methods it leaves the paste button as it
// is.
void PropertiesPanel::set_props_copy_buffer(std::optional<PropsCopyBuffer> buffer) {
    _props_copy_buffer = std::move(buffer);
}

void PropertiesPanel::_copy_property(const xml::ElementPtr& prop) {
    if (!prop)
        return;
    // One buffer serves both kinds of copy, so this replaces a group copied earlier.
    _props_copy_buffer = _props_buffer_for_parameter(*prop);
    _btn_paste_props->setEnabled(true);
}

void PropertiesPanel::_copy_property_group(const QString& group_name) {
    for (int i = 0; i < _tree_props->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group_row = _tree_props->topLevelItem(i);
        if (group_row->text(0) != group_name)
            continue;
        // Rows hidden by the panel's filters belong to the group as well.
        QList<xml::ElementPtr> props;
        for (int c = 0; c < group_row->childCount(); ++c)
            if (xml::ElementPtr prop = _row_element(group_row->child(c)))
                props.append(prop);
        // When no buffer can be made from the group, the earlier clipboard content and the
        // button's state stay as they were.
        if (std::optional<PropsCopyBuffer> buf = _props_buffer_for_group(group_name, props)) {
            _props_copy_buffer = std::move(buf);
            _btn_paste_props->setEnabled(true);
        }
        // show_element makes one row per group name, so there is no second match to look for.
        return;
    }
}

} // namespace kolmo
