// The element tree panel: rows from the workspace, tree keys and tree state, selection order and
// the quick search.
#include "main_window/element_tree_panel.h"

#include "app/text.h"
#include "dialogs/editor_services.h"
#include "dialogs/guarded_slot.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/new_elem_border_delegate.h"
#include "dialogs/tree_rows.h"
#include "main_window/tree_search_text.h"
#include "workspace/library_workspace.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kolmo {

namespace {

bool direct_match(const QTreeWidgetItem* row, const QString& query, QString& buffer) {
    return query.isEmpty() || search_lower(row->text(0), buffer).contains(query) ||
           search_lower(row->text(1), buffer).contains(query);
}

// Every row below `top` and `top` itself judged, children before their parent's own verdict: a row
// stays shown when it or a row below it matches; with a query, a parent row is expanded exactly when
// a row below it matches.
void apply_filter(QTreeWidgetItem* top, const QString& query) {
    struct Frame {
        QTreeWidgetItem* row;
        int next_child = 0;
        bool descendant_match = false;
    };
    QList<Frame> stack{{top}};
    QString buffer;
    while (!stack.isEmpty()) {
        Frame& f = stack.last();
        if (f.next_child < f.row->childCount()) {
            QTreeWidgetItem* child = f.row->child(f.next_child++);
            stack.append({child});
            continue;
        }
        QTreeWidgetItem* const row = f.row;
        const bool descendant_match = f.descendant_match;
        const bool visible = descendant_match || direct_match(row, query, buffer);
        if (row->isHidden() == visible)
            row->setHidden(!visible);
        if (!query.isEmpty() && row->childCount() > 0 && row->isExpanded() != descendant_match)
            row->setExpanded(descendant_match);
        stack.removeLast();
        if (!stack.isEmpty() && visible)
            stack.last().descendant_match = true;
    }
}

} // namespace

ElementTreePanel::ElementTreePanel(EditorServices& services, QWidget* parent)
    : QGroupBox(QStringLiteral("Элементы"), parent), _services(services), _workspace(services.workspace()),
      _search_le(new QLineEdit()),
      _tree(new MainElementsTreeWidget(nullptr, this)) {
    _search_le->setPlaceholderText(QStringLiteral("Поиск по имени элемента..."));

    _tree->setItemDelegate(new NewElemBorderDelegate(_tree));
    // Every row is one line of text: with uniform heights, scrolling to a row of 20,000 does not
    // measure all the rows before it.
    _tree->setUniformRowHeights(true);
    // Header labels first: they create the two sections the header settings address.
    _tree->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("GUID")});
    QHeaderView* header = _tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->resizeSection(0, 350);
    header->resizeSection(1, 350);
    _tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header->setMinimumSectionSize(50);
    _tree->setSortingEnabled(false);
    _tree->setToolTip(
        QStringLiteral("Перетащите на папку или библиотеку, чтобы перенести внутрь. Перенос требует подтверждения."));
    // The tree decides every drop itself and rebuilds its rows from the XML after the drag.
    _tree->setDragDropMode(QAbstractItemView::InternalMove);
    _tree->setDefaultDropAction(Qt::MoveAction);
    _tree->setDragEnabled(true);
    _tree->setAcceptDrops(true);
    _tree->setDropIndicatorShown(false);
    _tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _tree->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_search_le);
    layout->addWidget(_tree);

    connect(_search_le, &QLineEdit::textChanged, this,
            [this](const QString& text) { run_guarded(window(), [&] { on_search_text_changed(text); }); });
    // The rows show the XML the index was built from; a rebuild of one is a rebuild of the other.
    connect(&_workspace, &LibraryWorkspace::structure_changed, this, [this] {
        if (!_rows_held())
            _rebuild_rows();
    });
    connect(&_workspace, &LibraryWorkspace::element_moved, this, [this](const ElementMove& move) {
        if (!_rows_held())
            _follow_element_move(move);
    });
    connect(&_workspace, &LibraryWorkspace::elements_inserted, this, [this](const QList<xml::ElementPtr>& roots) {
        if (!_rows_held())
            _follow_subtrees(roots, true);
    });
    connect(&_workspace, &LibraryWorkspace::elements_removed, this, [this](const QList<xml::ElementPtr>& roots) {
        if (!_rows_held())
            _follow_subtrees(roots, false);
    });
    // Until the next rebuild the library's row shows the bare new name.
    connect(&_workspace, &LibraryWorkspace::library_renamed, this, [this](const xml::ElementPtr& body) {
        for (int i = 0; i < _tree->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* row = _tree->topLevelItem(i); tree_row_element(row) == body)
                row->setText(0, strip(body->get(u"Caption")));
    });
}

