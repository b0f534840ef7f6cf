#include "planning/entries_filter_proxy_model.h"

#include "app/text.h"

namespace kolmo {

namespace {

// Whether a cell passes an exact filter: none passes everything, the empty text keeps blank cells.
bool passes(const QString& cell, const std::optional<QString>& wanted, bool exclude) {
    if (!wanted)
        return true;
    const bool match = wanted->isEmpty() ? strip(cell).isEmpty() : cell == *wanted;
    return exclude ? !match : match;
}

} // namespace

void EntriesFilterProxyModel::setTextFilter(const QString& text) {
    changed_row_ = QPersistentModelIndex();
    text_filter_ = lower(strip(text));
    invalidateFilter();
}

void EntriesFilterProxyModel::setTagFilter(const std::optional<QString>& value, bool exclude) {
    changed_row_ = QPersistentModelIndex();
    tag_value_ = value;
    tag_exclude_ = exclude;
    invalidateFilter();
}

void EntriesFilterProxyModel::setValueFilter(const std::optional<QString>& value, bool exclude) {
    changed_row_ = QPersistentModelIndex();
    value_value_ = value;
    value_exclude_ = exclude;
    invalidateFilter();
}

void EntriesFilterProxyModel::setFilters(const QString& text, const std::optional<QString>& tag, bool tag_exclude,
                                         const std::optional<QString>& value, bool value_exclude) {
    // The same filters keep the rows they keep: the rows follow their own changes as they come.
    const QString wanted_text = lower(strip(text));
    if (wanted_text == text_filter_ && tag == tag_value_ && tag_exclude == tag_exclude_ && value == value_value_ &&
        value_exclude == value_exclude_)
        return;
    changed_row_ = QPersistentModelIndex();
    text_filter_ = wanted_text;
    tag_value_ = tag;
    tag_exclude_ = tag_exclude;
    value_value_ = value;
    value_exclude_ = value_exclude;
    invalidateFilter();
}

bool EntriesFilterProxyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const QModelIndex source = mapToSource(index);
    if (changed_row_.isValid() && changed_row_.row() != source.row())
        let_go_of_changed_row();
    changed_row_ = source.siblingAtColumn(0);
    return QSortFilterProxyModel::setData(index, value, role);
}

void EntriesFilterProxyModel::let_go_of_changed_row() {
    if (!changed_row_.isValid())
        return;
    const int row = changed_row_.row();
    const QModelIndex parent = changed_row_.parent();
    changed_row_ = QPersistentModelIndex();
    // The other rows followed their changes as they came: only this one may be left to leave.
    if (!filterAcceptsRow(row, parent))
        invalidateRowsFilter();
}

bool EntriesFilterProxyModel::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
    if (changed_row_.isValid() && changed_row_.row() == source_row && changed_row_.parent() == source_parent)
        return true;
    const QAbstractItemModel* source = sourceModel();
    // Without a filter every row passes: its cells need not be read.
    if (!source || (text_filter_.isEmpty() && !tag_value_ && !value_value_))
        return true;
    auto cell = [&](int column) { return source->index(source_row, column, source_parent).data(Qt::DisplayRole).toString(); };
    const QString value = cell(2);
    const QString tag = cell(3);
    if (!text_filter_.isEmpty()) {
        const QString joined = lower(cell(0)) + QLatin1Char(' ') + lower(cell(1)) + QLatin1Char(' ') + lower(value) +
                               QLatin1Char(' ') + lower(tag);
        if (!joined.contains(text_filter_))
            return false;
    }
    return passes(tag, tag_value_, tag_exclude_) && passes(value, value_value_, value_exclude_);
}

} // namespace kolmo
