#pragma once
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QString>

#include <optional>

namespace kolmo {

// The entries table's filters over the display texts of columns 0..3 (caption, Guid, display
// value, tag): a text looked for in all four in any letter case, and an exact tag and value, each
// of which can be inverted. A tag or value filter of none filters nothing; the empty text keeps
// the blank cells.
class EntriesFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit EntriesFilterProxyModel(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}

    void setTextFilter(const QString& text);
    void setTagFilter(const std::optional<QString>& value, bool exclude = false);
    void setValueFilter(const std::optional<QString>& value, bool exclude = false);
    // All three at once, filtering the rows once (not at all when they are the filters in use).
    void setFilters(const QString& text, const std::optional<QString>& tag, bool tag_exclude,
                    const std::optional<QString>& value, bool value_exclude);

    // A row changed through the table stays in it, whatever its cells now hold, until it is let go:
    // the editor that changed it closes first, and a row taken out under an open editor takes the
    // editor with it. Let go, the row leaves when it no longer passes.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void let_go_of_changed_row();

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    QString text_filter_;
    std::optional<QString> tag_value_;
    bool tag_exclude_ = false;
    std::optional<QString> value_value_;
    bool value_exclude_ = false;
    QPersistentModelIndex changed_row_;   // in the source model
};

} // namespace kolmo
