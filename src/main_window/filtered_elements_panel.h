#pragma once
#include "library/xml_element.h"

#include <QGroupBox>

class QToolButton;
class QTreeWidget;

namespace kolmo {

class EditorServices;
class ElementTreePanel;
class LibraryWorkspace;

// The filter result list with the tools that act on the filtered elements below it. The list is
// drawn from the workspace's filtered elements whenever its filter changes; one chosen row is
// followed into the element tree.
class FilteredElementsPanel : public QGroupBox {
    Q_OBJECT

public:
    FilteredElementsPanel(EditorServices& services, ElementTreePanel& tree_panel);

    QTreeWidget* const filtered_tree;
    QToolButton* const export_excel_btn;
    QToolButton* const import_excel_btn;
    QToolButton* const group_report_btn;

    // The list redrawn from filtered_elements, the element tree's highlights dropped.
    void update_filtered_tree();
    void highlight_filtered_elements();
    void on_filtered_elem_selected();
    void select_element_in_main_tree(const xml::ElementPtr& target_elem);
    void _select_all_filtered_elements();
    // One KRVT type by title for every filtered element, each library at its own catalogue position.
    void _assign_krvt_type_to_filtered();

private:
    QWidget* _box_parent() const;

    EditorServices& _services;
    LibraryWorkspace& _workspace;
    ElementTreePanel& _tree_panel;
};

} // namespace kolmo
