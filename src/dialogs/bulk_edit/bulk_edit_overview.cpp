// The bulk-edit overview: its rows, search, selection and the selection carried over a rebuild.
#include "dialogs/bulk_edit/bulk_edit_dialog.h"
#include "dialogs/open_editor.h"
#include "dialogs/signals_off.h"

#include "app/roles.h"
#include "app/text.h"
#include "app/plain_tooltip.h"
#include "params/editor_glyphs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace kolmo {

namespace {

enum Column { GroupCol = 0, ParamCol, TypeCol, ValuesCol, TagsCol, CountCol, DupsCol, ColumnCount };


// A row whose full value and tag lists are worked out when a tooltip asks for them.
class OverviewItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    QVariant data(int column, int role) const override {
        if (role == Qt::ToolTipRole && (column == ValuesCol || column == TagsCol)) {
            if (const ParamRowDataPtr d = BulkEditDialog::row_data(this))
                return plain_tooltip(column == ValuesCol ? values_tooltip(*d) : tags_tooltip(*d));
        }
        return QTreeWidgetItem::data(column, role);
    }
};

QTreeWidgetItem* make_row(const OverviewRow& row) {
    const ParamRowData& d = *row.data;
    auto* item = new OverviewItem(
        QStringList{d.group, d.param_name, QString(), row.values_text, row.tags_text, row.count_text, row.dups_text});
    if (row.spec) {
        const QIcon icon = _kolmo_editor_icon(row.spec);
        if (!icon.isNull())
            item->setIcon(TypeCol, icon);
        item->setToolTip(TypeCol, _kolmo_editor_description(row.spec));
    }
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(GroupCol, Qt::UserRole, QVariant::fromValue(row.data));
    item->setToolTip(GroupCol, plain_tooltip(d.group + QStringLiteral("\n\nДвойной щелчок для переименования группы")));
    item->setToolTip(ParamCol,
                     plain_tooltip(d.param_name + QStringLiteral("\n\nДвойной щелчок для переименования параметра")));
    if (!row.dups_tooltip.isEmpty())
        item->setToolTip(DupsCol, row.dups_tooltip);
    if (!row.frame_color.isEmpty())
        for (int c = 0; c < ColumnCount; ++c)
            item->setData(c, HIGHLIGHT_COLOR_ROLE, row.frame_color);
    return item;
}

} // namespace

ParamRowDataPtr BulkEditDialog::row_data(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    return item->data(GroupCol, Qt::UserRole).value<ParamRowDataPtr>();
}

void BulkEditDialog::_clear_overview_rows() {
    // The remembered row goes with the rows.
    current_parent_item = nullptr;
    params_table->clear();
}

void BulkEditDialog::populate_params_table(QList<OverviewRow> rows) {
    _clear_overview_rows();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const OverviewRow& row : rows)
        items.append(make_row(row));
    _overview_rows = std::move(rows);
    _overview_rows_current = true;
    params_table->addTopLevelItems(items);
    params_table->resizeColumnToContents(GroupCol);
    params_table->resizeColumnToContents(ParamCol);
    if (params_search_le)
        on_params_search_text(params_search_le->text());
}

void BulkEditDialog::on_params_search_text(const QString& text) {
    const QString needle = kolmo::lower(strip(text));
    const int count = params_table->topLevelItemCount();
    const int columns = params_table->columnCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = params_table->topLevelItem(i);
        bool match = needle.isEmpty();
        for (int c = 0; !match && c < columns; ++c)
            match = kolmo::lower(item->text(c)).contains(needle);
        item->setHidden(!match);
    }
}

