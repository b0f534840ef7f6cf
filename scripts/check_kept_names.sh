#!/bin/sh
# Fails when one of the names the editor's maintainers rely on is gone from the sources, or is left
# standing over code nothing reaches: each must be declared under src (a member, method, function,
# constant or local of that name) and used by the program itself besides its declarations and
# definitions; a use by tests or benchmarks alone does not count. A name given as Class::name
# belongs to that class: it must be declared in the class's own files (its header and the files
# defining its members) and used there by the class itself, so a class that goes around its own
# method fails even where another class uses a method of the same name. A rename or a fold that
# drops one is named here.
# Usage: check_kept_names.sh [PROJECT_DIR]
set -eu
cd "${1:-"$(dirname "$0")/.."}"

names='
_ordered_tree_selection _copy_single_item on_search_text_changed _tick updated_spec filtered_group _ensure_properties_node
add_library_action undo_history_action redo_history_action show_history_action toggle_model_action
light_theme_action dark_theme_action light_viewer_background_action dark_viewer_background_action
LEVEL_RENUMBER_MS
ElementTreePanel::_make_tree_key ElementTreePanel::_capture_tree_state ElementTreePanel::_restore_tree_state
ElementTreePanel::_expand_item_and_parents ElementTreePanel::_filter_top_level_selected
PropertiesPanel::on_prop_selected PasteElementsCommand::_rewrite_libx_assets
BulkEditDialog::populate_params_table
LevelsEditor::levels_area LevelsEditor::levels_area_layout LevelsEditor::levels_scroll
OrganizeByParamDialog::_get_tag_value ImportRulesDialog::_get_tag_value
OrganizeByParamDialog::_update_level_numbers ImportRulesDialog::_update_level_numbers
OrganizeByParamDialog::_add_level ImportRulesDialog::_add_level
'

# Lines that are statements, not declarations, though a word stands before the name.
statement='^[[:space:]]*(return|else|case|throw|delete|new|emit|goto)[[:space:]]'

missing=''
unused=''
for entry in $names; do
    name=${entry#*::}
    word="(^|[^[:alnum:]_])$name([^[:alnum:]_]|\$)"
    # A type (or a class qualifier) before the name, and a parameter list, initialiser or end after.
    decl="^[[:space:]]*[[:alnum:]_:<>,*&[:space:]]*[[:alnum:]_>*&]([[:space:]]|[*&])[[:space:]*&]*([[:alnum:]_]+::)?$name[[:space:]]*[(=;{[]"
    if [ "$name" = "$entry" ]; then
        files=src
        own="$word"
    else
        class=${entry%%::*}
        # The class's header and the files that define its members.
        files=$(grep -rlE --include='*.h' --include='*.cpp' \
            "(^|[^[:alnum:]_])$class::|^[[:space:]]*class[[:space:]]+$class([^[:alnum:]_]|\$)" src || true)
        # The class's own use: unqualified, through this, or qualified by the class; never a member
        # of some other object.
        own="(^|[^[:alnum:]_.>]|this->)$name([^[:alnum:]_]|\$)"
    fi
    if [ -z "$files" ]; then
        missing="$missing $entry"
        continue
    fi
    # Line comments do not count: a name only mentioned is neither declared nor used.
    # shellcheck disable=SC2086
    in_src=$(grep -rhE --include='*.h' --include='*.cpp' "$word" $files | sed 's#//.*##' || true)
    declared=$(printf '%s\n' "$in_src" | grep -E "$decl" | grep -cvE "$statement" || true)
    # A use: a line naming it that declares nothing, or a statement that only looks like a declaration.
    used=$(printf '%s\n' "$in_src" | grep -E "$word" | { grep -vE "$decl" || true; } | grep -cE "$own" || true)
    used_in_statements=$(printf '%s\n' "$in_src" | grep -E "$decl" | grep -E "$statement" | grep -cE "$own" || true)
    if [ "$declared" -eq 0 ]; then
        missing="$missing $entry"
    elif [ $((used + used_in_statements)) -eq 0 ]; then
        unused="$unused $entry"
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
