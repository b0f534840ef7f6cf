// The import dialog's placement tree: the rebuild, folder colours, check states and their
// cascades, expansion memory.
#include "dialogs/element_import/import_elements_dialog.h"

#include "app/text.h"
#include "dialogs/element_import/import_tree_click_filter.h"
#include "dialogs/tree_rows.h"
#include "tables/import_placement.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>

namespace kolmo {

namespace {

const QColor EXISTING_FOLDER_COLOR(120, 120, 120);
const QColor NEW_FOLDER_COLOR(50, 180, 50);
const QColor FULL_DUP_COLOR(180, 0, 0);
const QColor CONFLICT_DUP_COLOR(180, 120, 0);
const QColor PARAM_DUP_COLOR(140, 60, 180);
const QColor SKIPPED_LABEL_COLOR(150, 150, 150);
const QString FOLDER_PREFIX = QStringLiteral("📁 ");

bool is_user_checkable(const QTreeWidgetItem* item) {
    return item->flags().testFlag(Qt::ItemIsUserCheckable);
}

bool carries_record(const QTreeWidgetItem* item) {
    return item->data(0, Qt::UserRole).isValid();
}

struct TriState {
    bool has_checked = false;
    bool has_unchecked = false;
    bool has_any_checkable = false;
    void add(Qt::CheckState state) {
        has_any_checkable = true;
        has_checked |= state != Qt::Unchecked;
        has_unchecked |= state != Qt::Checked;
    }
    Qt::CheckState state() const {
        if (has_checked && !has_unchecked)
            return Qt::Checked;
        if (has_checked && has_unchecked)
            return Qt::PartiallyChecked;
        return Qt::Unchecked;
    }
};

void give_state(QTreeWidgetItem* folder, Qt::CheckState state) {
    if (!is_user_checkable(folder))
        folder->setFlags(folder->flags() | Qt::ItemIsUserCheckable);
    folder->setCheckState(0, state);
}

void collect_child_types(const QTreeWidgetItem* item, const QList<tables::ImportedElementData>& records,
                         QSet<tables::ImportRowKind>& kinds) {
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        const QVariant data = child->data(0, Qt::UserRole);
        if (data.isValid()) {
            const int index = data.toInt();
            if (index >= 0 && index < records.size())
                kinds.insert(tables::import_row_kind(records[index]));
        } else {
            collect_child_types(child, records, kinds);
        }
    }
}

int depth_of(const QTreeWidgetItem* item) {
    int depth = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

} // namespace

tables::ImportedElementData* ImportElementsDialog::record_of(const QTreeWidgetItem* item) {
    const QVariant data = item->data(0, Qt::UserRole);
    if (!data.isValid())
        return nullptr;
    const int index = data.toInt();
    return index >= 0 && index < _parsed_elements.size() ? &_parsed_elements[index] : nullptr;
}

void ImportElementsDialog::_update_structure_tree() {
    _save_tree_expanded_state();
    // The rows are about to go: nothing may keep pointing at them.
    _pre_click_selection.clear();
    structure_tree->blockSignals(true);
    structure_tree->clear();

    FolderItems folder_items;
    // Rows are built detached and put into the tree at once, so no insertion reaches the view.
    QList<QTreeWidgetItem*> top_rows;
    auto append = [&](QTreeWidgetItem* parent, QTreeWidgetItem* row) {
        if (parent)
            parent->addChild(row);
        else
            top_rows.append(row);
    };

    std::function<void(const xml::ElementPtr&, QTreeWidgetItem*, const QString&)> build_library_tree =
        [&](const xml::ElementPtr& xml_parent, QTreeWidgetItem* tree_parent, const QString& current_path) {
            const xml::ElementPtr items = xml_parent->find(u"Items");
            for (const xml::ElementPtr& candidate : (items ? items : xml_parent)->children()) {
                if (candidate->tag() != u"Item")
                    continue;
                const QString caption = candidate->get(u"Caption");
                const bool has_sub_items = bool(candidate->find(u"Items"));
                const bool has_content =
                    !candidate->get(u"Content").isEmpty() || !candidate->get(u"ModelFileName").isEmpty();
                if (!has_sub_items && has_content)
                    continue;
                const QString path = current_path.isEmpty() ? caption : current_path + u'/' + caption;
                auto* row = new QTreeWidgetItem(QStringList{FOLDER_PREFIX + caption});
                row->setForeground(0, EXISTING_FOLDER_COLOR);
                row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
                append(tree_parent, row);
                folder_items[kolmo::lower(path)] = row;
                build_library_tree(candidate, row, path);
            }
        };
    if (target_body)
        build_library_tree(target_body, nullptr, QString());

    auto get_or_create_folder = [&](const QString& path) -> QTreeWidgetItem* {
        if (path.isEmpty())
            return nullptr;
        if (QTreeWidgetItem* const* known = folder_items.find(kolmo::lower(path)))
            return *known;
        QString running;
        QTreeWidgetItem* parent = nullptr;
        for (const QString& segment : path.split(u'/')) {
            if (segment.isEmpty())
                continue;
            running = running.isEmpty() ? segment : running + u'/' + segment;
            const QString key = kolmo::lower(running);
            if (QTreeWidgetItem* const* known = folder_items.find(key)) {
                parent = *known;
                continue;
            }
            auto* row = new QTreeWidgetItem(QStringList{FOLDER_PREFIX + segment + QStringLiteral(" (новая)")});
            row->setForeground(0, NEW_FOLDER_COLOR);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, Qt::Unchecked);
            append(parent, row);
            folder_items[key] = row;
            parent = row;
        }
        return parent;
    };

