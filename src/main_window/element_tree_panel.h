#pragma once
#include "library/tree_key.h"
#include "main_window/tree_row_builder.h"
#include "undo/element_move.h"

#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QTreeWidgetItem;

namespace kolmo {

class EditorServices;
class LibraryWorkspace;
class MainElementsTreeWidget;

// "Элементы": the quick search line above the element tree. The panel owns the rows and the maps
// that find them, the tree keys and the expanded/selected state kept over a rebuild, the quick
// search, the commands that start from rows (folders, renaming, deletion, filtering by rows, a KRVT
// type for a folder) and, through its tree widget, drag and drop. Its rows follow the workspace:
// every rebuild of the element index rebuilds them, a move it followed moves one row, and subtrees
// it followed in or out get or lose their rows; rows that cannot follow are built again from the
// workspace, which its handlers never change.
// The user's place in the rows kept by tree keys while moving through the history.
struct HistoryAnchor {
    QStringList selected;        // keys of the selected rows, in the tree's order
    QStringList current_chain;   // key of the current row, then of each ancestor
};

class ElementTreePanel : public QGroupBox {
    Q_OBJECT

public:
    explicit ElementTreePanel(EditorServices& services, QWidget* parent = nullptr);

    LibraryWorkspace& workspace() const { return _workspace; }
    EditorServices& services() const { return _services; }
    QLineEdit* search_le() const { return _search_le; }
    MainElementsTreeWidget* tree_elems() const { return _tree; }
    const QHash<QString, QTreeWidgetItem*>& guid_to_itemwidget() const { return _rows.guid_to_row; }
    const TreeKeyRows& tree_key_to_itemwidget() const { return _rows.key_to_row; }
    // Rows shown in the highlight colour; every rebuild empties the list with the rows.
    QList<QTreeWidgetItem*>& highlighted_items() { return _highlighted_items; }
    const QList<QTreeWidgetItem*>& highlighted_items() const { return _highlighted_items; }
    bool tree_search_active() const { return _tree_search_active; }
    const QSet<QString>& tree_search_expanded_before() const { return _tree_search_expanded_before; }

    // Rebuilds the element index and with it the rows; with preserve_state the expanded, selected
    // and current rows come back by tree key, otherwise every row is expanded.
    void refresh(bool preserve_state);
    // After the tree's own drag or drop: the rows, held as they were while it ran, are built again
    // from the workspace when it changed meanwhile.
    void catch_up_rows();
    // Runs a step with the tree's selection signal held back; whoever follows the selection hears
    // of it once afterwards, however often the step's rebuild and its reveal of a row changed it.
    void with_one_selection_signal(const std::function<void()>& step);
    static std::optional<QString> _make_tree_key(const QTreeWidgetItem* item);
    TreeState _capture_tree_state() const;
    void _restore_tree_state(const QSet<QString>& expanded, const QSet<QString>& selected,
                            const std::optional<QString>& current_key);
    static void _expand_item_and_parents(QTreeWidgetItem* it);
    // The outermost of the rows, in their order / in tree order.
    static QList<QTreeWidgetItem*> _filter_top_level_selected(const QList<QTreeWidgetItem*>& items);
    QList<QTreeWidgetItem*> _ordered_tree_selection(const QList<QTreeWidgetItem*>& items) const;

    // The quick search: rows whose texts hold the text, and the rows leading to them, stay shown;
    // clearing it gives back the expansion from before the search.
    void on_search_text_changed(const QString& text);

    // Folders, renaming and deletion; each starts from the row it acts on and reports in boxes
    // over the editor's window (element_tree_panel_edits.cpp).
    std::optional<QString> _prompt_valid_caption(const QString& title, const QString& label,
                                                 const QString& default_text);
    void _create_folder_under_tree_item(QTreeWidgetItem* item);
    void _rename_folder_item(QTreeWidgetItem* item);
    void _rename_element_item(QTreeWidgetItem* item);
    void _delete_tree_items(const QList<QTreeWidgetItem*>& items);
    // The filtered elements from rows, and one KRVT type below a folder
    // (element_tree_panel_folder_filters.cpp).
    void _filter_folder_contents(const QList<QTreeWidgetItem*>& items);
    void _filter_selected_items(const QList<QTreeWidgetItem*>& items);
    void _assign_krvt_type_to_folder(QTreeWidgetItem* item);

    // Over a history step: the place captured before it and given back after the rebuild (the
    // nearest visible row when the current one went), and the rows it changed flashed for a moment
    // (element_tree_panel_history.cpp).
    HistoryAnchor _capture_history_selection() const;
    QTreeWidgetItem* _restore_history_selection(const HistoryAnchor& anchor);
    void _flash_history_items(const QList<QTreeWidgetItem*>& items);
    // Frames of the flash showing now.
    const QList<QPointer<QFrame>>& history_flash_overlays() const { return _history_flash_overlays; }

private:
    QWidget* _box_parent() const;
    void _clear_rows();
    // The rows built afresh from what the workspace holds now.
    void _rebuild_rows();
    // True, the rows marked stale, while the tree's own drag or drop runs: their rows stay in place.
    bool _rows_held();
    // After the workspace followed one move: the moved row goes to its new place, else all rows are
    // built again (element_tree_row_move.cpp).
    void _follow_element_move(const ElementMove& move);
    // False, changing nothing, when the rows are not what a build gave before the move.
    bool _move_row(const ElementMove& move);
    // After the workspace followed subtrees in or out: their rows are built or dropped, else all
    // rows are built again (element_tree_row_subtrees.cpp).
    void _follow_subtrees(const QList<xml::ElementPtr>& roots, bool inserted);
    // False when the rows are not what a build gave before; they may then be part-changed.
    bool _insert_rows(const QList<xml::ElementPtr>& roots);
    bool _remove_rows(const QList<xml::ElementPtr>& roots);
    // Each of those GUIDs finds the row of the element the workspace finds by it, as after a build.
    void _renew_guid_rows(const QSet<QString>& guids);

    EditorServices& _services;
    LibraryWorkspace& _workspace;
    QLineEdit* const _search_le;
    MainElementsTreeWidget* const _tree;
    TreeRowMaps _rows;
    QList<QTreeWidgetItem*> _highlighted_items;
    bool _refreshing = false;                    // while refresh waits for the index rebuild
    std::optional<TreeState> _pending_state;     // what the next rows restore; none: expand all
    bool _rows_stale = false;                    // the workspace changed while a drag held the rows
    bool _tree_search_active = false;
    QSet<QString> _tree_search_expanded_before;  // row tokens expanded when the search began
    QList<QPointer<QFrame>> _history_flash_overlays;
};

} // namespace kolmo
