/*
 * Filters a flat list by a search text that is normalised once when set and then looked for inside
 * the normalised text of each row. A parameter row stays on its own match; a header stays on its
 * own match or on that of a row in its group.
 */
#include "dialogs/grouped_report/grouped_param_filter_proxy_model.h"

#include "app/roles.h"
#include "app/text.h"

namespace kolmo {

namespace {

// Absent data, an empty text and false/zero count as nothing; anything else by its text form.
QString non_empty_text(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Bool && !v.toBool())
        return {};
    const QString s = v.toString();
    // Zero is dropped only when it is stored as a number: an integer 0 gives an empty text, while
    // the string "0" stays "0".
    if (s.isEmpty() || (v.canConvert<double>() && v.typeId() != QMetaType::QString && v.toDouble() == 0.0))
        return {};
    return s;
}

} // namespace

GroupedParamFilterProxyModel::GroupedParamFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void GroupedParamFilterProxyModel::set_search_text(const QString& text) {
    const QString normalized = _norm(text);
    if (normalized == _search_text)
        return;
    _search_text = normalized;
    invalidateFilter();
}

// The display text is used only where the search role yields nothing.
bool GroupedParamFilterProxyModel::_row_matches(int source_row, const QModelIndex& source_parent) const {
    const QModelIndex index = sourceModel()->index(source_row, 0, source_parent);
    QString text = non_empty_text(index.data(PARAM_SEARCH_TEXT_ROLE));
    if (text.isEmpty())
        text = non_empty_text(index.data(Qt::DisplayRole));
    return _norm(text).contains(_search_text);
}

bool GroupedParamFilterProxyModel::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
    if (_search_text.isEmpty())
        return true;
    const QAbstractItemModel* source = sourceModel();
    const QModelIndex index = source->index(source_row, 0, source_parent);
    const bool is_group = index.data(PARAM_IS_GROUP_ROLE).toBool();
    if (!is_group)
        return _row_matches(source_row, source_parent);
    if (_row_matches(source_row, source_parent))
        return true;
    // A header stays while a row of its group (up to the next header) matches.
    const int rows = source->rowCount(source_parent);
    // For rows H1, a, b, H2, c the header H1 looks at a and b and stops at H2, so a match in c
    // alone keeps H2 and drops H1.
    for (int r = source_row + 1; r < rows; ++r) {
        if (source->index(r, 0, source_parent).data(PARAM_IS_GROUP_ROLE).toBool())
            return false;
        if (_row_matches(r, source_parent))
            return true;
    }
    return false;
}

} // namespace kolmo