    const tables::PlacementSettings settings = placement_settings();
    if (settings.mode == u"folder")
        get_or_create_folder(tables::_sanitize_path(strip(settings.target_folder)));
    const bool any_duplicate = std::any_of(_parsed_elements.cbegin(), _parsed_elements.cend(),
                                           [](const tables::ImportedElementData& r) { return r.is_duplicate; });
    if (settings.dup_action == u"folder" && any_duplicate) {
        const QString conflict = tables::_sanitize_path(strip(settings.conflict_folder));
        if (QTreeWidgetItem* row = get_or_create_folder(conflict)) {
            row->setText(0, FOLDER_PREFIX + conflict.section(u'/', -1) + QStringLiteral(" (дубликаты)"));
            row->setForeground(0, CONFLICT_DUP_COLOR);
        }
    }

    QList<QString> group_order;
    QHash<QString, QList<int>> groups;
    for (int i = 0; i < _parsed_elements.size(); ++i) {
        QString path = _parsed_elements[i].lib_path;
        path.replace(u'\\', u'/');
        auto it = groups.find(path);
        if (it == groups.end()) {
            group_order.append(path);
            it = groups.insert(path, {});
        }
        it->append(i);
    }
    for (const QString& path : group_order) {
        QTreeWidgetItem* parent = get_or_create_folder(path);
        for (int index : groups.value(path)) {
            const tables::ImportedElementData& record = _parsed_elements[index];
            auto* row = new QTreeWidgetItem(QStringList{tables::import_row_marker(record) + u' ' + record.name,
                                                        record.status, record.distribution_label});
            if (record.distribution_label == tables::LABEL_SKIPPED)
                row->setForeground(2, SKIPPED_LABEL_COLOR);
            std::optional<QColor> color;
            switch (tables::import_row_kind(record)) {
            case tables::ImportRowKind::ParamDup:
                color = PARAM_DUP_COLOR;
                break;
            case tables::ImportRowKind::ConflictDup:
                color = CONFLICT_DUP_COLOR;
                break;
            case tables::ImportRowKind::FullDup:
                color = FULL_DUP_COLOR;
                break;
            case tables::ImportRowKind::New:
                break;
            }
            if (color) {
                row->setForeground(0, *color);
                row->setForeground(1, *color);
            }
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, record.checked ? Qt::Checked : Qt::Unchecked);
            row->setData(0, Qt::UserRole, index);
            append(parent, row);
        }
    }

    _colorize_new_folders(folder_items);
    _update_folder_check_states(folder_items);
    structure_tree->addTopLevelItems(top_rows);
    structure_tree->blockSignals(false);
    _restore_tree_expanded_state();
    structure_tree->resizeColumnToContents(0);
    _pre_click_selection.clear();
    stats_label->setText(tables::placement_stats_text(_parsed_elements));
    import_btn->setEnabled(!_parsed_elements.isEmpty());
}

void ImportElementsDialog::_colorize_new_folders(const FolderItems& folder_items) {
    for (const auto& [key, row] : folder_items) {
        if (row->childCount() == 0 || !is_user_checkable(row))
            continue;
        QSet<tables::ImportRowKind> kinds;
        collect_child_types(row, _parsed_elements, kinds);
        if (kinds.size() != 1)
            continue;
        switch (*kinds.cbegin()) {
        case tables::ImportRowKind::FullDup:
            row->setForeground(0, FULL_DUP_COLOR);
            break;
        case tables::ImportRowKind::ConflictDup:
            row->setForeground(0, CONFLICT_DUP_COLOR);
            break;
        case tables::ImportRowKind::ParamDup:
            row->setForeground(0, PARAM_DUP_COLOR);
            break;
        case tables::ImportRowKind::New:
            break;
        }
    }
}

void ImportElementsDialog::_update_folder_check_states(const FolderItems& folder_items) {
    std::function<TriState(QTreeWidgetItem*)> compute_folder_state = [&](QTreeWidgetItem* folder) {
        TriState t;
        for (int i = 0; i < folder->childCount(); ++i) {
            QTreeWidgetItem* child = folder->child(i);
            if (const tables::ImportedElementData* record = record_of(child)) {
                t.add(record->checked ? Qt::Checked : Qt::Unchecked);
            } else if (!carries_record(child) && child->childCount() > 0) {
                const TriState inner = compute_folder_state(child);
                if (inner.has_any_checkable)
                    t.add(inner.state());
            }
        }
        if (t.has_any_checkable)
            give_state(folder, t.state());
        return t;
    };
    for (const auto& [key, row] : folder_items)
        if (!row->parent())
            compute_folder_state(row);
}