bool ElementTreePanel::_rows_held() {
    if (!_tree->_drag_in_progress && !_tree->_dropping)
        return false;
    _rows_stale = true;
    return true;
}

void ElementTreePanel::catch_up_rows() {
    if (std::exchange(_rows_stale, false))
        _rebuild_rows();
}

void ElementTreePanel::with_one_selection_signal(const std::function<void()>& step) {
    const auto tell_selection = qScopeGuard([this] { emit _tree->itemSelectionChanged(); });
    const QSignalBlocker quiet(_tree);
    step();
}

void ElementTreePanel::refresh(bool preserve_state) {
    _pending_state = preserve_state ? std::optional<TreeState>(_capture_tree_state()) : std::optional<TreeState>();
    _refreshing = true;
    // The index rebuild signals structure_changed, which clears and builds the rows.
    const auto done = qScopeGuard([this] { _refreshing = false; });
    _workspace.rebuild_element_index();
}

QWidget* ElementTreePanel::_box_parent() const { return _services.dialog_parent(); }

void ElementTreePanel::_clear_rows() {
    _tree->setUpdatesEnabled(false);
    const auto updates_back = qScopeGuard([this] { _tree->setUpdatesEnabled(true); });
    _tree->clear();
    // The rows are gone, so no list may keep pointing at them.
    _highlighted_items.clear();
    // 20,000 GUID texts let go of one by one: not on this thread.
    if (_rows.guid_to_row.isEmpty() && _rows.key_to_row.isEmpty())
        _rows = {};
    else
        _workspace.release_later(std::exchange(_rows, {}));
}

void ElementTreePanel::_rebuild_rows() {
    // A rebuild of the index that refresh did not start keeps the rows' state.
    if (!_refreshing)
        _pending_state = _capture_tree_state();
    // The selection goes with the old rows and comes back on the new ones quietly: whoever follows
    // it hears of it once, after the rows are in place.
    const bool selected_before = !_tree->selectedItems().isEmpty();
    const auto tell_selection = qScopeGuard([this, selected_before] {
        if (selected_before || !_tree->selectedItems().isEmpty())
            emit _tree->itemSelectionChanged();
    });
    const QSignalBlocker quiet(_tree);
    _clear_rows();
    const std::optional<TreeState> state = std::exchange(_pending_state, std::nullopt);

    _tree->setUpdatesEnabled(false);
    const auto updates_back = qScopeGuard([this] { _tree->setUpdatesEnabled(true); });
    // The element index was just built over the same libraries: it tells how many rows come.
    _rows.key_to_row.reserve(_workspace._xml_parent_by_id().size() + _workspace.libraries_to_show().size(),
                             _workspace.libraries_to_show().size());
    _rows.guid_to_row.reserve(_workspace.guid_to_element().size());
    // Each library's rows are built before its row joins the tree, which inserts the whole subtree at once.
    for (QTreeWidgetItem* library_row :
         build_tree_rows(_workspace.libraries_to_show(), _workspace.element_walk(), _workspace._new_elem_ids(), _rows))
        _tree->addTopLevelItem(library_row);

    if (state)
        _restore_tree_state(state->expanded, state->selected, state->current_key);
    else
        _tree->expandAll();
    // New rows show only what the quick search lets through, whoever rebuilt the index.
    if (_tree_search_active)
        on_search_text_changed(_search_le->text());
}

std::optional<QString> ElementTreePanel::_make_tree_key(const QTreeWidgetItem* item) {
    if (!item)
        return std::nullopt;
    if (tree_row_kind(item) == ROW_KIND_FILE)
        return file_tree_key(item->text(1));
    if (const xml::ElementPtr elem = tree_row_element(item))
        return xml_tree_key(*elem);
    return std::nullopt;
}

TreeState ElementTreePanel::_capture_tree_state() const {
    TreeState state;
    const QTreeWidgetItem* current = _tree->currentItem();
    walk_tree_rows(_tree, [&](QTreeWidgetItem* row) {
        const bool expanded = row->isExpanded();
        const bool selected = row->isSelected();
        // Most rows are neither: their keys are not made.
        if (!expanded && !selected && row != current)
            return;
        const std::optional<QString> key = _make_tree_key(row);
        if (!key)
            return;
        if (expanded)
            state.expanded.insert(*key);
        if (selected)
            state.selected.insert(*key);
        if (row == current)
            state.current_key = *key;
    });
    return state;
}

