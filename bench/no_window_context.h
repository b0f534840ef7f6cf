#pragma once
// Undo steps driven without a window: nothing is moved or re-indexed unless a benchmark says so.
#include "undo/undo_context.h"

namespace kolmo::bench {

class NoWindow : public UndoContext {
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

} // namespace kolmo::bench