void BulkEditDialog::on_param_selection_changed() {
    // Hidden rows are not among the selected items.
    const QList<QTreeWidgetItem*> selected = params_table->selectedItems();
    delete_selected_btn->setEnabled(selected.size() == 1);
    rename_selected_btn->setEnabled(selected.size() == 1);
    rename_selected_group_btn->setEnabled(_selected_single_group().has_value());
    if (selected.isEmpty()) {
        update_entries_panel({});
        return;
    }
    // The rows' counts stand for their occurrences while the rows are as built.
    QList<ParamRowDataPtr> rows;
    for (QTreeWidgetItem* item : selected)
        if (const ParamRowDataPtr d = row_data(item))
            rows.append(d);
    current_parent_item = selected.size() == 1 && !rows.isEmpty() ? selected.first() : nullptr;
    show_entries_of_rows(rows, _overview_rows_current);
}

BulkEditDialog::SelectionState BulkEditDialog::_capture_params_table_selection() const {
    SelectionState state;
    for (QTreeWidgetItem* item : params_table->selectedItems())
        if (const ParamRowDataPtr d = row_data(item))
            state.selected.append({d->full_name, d});
    if (const ParamRowDataPtr d = row_data(params_table->currentItem()))
        state.current_name = d->full_name;
    return state;
}

bool BulkEditDialog::_restore_params_table_selection(const SelectionState& state) {
    if (state.selected.isEmpty())
        return false;
    QHash<QString, QTreeWidgetItem*> by_name;
    for (int i = 0; i < params_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = params_table->topLevelItem(i);
        if (const ParamRowDataPtr d = row_data(item))
            by_name.insert(d->full_name, item);
    }
    // Signatures are needed only for a name that is gone, and only of rows with as many
    // occurrences and values and the same tags: sorting every row's element keys would cost more
    // than the rebuild.
    struct Candidate {
        QTreeWidgetItem* item;
        std::optional<QList<QPair<QString, int>>> tags;
        std::optional<QList<QPair<QString, int>>> values;
        std::optional<RowSignature> signature;
    };
    QList<Candidate> rows;
    auto rows_covering = [&](const ParamRowData& data) {
        if (rows.isEmpty())
            for (int i = 0; i < params_table->topLevelItemCount(); ++i)
                rows.append({params_table->topLevelItem(i), std::nullopt, std::nullopt, std::nullopt});
        const QList<QPair<QString, int>> wanted_tags = sorted_text_counts(data.tags);
        std::optional<QList<QPair<QString, int>>> wanted_values;
        std::optional<RowSignature> wanted;
        QList<QTreeWidgetItem*> same;
        for (Candidate& row : rows) {
            const ParamRowDataPtr d = row_data(row.item);
            if (!d || d->elements.size() != data.elements.size() || d->values.size() != data.values.size() ||
                d->tags.size() != data.tags.size())
                continue;
            if (!row.tags)
                row.tags = sorted_text_counts(d->tags);
            if (*row.tags != wanted_tags)
                continue;
            // A row carried over from this one holds the very same lists: the same signature.
            if (holds_same_lists(*d, data)) {
                same.append(row.item);
                continue;
            }
            // The values with their counts are part of the signature, and cheap beside its element keys.
            if (!wanted_values)
                wanted_values = sorted_text_counts(data.values);
            if (!row.values)
                row.values = sorted_text_counts(d->values);
            if (*row.values != *wanted_values)
                continue;
            if (!wanted)
                wanted = _params_row_signature(data);
            if (!row.signature)
                row.signature = _params_row_signature(*d);
            if (*row.signature == *wanted)
                same.append(row.item);
        }
        return same;
    };
    QList<QTreeWidgetItem*> restored;
    for (const RowDescriptor& desc : state.selected) {
        QTreeWidgetItem* found = by_name.value(desc.full_name);
        if (!found && desc.data) {
            const QList<QTreeWidgetItem*> same = rows_covering(*desc.data);
            if (same.size() == 1)
                found = same.first();
        }
        if (found && !found->isHidden() && !restored.contains(found))
            restored.append(found);
    }
    if (restored.isEmpty())
        return false;
    {
        SignalsOff off(params_table);
        params_table->clearSelection();
        for (QTreeWidgetItem* item : restored)
            item->setSelected(true);
        QTreeWidgetItem* current = by_name.value(state.current_name);
        if (!restored.contains(current))
            current = restored.first();
        params_table->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        params_table->scrollToItem(current, QAbstractItemView::PositionAtCenter);
    }
    on_param_selection_changed();
    return true;
}

