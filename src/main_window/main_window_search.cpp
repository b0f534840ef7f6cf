// The quick search of the element tree: rows whose texts hold the typed text, and the rows leading
// to them, stay shown; clearing the field gives back the expansion from before the search.
#include "main_window/xml_param_editor.h"

#include "app/text.h"
#include "main_window/main_elements_tree_widget.h"
#include "main_window/tree_rows.h"

#include <QHash>
#include <QScopeGuard>

namespace kolmo {

namespace {

// The two flags differ for a row that matches by itself but has no match beneath it: it is shown,
// yet not expanded.
struct FilterState {
    bool visible = false;
    bool descendant_match = false;
};


// Expects a query already stripped and lowercased, since only the row texts are lowercased here.
// An empty query matches any row, which is how clearing the field shows them all again.
bool direct_match(const QTreeWidgetItem* row, const QString& query) {
    return query.isEmpty() || lower(row->text(0)).contains(query) || lower(row->text(1)).contains(query);
}

// The collect pass: every row judged, children before their parent's own verdict.
void collect_filter_state(QTreeWidgetItem* top, const QString& query, QHash<QTreeWidgetItem*, FilterState>& state) {
    // One level of the walk, kept on an explicit stack instead of recursion; next_child is where
    // the row resumes once a child is done.
    struct Frame {
        QTreeWidgetItem* row;
        int next_child = 0;
        bool descendant_match = false;
    };
    QList<Frame> stack{{top}};
    while (!stack.isEmpty()) {
        Frame& f = stack.last();
        if (f.next_child < f.row->childCount()) {
            // The index moves on before the append, because growing the list may relocate the
            // frames and leave f dangling.
            QTreeWidgetItem* child = f.row->child(f.next_child++);
            stack.append({child});
            continue;
        }
        // Copied out before removeLast destroys the frame f refers to.
        const FilterState own{direct_match(f.row, query) || f.descendant_match, f.descendant_match};
        state.insert(f.row, own);
        stack.removeLast();
        // A visible child marks its parent, which then becomes visible and marks its own, so one
        // deep match keeps the whole chain up to the top row.
        if (!stack.isEmpty() && own.visible)
            stack.last().descendant_match = true;
    }
}

} // namespace

void XMLParamEditor::on_search_text_changed(const QString& text) {
    const QString query = kolmo::lower(strip(text));
    const bool was_active = _tree_search_active;
    // Rows without a key are told apart by address, which holds only as long as the same row
    // object lives.
    const auto item_token = [this](const QTreeWidgetItem* row) {
        const std::optional<QString> key = _make_tree_key(row);
        return key && !key->isEmpty() ? *key
                                      : QStringLiteral("tree-item::") + QString::number(quintptr(row));
    };

    // Taken only when a search begins. Typing "a" and then "ab" keeps the first snapshot, as by
    // then the expansion is the search's own.
    if (!query.isEmpty() && !was_active) {
        QSet<QString> expanded;
        walk_tree_rows(tree_elems, [&](QTreeWidgetItem* row) {
            if (row->isExpanded())
                expanded.insert(item_token(row));
        });
        _tree_search_expanded_before = expanded;
        _tree_search_active = true;
    }

    tree_elems->setUpdatesEnabled(false);
    const auto updates_back = qScopeGuard([this] { tree_elems->setUpdatesEnabled(true); });

    QHash<QTreeWidgetItem*, FilterState> filter_state;
    for (int i = 0; i < tree_elems->topLevelItemCount(); ++i)
        collect_filter_state(tree_elems->topLevelItem(i), query, filter_state);
    walk_tree_rows(tree_elems, [&](QTreeWidgetItem* row) {
        const FilterState s = filter_state.value(row);
        if (row->isHidden() == s.visible)
            row->setHidden(!s.visible);
        // Left out for an empty query, so that the restore below alone decides the expansion.
        if (!query.isEmpty() && row->childCount() > 0 && row->isExpanded() != s.descendant_match)
            row->setExpanded(s.descendant_match);
    });

    if (query.isEmpty() && was_active) {
        // A row missing from the snapshot is collapsed, including one that was added during the
        // search.
        walk_tree_rows(tree_elems, [&](QTreeWidgetItem* row) {
            const bool expand = _tree_search_expanded_before.contains(item_token(row));
            if (row->isExpanded() != expand)
                row->setExpanded(expand);
        });
        _tree_search_active = false;
        _tree_search_expanded_before.clear();
    }
}

} // namespace kolmo
