#pragma once
#include "library/xml_element.h"
#include "params/props_copy_buffer.h"

#include <QGroupBox>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kolmo {

class EditorServices;
class LibraryWorkspace;
class ParameterEdit;

// "Свойства выбранного элемента": filters, the KRVT type selector, the parameters tree and the
// property buttons, top to bottom. The panel shows the selected element's parameters grouped by
// group name, filters them, writes the KRVT choice, and makes the parameter edits: adding, editing
// and deleting a property, the type and value clicks, the tag type set-up and the parameter
// clipboard. It reaches the document through the editor's services; every edit is one
// ParameterEdit. A change of the shown element's parameters refills the panel once: by the fill
// from the selection that follows it, by its row patched in place, or else, once control is back
// in the event loop, from the workspace's parameters_changed.
class PropertiesPanel : public QGroupBox {
    Q_OBJECT

public:
    // element_tree: the tree whose first selected row the panel shows and edits.
    PropertiesPanel(EditorServices& services, const QTreeWidget* element_tree, QWidget* parent = nullptr);

    QLineEdit* param_filter_le() const { return _param_filter_le; }
    QLineEdit* value_filter_le() const { return _value_filter_le; }
    QComboBox* krvt_type_combo() const { return _krvt_type_combo; }
    QTreeWidget* tree_props() const { return _tree_props; }
    QPushButton* btn_paste_props() const { return _btn_paste_props; }
    // True while the panel refills krvt_type_combo.
    bool krvt_updating() const { return _krvt_updating; }

    // Shows a menu at a global point and returns the picked entry, or null when it is dismissed.
    // Unset: the menu's own exec. Tests put their pick here.
    using MenuExec = std::function<QAction*(QMenu&, const QPoint&)>;
    void set_value_menu_exec(MenuExec exec) { _exec_value_menu = std::move(exec); }
    void set_props_context_menu_exec(MenuExec exec) { _exec_context_menu = std::move(exec); }

    // Empties the table for a new selection and returns the element of the first selected row,
    // or null; a folder or library row shows none and a "—" KRVT choice.
    xml::ElementPtr begin_selection(const QList<QTreeWidgetItem*>& selected);
    // The element's KRVT choices and its parameters, grouped; group rows keep their expansion by
    // name from before begin_selection.
    void show_element(const xml::ElementPtr& elem);
    QSet<QString> collect_groups() const;   // group names shown, with NO_GROUP_TITLE

    // The edits; each asks what it needs, reports in boxes over the editor's window and refreshes
    // the panel.
    void add_property();
    void edit_property();
    void delete_property();
    void _on_property_type_clicked(QTreeWidgetItem* item, int column);   // column 1 locks or unlocks
    void _on_property_value_clicked(QTreeWidgetItem* item, int column);  // column 2 offers the choices
    // The KRVT choice written into the element of the first selected row, unless the panel is
    // refilling the selector.
    void _on_krvt_type_changed(int index);
    // Rows whose name and value hold the filter texts stay shown, with their group rows.
    void on_prop_filter_changed();
    // Choosing a parameter row changes nothing by itself: the edits read the current row when run.
    void on_prop_selected();
    void _configure_property_tag_type(const xml::ElementPtr& prop);

    // Parameter clipboard: a parameter or a group copied from the context menu, pasted without
    // destroying what the targets hold; each paste is one undo step. None until the first copy;
    // a copy enables the paste button.
    const std::optional<PropsCopyBuffer>& props_copy_buffer() const { return _props_copy_buffer; }
    void set_props_copy_buffer(std::optional<PropsCopyBuffer> buffer);
    void _copy_property(const xml::ElementPtr& prop);
    void _copy_property_group(const QString& group_name);
    void _on_props_context_menu(const QPoint& pos);   // pos in tree_props' viewport
    void _paste_props_to_current();
    void _paste_props_to_filtered();
    // Plans, asks, pastes in place and records one step; true when a step was recorded.
    bool _paste_props_to_elements(const QList<xml::ElementPtr>& elements, const QString& target_label);

signals:
    // A short report for the window's status line.
    void status_message(const QString& text, int timeout_ms);

private:
    void _connect_controls();
    // After a change of the shown element's parameters: its rows again, with the group rows'
    // expansion, the selected and the current property (found by their nodes) and the scroll kept.
    void _refill();
    // Empties the table, keeping each group row's expansion by name for show_element.
    void _clear_rows();
    // The row now showing the property, or null; the panel may have been refilled meanwhile.
    QTreeWidgetItem* _row_showing(const xml::ElementPtr& prop) const;
    // The tooltip of the row showing the property, where an edit reports what it did.
    void _show_row_tooltip(const xml::ElementPtr& prop, const QString& tooltip);
    // The choice picked from the value editor's menu under the row (its stored text), or none
    // when the property has no choices or the menu was dismissed.
    std::optional<QString> _pick_value(QTreeWidgetItem* row, const xml::ElementPtr& prop);

    // A fill of the rows: the refill a change asked for before it is dropped.
    void _keep_rows();

    // Commits one edit: whether a step was recorded, or nothing when the commit failed and put
    // every element back (its error is then shown in "Ошибка" and the panel refilled).
    std::optional<bool> _commit_parameter_edit(ParameterEdit& edit);
    // The same for an edit after which the panel is filled afresh from the selection.
    std::optional<bool> _commit_refilling(ParameterEdit& edit);
    // A change that failed before its commit: puts every element back now, shows the error (and a
    // failed restore) in "Ошибка" and refills the panel.
    void _abandon_parameter_edit(ParameterEdit& edit, const std::exception& error);
    QWidget* _box_parent() const;

    EditorServices& _services;
    LibraryWorkspace& _workspace;
    const QTreeWidget* const _element_tree;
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
    // Started by parameters_changed of the shown element, stopped by any fill before it fires: a
    // change whose own code fills the panel afterwards is not also refilled from the signal.
    QTimer* const _pending_refill;
    // While a lock, a value or a type of the panel's own is committed: that change patches its
    // row itself and asks for no refill, so it never drops one a change from outside asked for.
    bool _patching_rows = false;
    MenuExec _exec_value_menu;
    MenuExec _exec_context_menu;
    std::optional<PropsCopyBuffer> _props_copy_buffer;
    QHash<QString, bool> _previous_group_state;   // from begin_selection to show_element
};

} // namespace kolmo
