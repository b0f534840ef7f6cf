#pragma once
#include "library/xml_element.h"
#include "params/property_order.h"
#include "params/property_order_tree.h"

#include <QDialog>
#include <QList>

#include <optional>

class QCheckBox;
class QPoint;
class QPushButton;

namespace kolmo {

class EditorServices;
class PropertyOrderTreeWidget;

// PropertyOrderDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct PropertyOrderDialogWidgets {
    QCheckBox* prefer_tag_cb = nullptr;
    PropertyOrderTreeWidget* tree = nullptr;
    QPushButton* move_up_btn = nullptr;
    QPushButton* move_down_btn = nullptr;
    QPushButton* apply_btn = nullptr;
    QPushButton* close_btn = nullptr;
};

// Arranges the groups and parameters of the given elements by dragging, and puts every element's
// properties into that order. Opens arranged by the template of the last apply of this program run.
class PropertyOrderDialog : public QDialog, private PropertyOrderDialogWidgets {
    Q_OBJECT
public:
    PropertyOrderDialog(QWidget* parent, EditorServices* main_window, QList<xml::ElementPtr> elements,
                        std::optional<PropertyOrderTemplate> order_template = std::nullopt);

    const PropertyOrderDialogWidgets& widgets() const { return *this; }

    PropertyKeyInfo _build_key_info() const;
    void _populate_from_elements();
    void _sync_group_column();
    void _move_selected(int direction);
    void _on_tree_context_menu(const QPoint& pos);
    QList<OrderEntry> _collect_order() const;
    PropertyOrderTemplate _collect_template() const;
    void apply_to_elements();

    EditorServices* const main_window;
    const QList<xml::ElementPtr> elements;
    const std::optional<PropertyOrderTemplate> _template;

private:
    QList<OrderTreeReading> read_tree() const;
};

} // namespace kolmo
