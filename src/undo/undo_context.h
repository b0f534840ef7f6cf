#pragma once
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "undo/properties_snapshot.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace kolmo {

class ModelAssetCommand;

// The document services that undo commands call; the library workspace implements them. Every
// method acts on the live library documents the workspace owns.
class UndoContext {
public:
    virtual ~UndoContext() = default;

    // Brings the parameter index up to date with the element's current first <Properties>.
    // May throw; a snapshot step then rolls back.
    virtual void _reindex_single_element(const xml::ElementPtr& element) = 0;
    // The same for many elements at once; a context with a batch pass overrides it. Here each one is
    // re-indexed in list order, one that fails does not stop the others, and the first error is
    // thrown once all have been tried.
    virtual void _reindex_elements(const QList<xml::ElementPtr>& elements) {
        std::exception_ptr first_error;
        for (const auto& element : elements) {
            try {
                _reindex_single_element(element);
            } catch (...) {
                if (!first_error)
                    first_error = std::current_exception();
            }
        }
        if (first_error)
            std::rethrow_exception(first_error);
    }

    // Lets go of the subtrees a step took out of the document and keeps no more (null entries
    // stand for none); a context with a release thread frees many of them there. Here they go at once.
    virtual void _release_taken_nodes(std::vector<xml::ElementPtr> taken) noexcept { taken.clear(); }
    // Lets go of the snapshots of a step the history dropped; the same as for taken nodes.
    virtual void _release_snapshots(std::vector<PropertiesSnapshot> snapshots) noexcept { snapshots.clear(); }

    // Moves an element (or a folder) under another parent of the same library, appending it last in
    // the parent's container and updating the parent map. False, with nothing changed, when refused.
    virtual bool _move_item_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) = 0;
    virtual bool _move_folder_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) = 0;

    // Removes the child from the parent's first <Items>, or from the parent itself when it is a direct
    // child. False, with nothing changed, when it is in neither. Leaves the parent map alone.
    virtual bool _remove_child_from_parent(const xml::ElementPtr& parent, const xml::ElementPtr& child) = 0;

    // Sets one entry of the parent map `_xml_parent_by_id`: element → its logical parent.
    virtual void _set_xml_parent(const xml::ElementPtr& element, const xml::ElementPtr& parent) = 0;
    // Drops the element's entry from the parent map; a missing entry is no error.
    virtual void _drop_xml_parent(const xml::ElementPtr& element) = 0;

    // Adds the identities to `_new_elem_ids` (present) or removes them; the tree shows the marks at
    // its next build.
    virtual void _mark_new_elem_ids(const QList<quint64>& ids, bool present) = 0;

    // The program itself has just rewritten that library file: every loaded library of that file
    // records the written file's status, so the save guard does not take the rewrite for an outside change.
    virtual void _refresh_source_disk_signature_for_path(const QString& path, const DiskSignature& written) = 0;

    // The folder a loaded folder library of that path was read in, held since its open; nothing where
    // none is held.
    virtual std::optional<HeldFolder> _held_library_folder(const QString& path) const = 0;

    // Brings the command's model file from the expected to the desired content (absent: no file).
    // Returns true, or throws with the reason the user is shown.
    virtual bool _apply_model_asset_command_state(const ModelAssetCommand& command,
                                                  const std::optional<QByteArray>& desired,
                                                  const std::optional<QByteArray>& expected) = 0;
};

} // namespace kolmo
