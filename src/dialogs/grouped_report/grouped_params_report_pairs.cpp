// The grouped report dialog's two pair lists: the available list with its search and greyed rows,
// the group-by list and its editing.
#include "dialogs/grouped_report/grouped_params_report_dialog.h"

#include "app/roles.h"
#include "app/plain_tooltip.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace kolmo {

namespace {

const QColor GREYED = QColor(QStringLiteral("#888888"));

} // namespace

std::optional<ParamTagPair> pair_of_row(const QListWidgetItem* item) {
    if (!item)
        return std::nullopt;
    const QStringList pair = item->data(Qt::UserRole).toStringList();
    if (pair.size() != 2)
        return std::nullopt;
    return ParamTagPair{pair[0], pair[1]};
}

QListWidgetItem* GroupedParamsReportDialog::_pair_item(const ParamTagPair& pair, const QString& label) {
    auto* item = new QListWidgetItem(label);
    item->setData(Qt::UserRole, QStringList{pair.first, pair.second});
    return item;
}

void GroupedParamsReportDialog::_highlight_item_if_duplicate_tag(QListWidgetItem* item, const QString& tag) {
    if (!pairs_.is_duplicate_tag(tag))
        return;
    item->setData(HIGHLIGHT_COLOR_ROLE, pairs_.dup_tag_color(tag));
    item->setToolTip(plain_tooltip(pairs_.duplicate_tag_tooltip(tag)));
}

void GroupedParamsReportDialog::_rebuild_pairs_list(const QString& text) {
    const GroupBySelection selection(_selected_rows());
    const bool merge = merge_by_tag_cb->isChecked();
    const QSignalBlocker blocker(available_list);
    available_list->setUpdatesEnabled(false);
    available_list->clear();
    for (const qsizetype i : pairs_.matching(text)) {
        const GroupByPairCatalogue::Listed& listed = pairs_.sorted()[i];
        QListWidgetItem* item = _pair_item(listed.pair, listed.label);
        if (selection.refuses(listed.pair, merge)) {
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            item->setForeground(QBrush(GREYED));
            item->setToolTip(QStringLiteral("Уже добавлено в группировку"));
        }
        _highlight_item_if_duplicate_tag(item, listed.pair.second);
        available_list->addItem(item);
    }
    available_list->setUpdatesEnabled(true);
}

QList<ParamTagPair> GroupedParamsReportDialog::_selected_rows() const {
    QList<ParamTagPair> out;
    out.reserve(selected_list->count());
    for (int i = 0; i < selected_list->count(); ++i)
        if (const auto pair = pair_of_row(selected_list->item(i)))
            out.append(*pair);
    return out;
}

QList<ParamTagPair> GroupedParamsReportDialog::_selected_group_by() const {
    return kolmo::_selected_group_by(_selected_rows(), merge_by_tag_cb->isChecked());
}

void GroupedParamsReportDialog::_append_selected_row(const ParamTagPair& pair) {
    QListWidgetItem* item = _pair_item(pair, _pair_to_label(pair.first, pair.second));
    _highlight_item_if_duplicate_tag(item, pair.second);
    selected_list->addItem(item);
}

void GroupedParamsReportDialog::_add_pair_to_selected(const ParamTagPair& pair) {
    if (GroupBySelection(_selected_rows()).refuses(pair, merge_by_tag_cb->isChecked()))
        return;
    _append_selected_row(pair);
    _rebuild_pairs_list(search_le->text());
}

void GroupedParamsReportDialog::_on_available_double_click(QListWidgetItem* item) {
    if (const auto pair = pair_of_row(item))
        _add_pair_to_selected(*pair);
}

void GroupedParamsReportDialog::_add_selected_from_available() {
    // Every add rebuilds the list, so the pairs are read before the first one.
    QList<ParamTagPair> chosen;
    for (const QListWidgetItem* item : available_list->selectedItems())
        if (const auto pair = pair_of_row(item))
            chosen.append(*pair);
    for (const ParamTagPair& pair : chosen)
        _add_pair_to_selected(pair);
}

void GroupedParamsReportDialog::_add_all_visible() {
    // The pairs the row-by-row walk would add, appended at once, then one rebuild.
    QList<ParamTagPair> listed;
    for (int i = 0; i < available_list->count(); ++i) {
        const QListWidgetItem* item = available_list->item(i);
        if (!(item->flags() & Qt::ItemIsEnabled))
            continue;
        if (const auto pair = pair_of_row(item))
            listed.append(*pair);
    }
    const QList<ParamTagPair> added = pairs_added_by_add_all(listed, _selected_rows(), merge_by_tag_cb->isChecked());
    if (added.isEmpty())
        return;
    selected_list->setUpdatesEnabled(false);
    for (const ParamTagPair& pair : added)
        _append_selected_row(pair);
    selected_list->setUpdatesEnabled(true);
    _rebuild_pairs_list(search_le->text());
}

void GroupedParamsReportDialog::_remove_selected_from_groupby() {
    QList<int> rows;
    for (QListWidgetItem* item : selected_list->selectedItems())
        rows.append(selected_list->row(item));
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows)
        delete selected_list->takeItem(row);
    _rebuild_pairs_list(search_le->text());
}

void GroupedParamsReportDialog::_move_selected(int direction) {
    if (direction != -1 && direction != 1)
        return;
    const int cur = selected_list->currentRow();
    if (cur < 0)
        return;
    const int new_row = cur + direction;
    if (new_row < 0 || new_row >= selected_list->count())
        return;
    QListWidgetItem* item = selected_list->takeItem(cur);
    selected_list->insertItem(new_row, item);
    selected_list->setCurrentRow(new_row);
}

void GroupedParamsReportDialog::_clear_selected() {
    selected_list->clear();
    _rebuild_pairs_list(search_le->text());
}

} // namespace kolmo
