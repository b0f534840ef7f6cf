// The properties panel's fill from the element tree's selection, with the model preview beside it.
#include "main_window/xml_param_editor.h"
#include "main_window/element_tree_panel.h"
#include "dialogs/guarded_slot.h"

#include "main_window/main_elements_tree_widget.h"
#include "main_window/properties_panel.h"
#include "dialogs/tree_rows.h"

#include <QStatusBar>
#include <QTreeWidget>

namespace kolmo {

void XMLParamEditor::_connect_properties_panel() {
    connect(_tree_panel->tree_elems(), &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded(this, [this] { on_elem_selected(); }); });
    connect(_props_panel, &PropertiesPanel::status_message, statusBar(), &QStatusBar::showMessage);
}

void XMLParamEditor::on_elem_selected() {
    const QList<QTreeWidgetItem*> selected = _tree_panel->tree_elems()->selectedItems();
    const xml::ElementPtr elem = _props_panel->begin_selection(selected);
    if (selected.isEmpty())
        return update_model_preview(nullptr, QStringLiteral("Элемент не выбран"));
    const QString kind = tree_row_kind(selected.first());
    if (kind == ROW_KIND_FOLDER || kind == ROW_KIND_FILE)
        return update_model_preview(nullptr, QStringLiteral("Для папок и файлов нет модели"));
    if (!elem)
        return update_model_preview(nullptr, QStringLiteral("Некорректный элемент"));
    update_model_preview(elem);
    _props_panel->show_element(elem);
}

} // namespace kolmo
