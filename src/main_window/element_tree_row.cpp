#include "main_window/element_tree_row.h"

#include "app/roles.h"
#include "library/element_variant.h"
#include "dialogs/tree_rows.h"

#include <utility>

namespace kolmo {

ElementTreeRow::ElementTreeRow(xml::ElementPtr elem, Kind kind, QString text0, QString text1, bool new_mark)
    : QTreeWidgetItem(RowType), elem_(std::move(elem)), texts_{std::move(text0), std::move(text1)}, kind_(kind),
      new_mark_(new_mark) {}

quint8 ElementTreeRow::own_bit(int column, int role) {
    if (column != 0 && column != 1)
        return 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:   // one value for both, as QTreeWidgetItem keeps them
        return quint8(1u << column);
    case Qt::UserRole:
        return quint8(4u << column);
    case NEW_ELEMENT_ROLE:
        return quint8(16u << column);
    default:
        return 0;
    }
}

QVariant ElementTreeRow::own_data(int column, int role) const {
    switch (role) {
    case Qt::UserRole:
        if (column == 0)
            return element_variant(elem_);
        switch (kind_) {
        case Kind::File:
            return ROW_KIND_FILE;
        case Kind::Folder:
            return ROW_KIND_FOLDER;
        case Kind::Item:
            return ROW_KIND_ITEM;
        }
        return QVariant();
    case NEW_ELEMENT_ROLE:
        return new_mark_ ? QVariant(true) : QVariant();
    default:
        return texts_[column];
    }
}

QVariant ElementTreeRow::data(int column, int role) const {
    const quint8 bit = own_bit(column, role);
    if (bit && !(set_since_build_ & bit))
        return own_data(column, role);
    return QTreeWidgetItem::data(column, role);
}

void ElementTreeRow::setData(int column, int role, const QVariant& value) {
    const quint8 bit = own_bit(column, role);
    if (bit && !(set_since_build_ & bit)) {
        // An unchanged value changes nothing and signals nothing, as on any QTreeWidgetItem.
        if (own_data(column, role) == value)
            return;
        set_since_build_ |= bit;
    }
    QTreeWidgetItem::setData(column, role, value);
}

void ElementTreeRow::add_own_roles(int column, QMap<int, QVariant>& roles) const {
    for (const int role : {int(Qt::UserRole), NEW_ELEMENT_ROLE}) {
        const quint8 bit = own_bit(column, role);
        if (!bit || (set_since_build_ & bit))
            continue;
        if (QVariant value = own_data(column, role); value.isValid())
            roles.insert(role, std::move(value));
    }
}

} // namespace kolmo
