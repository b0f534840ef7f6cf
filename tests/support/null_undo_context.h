#pragma once
#include "undo/undo_context.h"

namespace kolmo::test {

// The window's undo services where nothing but the library XML matters: re-indexing does nothing
// and every structural request is refused.
class NullUndoContext : public UndoContext {
public:
    void _reindex_single_element(const xml::ElementPtr&) override {}
    bool _move_item_xml(const xml::ElementPtr&, const xml::ElementPtr&) override { return false; }
    bool _move_folder_xml(const xml::ElementPtr&, const xml::ElementPtr&) override { return false; }
    bool _remove_child_from_parent(const xml::ElementPtr&, const xml::ElementPtr&) override { return false; }
    void _set_xml_parent(const xml::ElementPtr&, const xml::ElementPtr&) override {}
    bool _apply_model_asset_command_state(const ModelAssetCommand&, const std::optional<QByteArray>&,
                                          const std::optional<QByteArray>&) override {
        return false;
    }
};

} // namespace kolmo::test
