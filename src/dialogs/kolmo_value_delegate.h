#pragma once
#include <QStyledItemDelegate>

namespace kolmo {

// Edits a value cell the way the host edits the tag's value: a drop-down of the host's choices
// (the stored code goes into the model) for list and yes/no editors, a number validator and the
// unit as a hint for numbers, a decimal typed with a comma going in with a point. A cell without an
// editor description edits as plain text.
class KolmoValueDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

} // namespace kolmo
