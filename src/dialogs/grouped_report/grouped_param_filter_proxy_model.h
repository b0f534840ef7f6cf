#pragma once
#include <QSortFilterProxyModel>
#include <QString>

namespace kolmo {

// Фильтрует список атрибутов, сохраняя заголовки найденных групп.
// The source is the flat grouped list: each header row stands right before its parameter rows.
class GroupedParamFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GroupedParamFilterProxyModel(QObject* parent = nullptr);

    // Normalised before it is kept; a text that normalises to the current one filters nothing again.
    void set_search_text(const QString& text);
    const QString& search_text() const { return _search_text; }

    bool _row_matches(int source_row, const QModelIndex& source_parent = QModelIndex()) const;

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    QString _search_text;
};

} // namespace kolmo