bool ImportElementsDialog::recompute_folder(QTreeWidgetItem* folder) {
    TriState t;
    for (int i = 0; i < folder->childCount(); ++i) {
        QTreeWidgetItem* child = folder->child(i);
        if (const tables::ImportedElementData* record = record_of(child))
            t.add(record->checked ? Qt::Checked : Qt::Unchecked);
        else if (!carries_record(child) && is_user_checkable(child))
            t.add(child->checkState(0));
    }
    if (!t.has_any_checkable)
        return false;
    give_state(folder, t.state());
    return true;
}

void ImportElementsDialog::_update_parent_check_state(QTreeWidgetItem* item) {
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        if (!recompute_folder(parent))
            return;
}

void ImportElementsDialog::update_parent_check_states(const QList<QTreeWidgetItem*>& rows) {
    // Every folder above the rows once, deepest first: the states a walk per row would give.
    QList<QTreeWidgetItem*> folders;
    QSet<QTreeWidgetItem*> seen;
    for (QTreeWidgetItem* row : rows)
        for (QTreeWidgetItem* parent = row->parent(); parent && !seen.contains(parent); parent = parent->parent()) {
            seen.insert(parent);
            folders.append(parent);
        }
    QList<QPair<int, QTreeWidgetItem*>> by_depth;
    by_depth.reserve(folders.size());
    for (QTreeWidgetItem* folder : folders)
        by_depth.append({depth_of(folder), folder});
    std::stable_sort(by_depth.begin(), by_depth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, folder] : by_depth)
        recompute_folder(folder);
}

void ImportElementsDialog::_sync_checked_from_tree() {
    walk_tree_rows(structure_tree, [this](QTreeWidgetItem* row) {
        if (tables::ImportedElementData* record = record_of(row))
            record->checked = row->checkState(0) == Qt::Checked;
    });
}

void ImportElementsDialog::_set_children_check_state(QTreeWidgetItem* parent_item, Qt::CheckState check_state) {
    for (int i = 0; i < parent_item->childCount(); ++i) {
        QTreeWidgetItem* child = parent_item->child(i);
        if (tables::ImportedElementData* record = record_of(child)) {
            child->setCheckState(0, check_state);
            record->checked = check_state == Qt::Checked;
        } else if (is_user_checkable(child)) {
            child->setCheckState(0, check_state);
        }
        if (child->childCount() > 0)
            _set_children_check_state(child, check_state);
    }
}

void ImportElementsDialog::_on_tree_item_changed(QTreeWidgetItem* item, int) {
    const Qt::CheckState state = item->checkState(0);
    const QList<QTreeWidgetItem*> selection = std::exchange(_pre_click_selection, {});
    tables::ImportedElementData* record = record_of(item);
    if (record && selection.size() > 1 && selection.contains(item)) {
        structure_tree->blockSignals(true);
        QList<QTreeWidgetItem*> changed;
        for (QTreeWidgetItem* row : selection)
            if (tables::ImportedElementData* r = record_of(row)) {
                row->setCheckState(0, state);
                r->checked = state == Qt::Checked;
                changed.append(row);
            }
        update_parent_check_states(changed);
        structure_tree->blockSignals(false);
        return;
    }
    if (record) {
        record->checked = state == Qt::Checked;
    } else if (item->childCount() > 0) {
        structure_tree->blockSignals(true);
        _set_children_check_state(item, state);
        structure_tree->blockSignals(false);
    }
    structure_tree->blockSignals(true);
    _update_parent_check_state(item);
    structure_tree->blockSignals(false);
}

void ImportElementsDialog::_install_shift_click_filter() {
    _tree_event_filter = new _TreeShiftClickFilter(this);
    structure_tree->viewport()->installEventFilter(_tree_event_filter);
}

QString ImportElementsDialog::_get_tree_item_path(const QTreeWidgetItem* item) const {
    QStringList texts;
    for (; item; item = item->parent())
        texts.prepend(item->text(0));
    return texts.join(u'/');
}

void ImportElementsDialog::_save_tree_expanded_state() {
    QSet<QString> expanded;
    walk_tree_rows(structure_tree, [&](QTreeWidgetItem* row) {
        if (row->childCount() > 0 && row->isExpanded())
            expanded.insert(_get_tree_item_path(row));
    });
    if (!expanded.isEmpty())
        _tree_expanded_paths = std::move(expanded);
}

void ImportElementsDialog::_restore_tree_expanded_state() {
    if (_tree_expanded_paths.isEmpty()) {
        structure_tree->expandAll();
        return;
    }
    // New rows start collapsed; only the remembered ones open.
    walk_tree_rows(structure_tree, [&](QTreeWidgetItem* row) {
        if (row->childCount() > 0 && _tree_expanded_paths.contains(_get_tree_item_path(row)))
            row->setExpanded(true);
    });
}

} // namespace kolmo
