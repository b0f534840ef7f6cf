#!/bin/sh
# Fails when a view writes the document around the workspace: the views (src/main_window,
# src/dialogs) run history steps and the changes the history does not record through the
# workspace's own entries, never through the undo manager or the services the commands use.
# Usage: check_view_writes.sh [SRC_DIR]
set -eu
cd "${1:-"$(dirname "$0")/../src"}"

# The undo manager's writing calls, and the services of the commands' interface.
pattern='undo_manager\(\)\.(execute_command|record_executed_command|undo|redo|move_to|clear|record_event)\(|'
pattern="$pattern"'(\.|->)_(reindex_single_element|reindex_elements|set_xml_parent|drop_xml_parent|mark_new_elem_ids|'
pattern="$pattern"'move_item_xml|move_folder_xml|remove_child_from_parent|refresh_source_disk_signature_for_path|'
pattern="$pattern"'apply_model_asset_command_state|release_taken_nodes|release_snapshots)\('

found=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" main_window dialogs || true)
if [ -n "$found" ]; then
    echo "Views writing the document around the workspace:"
    printf '%s\n' "$found"
    exit 1
fi
