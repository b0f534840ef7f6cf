#!/bin/sh
# Fails when a view writes the document around the workspace: the views (src/main_window,
# src/dialogs) run history steps and the changes the history does not record through the
# workspace's own entries, never through the undo manager or the services the commands use, and
# never write a library caption, an element's caption or type, a folder, imported elements or
# parameters rewritten by an import or an order in place: each of those has a workspace entry that
# writes and follows in one call. (Parameter edits go through ParameterEdit, whose commit follows.)
# Nor does a view rebuild the workspace's indexes after a change: each entry brings them along
# itself and signals, and the views follow. Rebuilding calls are the workspace's rebuild,
# rebuild_afresh, rebuild_element_index, rebuild_parameter_index and clear_parameter_index, the
# element tree's refresh over them and the window's _refresh_tree_and_collect. Only the element
# tree's own refresh, which changes nothing (element_tree_panel.cpp), the window's forwarder to it
# (main_window_tree.cpp) and the end of the tree's drag, which asks for it (main_elements_tree_widget.cpp),
# call them; headers only declare and forward.
# Usage: check_view_writes.sh [SRC_DIR]
set -eu
cd "${1:-"$(dirname "$0")/../src"}"

# The undo manager's writing calls, and the services of the commands' interface.
pattern='undo_manager\(\)\.(execute_command|record_executed_command|undo|redo|move_to|clear|record_event)\(|'
pattern="$pattern"'(\.|->)_(reindex_single_element|reindex_elements|set_xml_parent|drop_xml_parent|mark_new_elem_ids|'
pattern="$pattern"'move_item_xml|move_folder_xml|remove_child_from_parent|refresh_source_disk_signature_for_path|'
pattern="$pattern"'apply_model_asset_command_state|release_taken_nodes|release_snapshots)\('

# Writes in place: the captions and types of elements and libraries, and the core's writers of
# folders, imported elements and rewritten parameters (a call, not a workspace member of that name).
pattern="$pattern"'|(\.|->)(set|addAttribute|removeAttribute)\((QStringLiteral\()?u?"(Caption|Type)"|'
pattern="$pattern"'(\.|->)(set|addAttribute|removeAttribute)\(CAPTION_TAG|'
pattern="$pattern"'(^|[^[:alnum:]_.>])(_append_child_item_like_existing|_ensure_items_container|insert_imported_elements|'
pattern="$pattern"'apply_import|_reorder_properties_in_elements|_reorder_properties_by_blocks|write_krvt_type)\('

found=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" main_window dialogs || true)
if [ -n "$found" ]; then
    echo "Views writing the document around the workspace:"
    printf '%s\n' "$found"
    exit 1
fi

# A call: the name after anything but a class qualifier or part of a longer name.
rebuilds='(\.|->)(rebuild|rebuild_afresh|rebuild_element_index|rebuild_parameter_index|clear_parameter_index)\(|'
# The element tree's refresh takes its flag; other refreshes of that name take nothing.
rebuilds="$rebuilds"'(^|[^:[:alnum:]_])refresh\([^)]|'
rebuilds="$rebuilds"'(^|[^:[:alnum:]_])_refresh_tree_and_collect\('
found=$(grep -rnE --include='*.cpp' "$rebuilds" main_window dialogs |
    grep -vE '^main_window/(element_tree_panel|main_window_tree)\.cpp:' |
    grep -vE '^main_window/main_elements_tree_widget\.cpp:[0-9]+:.*services\(\)\._refresh_tree_and_collect\(true\)' || true)
if [ -n "$found" ]; then
    echo "Views rebuilding the workspace's indexes themselves:"
    printf '%s\n' "$found"
    exit 1
fi
