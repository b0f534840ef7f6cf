#!/bin/sh
# Fails when one of the names the editor's maintainers rely on is gone from the sources, or is left
# standing over code nothing reaches: each must be declared under src (a member, method, function,
# constant or local of that name) and used by the program itself besides its declarations and
# definitions; a use by tests or benchmarks alone does not count. A rename or a fold that drops
# one is named here.
# Usage: check_kept_names.sh [PROJECT_DIR]
set -eu
cd "${1:-"$(dirname "$0")/.."}"

names='
_make_tree_key _capture_tree_state _restore_tree_state _expand_item_and_parents
_filter_top_level_selected _ordered_tree_selection _ensure_properties_node
on_search_text_changed on_prop_selected _tick updated_spec filtered_group
levels_area levels_area_layout levels_scroll
add_library_action undo_history_action redo_history_action show_history_action toggle_model_action
light_theme_action dark_theme_action light_viewer_background_action dark_viewer_background_action
_copy_single_item _rewrite_libx_assets populate_params_table
_get_tag_value _update_level_numbers LEVEL_RENUMBER_MS
'

# Lines that are statements, not declarations, though a word stands before the name.
statement='^[[:space:]]*(return|else|case|throw|delete|new|emit|goto)[[:space:]]'

missing=''
unused=''
for name in $names; do
    word="(^|[^[:alnum:]_])$name([^[:alnum:]_]|\$)"
    # A type (or a class qualifier) before the name, and a parameter list, initialiser or end after.
    decl="^[[:space:]]*[[:alnum:]_:<>,*&[:space:]]*[[:alnum:]_>*&]([[:space:]]|[*&])[[:space:]*&]*([[:alnum:]_]+::)?$name[[:space:]]*[(=;{[]"
    # Line comments do not count: a name only mentioned is neither declared nor used.
    in_src=$(grep -rhE --include='*.h' --include='*.cpp' "$word" src | sed 's#//.*##' || true)
    declared=$(printf '%s\n' "$in_src" | grep -E "$decl" | grep -cvE "$statement" || true)
    # A use: a line naming it that declares nothing, or a statement that only looks like a declaration.
    used=$(printf '%s\n' "$in_src" | grep -E "$word" | { grep -vE "$decl" || true; } | grep -cE "$word" || true)
    used_in_statements=$(printf '%s\n' "$in_src" | grep -E "$decl" | grep -cE "$statement" || true)
    if [ "$declared" -eq 0 ]; then
        missing="$missing $name"
    elif [ $((used + used_in_statements)) -eq 0 ]; then
        unused="$unused $name"
    fi
done

status=0
if [ -n "$missing" ]; then
    echo "Not declared under src:$missing"
    status=1
fi
if [ -n "$unused" ]; then
    echo "Declared but never used:$unused"
    status=1
fi
exit $status
