// The properties panel: the window's entry points and the panel's wiring to the window's edits.
#include "main_window/xml_param_editor.h"
#include "main_window/guarded_slot.h"

#include "main_window/main_elements_tree_widget.h"
#include "main_window/properties_panel.h"
#include "main_window/tree_rows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace kolmo {

void XMLParamEditor::_connect_properties_panel(PropertiesPanel* panel) {
    connect(tree_elems(), &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded(this, [this] { on_elem_selected(); }); });
    connect(panel->krvt_type_combo(), &QComboBox::currentIndexChanged, this,
            [this](int index) { run_guarded(this, [&] { _on_krvt_type_changed(index); }); });

    connect(panel->tree_props(), &QTreeWidget::itemDoubleClicked, this,
            [this] { run_guarded(this, [this] { edit_property(); }); });
    connect(panel->tree_props(), &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        run_guarded(this, [&] { _on_property_type_clicked(item, column); });
        run_guarded(this, [&] { _on_property_value_clicked(item, column); });
    });
    connect(panel->tree_props(), &QTreeWidget::itemSelectionChanged, this,
            [this] { run_guarded(this, [this] { on_prop_selected(); }); });

    connect(panel->param_filter_le(), &QLineEdit::textChanged, this,
            [this] { run_guarded(this, [this] { on_prop_filter_changed(); }); });
    connect(panel->value_filter_le(), &QLineEdit::textChanged, this,
            [this] { run_guarded(this, [this] { on_prop_filter_changed(); }); });

    connect(panel->btn_add(), &QPushButton::clicked, this, [this] { run_guarded(this, [this] { add_property(); }); });
    connect(panel->btn_edit(), &QPushButton::clicked, this, [this] { run_guarded(this, [this] { edit_property(); }); });
    connect(panel->btn_del(), &QPushButton::clicked, this, [this] { run_guarded(this, [this] { delete_property(); }); });
}

void XMLParamEditor::on_prop_selected() {}

void XMLParamEditor::on_elem_selected() {
    const QList<QTreeWidgetItem*> selected = tree_elems()->selectedItems();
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

void XMLParamEditor::_on_krvt_type_changed(int) { _props_panel->apply_krvt_choice(tree_elems()->selectedItems()); }

void XMLParamEditor::on_prop_filter_changed() { _props_panel->apply_filters(); }

QSet<QString> XMLParamEditor::collect_groups() const { return _props_panel->collect_groups(); }

} // namespace kolmo