void ElementTreePanel::_restore_tree_state(const QSet<QString>& expanded, const QSet<QString>& selected,
                                          const std::optional<QString>& current_key) {
    for (const QString& key : expanded)
        if (QTreeWidgetItem* row = _rows.key_to_row.value(key))
            row->setExpanded(true);
    QList<QTreeWidgetItem*> selected_rows;
    selected_rows.reserve(selected.size());
    for (const QString& key : selected)
        if (QTreeWidgetItem* row = _rows.key_to_row.value(key))
            selected_rows.append(row);
    select_tree_rows(_tree, selected_rows);
    // The current row comes back without touching the selection just restored: a plain
    // setCurrentItem would replace a multiple selection by the current row alone.
    if (current_key)
        if (QTreeWidgetItem* row = _rows.key_to_row.value(*current_key))
            _tree->selectionModel()->setCurrentIndex(_tree->indexFromItem(row), QItemSelectionModel::NoUpdate);
}

void ElementTreePanel::_expand_item_and_parents(QTreeWidgetItem* it) {
    for (; it; it = it->parent())
        it->setExpanded(true);
}

QList<QTreeWidgetItem*> ElementTreePanel::_filter_top_level_selected(const QList<QTreeWidgetItem*>& items) {
    const QSet<const QTreeWidgetItem*> chosen(items.cbegin(), items.cend());
    QList<QTreeWidgetItem*> kept;
    for (QTreeWidgetItem* row : items) {
        bool inside = false;
        for (const QTreeWidgetItem* up = row ? row->parent() : nullptr; up && !inside; up = up->parent())
            inside = chosen.contains(up);
        if (!inside)
            kept.append(row);
    }
    return kept;
}

QList<QTreeWidgetItem*> ElementTreePanel::_ordered_tree_selection(const QList<QTreeWidgetItem*>& items) const {
    const QList<QTreeWidgetItem*> kept = _filter_top_level_selected(items);
    // Child indexes come from one table per parent met, built once, so no row costs a linear search.
    QHash<const QTreeWidgetItem*, QHash<const QTreeWidgetItem*, int>> index_in_parent;
    const auto index_of = [&](const QTreeWidgetItem* row) {
        const QTreeWidgetItem* parent = row->parent();
        auto it = index_in_parent.find(parent);
        if (it == index_in_parent.end()) {
            QHash<const QTreeWidgetItem*, int> table;
            const int n = parent ? parent->childCount() : _tree->topLevelItemCount();
            table.reserve(n);
            for (int i = 0; i < n; ++i)
                table.insert(parent ? parent->child(i) : _tree->topLevelItem(i), i);
            it = index_in_parent.insert(parent, table);
        }
        return it->value(row, -1);
    };
    struct Placed {
        QList<int> position;
        QTreeWidgetItem* row;
    };
    QList<Placed> placed;
    placed.reserve(kept.size());
    for (QTreeWidgetItem* row : kept) {
        QList<int> position;
        for (const QTreeWidgetItem* up = row; up; up = up->parent())
            position.prepend(index_of(up));
        placed.append({std::move(position), row});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.position < b.position; });
    QList<QTreeWidgetItem*> out;
    out.reserve(placed.size());
    for (const Placed& p : placed)
        out.append(p.row);
    return out;
}

void ElementTreePanel::on_search_text_changed(const QString& text) {
    const QString query = kolmo::lower(strip(text));
    const bool was_active = _tree_search_active;
    const auto item_token = [](const QTreeWidgetItem* row) {
        const std::optional<QString> key = _make_tree_key(row);
        return key && !key->isEmpty() ? *key : QStringLiteral("tree-item::") + QString::number(quintptr(row));
    };

    if (!query.isEmpty() && !was_active) {
        QSet<QString> expanded;
        walk_tree_rows(_tree, [&](QTreeWidgetItem* row) {
            if (row->isExpanded())
                expanded.insert(item_token(row));
        });
        _tree_search_expanded_before = expanded;
        _tree_search_active = true;
    }

    _tree->setUpdatesEnabled(false);
    const auto updates_back = qScopeGuard([this] { _tree->setUpdatesEnabled(true); });

    for (int i = 0; i < _tree->topLevelItemCount(); ++i)
        apply_filter(_tree->topLevelItem(i), query);

    if (query.isEmpty() && was_active) {
        walk_tree_rows(_tree, [&](QTreeWidgetItem* row) {
            const bool expand = _tree_search_expanded_before.contains(item_token(row));
            if (row->isExpanded() != expand)
                row->setExpanded(expand);
        });
        _tree_search_active = false;
        _tree_search_expanded_before.clear();
    }
}

} // namespace kolmo
