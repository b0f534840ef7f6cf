#pragma once
#include "library/xml_element.h"

#include <QMap>
#include <QString>
#include <QTreeWidgetItem>
#include <QVariant>

namespace kolmo {

// A row of the element tree that answers its two texts, its element and kind (the user role of
// columns 0 and 1) and the new mark from a few members, instead of a QVariant per column and role
// in QTreeWidgetItem's lists: a build makes 20,000 of them. Whatever is set later (a new text, a
// highlight, a check state, a font or tooltip) is kept by QTreeWidgetItem as usual and is what
// the row answers from then on, so readers and writers see one item either way.
class ElementTreeRow : public QTreeWidgetItem {
public:
    static constexpr int RowType = QTreeWidgetItem::UserType + 1;
    enum class Kind : quint8 { File, Folder, Item };

    ElementTreeRow(xml::ElementPtr elem, Kind kind, QString text0, QString text1, bool new_mark);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

    // The roles this row answers itself that QTreeWidgetItem's own item data leaves out.
    void add_own_roles(int column, QMap<int, QVariant>& roles) const;

private:
    // The bit of a role the row answers itself in the column, 0 for any other.
    static quint8 own_bit(int column, int role);
    QVariant own_data(int column, int role) const;

    xml::ElementPtr elem_;
    QString texts_[2];
    Kind kind_;
    bool new_mark_;
    quint8 set_since_build_ = 0;   // own_bit of every role set since: QTreeWidgetItem holds those
};

} // namespace kolmo
