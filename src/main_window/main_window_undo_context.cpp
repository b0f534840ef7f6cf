#include "main_window/xml_param_editor.h"

#include "app/error.h"
#include "library/item_children.h"
#include "library/xml_structure.h"

namespace kolmo {

void XMLParamEditor::_reindex_single_element(const xml::ElementPtr& element) {
    params._reindex_single_element(element);
}

bool XMLParamEditor::_move_item_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) {
    return ::kolmo::_move_item_xml(element, new_parent, _xml_parent_by_id);
}

bool XMLParamEditor::_move_folder_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) {
    return ::kolmo::_move_folder_xml(element, new_parent, _xml_parent_by_id);
}

bool XMLParamEditor::_remove_child_from_parent(const xml::ElementPtr& parent, const xml::ElementPtr& child) {
    // The tree shows the Items of every container of an owner, so any of them may hold the child.
    return _remove_item_from_owner(parent, child);
}

void XMLParamEditor::_set_xml_parent(const xml::ElementPtr& element, const xml::ElementPtr& parent) {
    _xml_parent_by_id.insert(element->id(), parent);
}

bool XMLParamEditor::_apply_model_asset_command_state(const ModelAssetCommand&, const std::optional<QByteArray>&,
                                                      const std::optional<QByteArray>&) {
    // No command of this kind is created before the model-file work exists; refuse loudly if one is.
    throw Error(QStringLiteral("Изменение файла модели пока недоступно."));
}

} // namespace kolmo
