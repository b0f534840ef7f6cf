#pragma once
#include "library/xml_element.h"
#include "params/props_copy_buffer.h"

#include <QGroupBox>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kolmo {

class LibraryWorkspace;

// "Свойства выбранного элемента": filters, the KRVT type selector, the parameters tree and the
// property buttons, top to bottom. The panel shows the selected element's parameters grouped by
// group name, filters them, fills and applies the KRVT selector, offers the choices of a value
// editor and keeps the parameter clipboard; the edits themselves are the window's.
class PropertiesPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit PropertiesPanel(LibraryWorkspace& workspace, QWidget* parent = nullptr);

    QLineEdit* param_filter_le() const { return _param_filter_le; }
    QLineEdit* value_filter_le() const { return _value_filter_le; }
    QComboBox* krvt_type_combo() const { return _krvt_type_combo; }
    QTreeWidget* tree_props() const { return _tree_props; }
    QPushButton* btn_add() const { return _btn_add; }
    QPushButton* btn_edit() const { return _btn_edit; }
    QPushButton* btn_del() const { return _btn_del; }
    QPushButton* btn_paste_props() const { return _btn_paste_props; }
    // True while the panel refills krvt_type_combo.
    bool krvt_updating() const { return _krvt_updating; }

    // Shows a menu at a global point and returns the picked entry, or null when it is dismissed.
    // Unset: the menu's own exec. Tests put their pick here.
    using MenuExec = std::function<QAction*(QMenu&, const QPoint&)>;
    void set_value_menu_exec(MenuExec exec) { _exec_value_menu = std::move(exec); }
    void set_context_menu_exec(MenuExec exec) { _exec_context_menu = std::move(exec); }
    QAction* exec_context_menu(QMenu& menu, const QPoint& global) const { return _exec_context_menu(menu, global); }

    // Empties the table for a new selection and returns the element of the first selected row,
    // or null; a folder or library row shows none and a "—" KRVT choice.
    xml::ElementPtr begin_selection(const QList<QTreeWidgetItem*>& selected);
    // The element's KRVT choices and its parameters, grouped; group rows keep their expansion by
    // name from before begin_selection.
    void show_element(const xml::ElementPtr& elem);
    // The KRVT choice written into the element of the first selected row, unless the panel is
    // refilling the selector.
    void apply_krvt_choice(const QList<QTreeWidgetItem*>& selected);
    // Rows whose name and value hold the filter texts stay shown, with their group rows.
    void apply_filters();
    QSet<QString> collect_groups() const;   // group names shown, with NO_GROUP_TITLE

    // The row now showing the property, or null; the panel may have been refilled meanwhile.
    QTreeWidgetItem* row_showing(const xml::ElementPtr& prop) const;
    // The tooltip of the row showing the property, where an edit reports what it did.
    void show_row_tooltip(const xml::ElementPtr& prop, const QString& tooltip);
    // The choice picked from the value editor's menu under the row (its stored text), or none
    // when the property has no choices or the menu was dismissed.
    std::optional<QString> pick_value(QTreeWidgetItem* row, const xml::ElementPtr& prop);

    // Parameter clipboard: none until the first copy; a copy enables the paste button.
    const std::optional<PropsCopyBuffer>& copy_buffer() const { return _copy_buffer; }
    void set_copy_buffer(std::optional<PropsCopyBuffer> buffer);
    void copy_property(const xml::ElementPtr& prop);
    void copy_property_group(const QString& group_name);

private:
    // After a change of the shown element's parameters: its rows again, with the group rows'
    // expansion, the selected and the current property (found by their nodes) and the scroll kept.
    void _refill();
    // Empties the table, keeping each group row's expansion by name for show_element.
    void _clear_rows();

    LibraryWorkspace& _workspace;
    xml::ElementPtr _shown;   // the element whose parameters the rows show
    QLineEdit* const _param_filter_le;
    QLineEdit* const _value_filter_le;
    QComboBox* const _krvt_type_combo;
    QTreeWidget* const _tree_props;
    QPushButton* const _btn_add;
    QPushButton* const _btn_edit;
    QPushButton* const _btn_del;
    QPushButton* const _btn_paste_props;
    bool _krvt_updating = false;
    MenuExec _exec_value_menu;
    MenuExec _exec_context_menu;
    std::optional<PropsCopyBuffer> _copy_buffer;
    QHash<QString, bool> _previous_group_state;   // from begin_selection to show_element
};

} // namespace kolmo
