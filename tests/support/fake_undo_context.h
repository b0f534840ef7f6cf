#pragma once
#include "undo/undo_context.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace kolmo::test {

// A stand-in for the main window's services used by undo commands: a parent map, the XML moves and
// removal within one tree, a re-index log, and a model-file store keyed by the command's path.
class FakeUndoContext : public UndoContext {
public:
    // Maps every <Item> below the body to its logical parent (a folder <Item> or the body), as the
    // element tree rebuild does.
    void map_tree(const xml::ElementPtr& body);
    xml::ElementPtr parent_of(const xml::ElementPtr& element) const { return parent_by_id.value(element->id()); }

    void _reindex_single_element(const xml::ElementPtr& element) override;
    bool _move_item_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) override;
    bool _move_folder_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) override;
    bool _remove_child_from_parent(const xml::ElementPtr& parent, const xml::ElementPtr& child) override;
    void _set_xml_parent(const xml::ElementPtr& element, const xml::ElementPtr& parent) override;
    bool _apply_model_asset_command_state(const ModelAssetCommand& command, const std::optional<QByteArray>& desired,
                                          const std::optional<QByteArray>& expected) override;

    QHash<quint64, xml::ElementPtr> parent_by_id;
    QList<quint64> reindexed;                                   // element ids, in call order
    std::function<void(const xml::ElementPtr&)> reindex_hook;   // may throw to fail a re-index
    QHash<QString, QByteArray> model_files;                     // current model files by their path
    std::function<void()> model_hook;                           // may throw to fail the file work
    int model_writes = 0;

private:
    bool move(const xml::ElementPtr& element, const xml::ElementPtr& new_parent);
};

} // namespace kolmo::test
