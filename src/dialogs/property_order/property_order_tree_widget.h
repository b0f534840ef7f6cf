#pragma once
#include <QTreeWidget>

#include <functional>

namespace kolmo {

// The property order dialog's tree: group rows at the top level, parameter rows below them. Its drop
// keeps that shape: a group row never goes under another row, a parameter row never under a
// parameter row nor onto the empty area, and parameter rows dropped at the edge of a group row move
// into that group. Only the parameter rows of a mixed selection move.
class PropertyOrderTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit PropertyOrderTreeWidget(QWidget* parent = nullptr) : QTreeWidget(parent) {}

    // Runs after every drop that moved rows.
    std::function<void()> after_drop_callback;

protected:
    void dropEvent(QDropEvent* event) override;

private:
    void move_into_group(const QList<QTreeWidgetItem*>& rows, QTreeWidgetItem* dest_group, bool at_start);
};

} // namespace kolmo