void BulkEditDialog::refresh_table() {
    _pending_refresh->stop();
    // The rows shown lend their unchanged occurrence lists: nothing to copy, nothing to free.
    _refresh_rows([this] { return build_overview_rows(filtered_elements, _overview_rows); });
}

std::array<QAbstractItemView*, 3> BulkEditDialog::_item_views() const {
    return {params_table, table, details_tree};
}

bool BulkEditDialog::_refresh_waits_for_editor() {
    const std::array<QAbstractItemView*, 3> views = _item_views();
    if (std::none_of(views.begin(), views.end(), [](const QAbstractItemView* v) { return open_editor(*v); }))
        return false;
    if (std::exchange(_refresh_after_editor_queued, true))
        return true;
    _watch_open_editors();
    _refresh_after_editor();
    return true;
}

bool BulkEditDialog::_watch_open_editors() {
    bool watched_now = false;
    for (QAbstractItemView* view : _item_views()) {
        QWidget* editor = open_editor(*view);
        if (!editor || _watched_editors.contains(editor))
            continue;
        on_enter_in_editor(*editor, [this] { _enter_in_editor_seen = true; });
        _watched_editors.append(editor);
        watched_now = true;
    }
    return watched_now;
}

void BulkEditDialog::_refresh_after_editor() {
    // Posted: it comes after what the editor queued before (Enter's commit and close).
    QMetaObject::invokeMethod(this, [this] {
        // An Enter pressed meanwhile has queued its own commit and close, and so may have one in
        // an editor opened meanwhile, before it was watched: those run first.
        const bool enter_seen = std::exchange(_enter_in_editor_seen, false);
        if (_watch_open_editors() || enter_seen) {
            _refresh_after_editor();
            return;
        }
        _refresh_after_editor_queued = false;
        _watched_editors.clear();
        for (QAbstractItemView* view : _item_views())
            end_open_editor(*view);
        run_refresh();
    }, Qt::QueuedConnection);
}

void BulkEditDialog::_refresh_touched_rows(const TouchedRows& touched) {
    if (!_overview_rows_current) {
        refresh_table();
        return;
    }
    _refresh_rows([&] { return update_overview_rows(_overview_rows, filtered_elements, touched); });
}

void BulkEditDialog::_refresh_rows(const std::function<QList<OverviewRow>()>& rows) {
    // Every rebuild of the rows waits for an open editor: the whole refresh follows once it is over.
    if (_refresh_waits_for_editor())
        return;
    const SelectionState state = _capture_params_table_selection();
    {
        SignalsOff off(params_table);
        populate_params_table(rows());
    }
    if (!_restore_params_table_selection(state))
        update_entries_panel({});
}

void BulkEditDialog::update_table_user_data(const std::optional<QList<BulkEntry>>& only) {
    _overview_rows_current = false;
    // One walk by the rebuild's own row keys, so a default-group row keeps the occurrences written
    // with the group in front.
    QHash<QString, ParamRowDataPtr> fresh;
    for (const ParamRowDataPtr& d : only ? collect_param_rows_of_entries(*only) : collect_param_rows(filtered_elements))
        fresh.insert(d->full_name, d);
    for (int i = 0; i < params_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = params_table->topLevelItem(i);
        const ParamRowDataPtr old = row_data(item);
        if (!old)
            continue;
        ParamRowDataPtr renewed = fresh.value(old->full_name);
        if (!renewed && only)
            continue;
        if (!renewed) {
            auto empty = std::make_shared<ParamRowData>();
            empty->group = old->group;
            empty->param_name = old->param_name;
            empty->full_name = old->full_name;
            renewed = empty;
        }
        item->setData(GroupCol, Qt::UserRole, QVariant::fromValue(renewed));
    }
}

} // namespace kolmo
