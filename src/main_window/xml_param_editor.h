#pragma once
#include "app/filter_condition.h"
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "params/param_index.h"
#include "undo/undo_context.h"
#include "undo/undo_manager.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QString>

#include <optional>
#include <tuple>
#include <utility>

#include "library/library_reader.h"
#include "library/pending_archive_files.h"
#include "library/shown_libraries.h"
#include "library/tree_key.h"

class QAction;
class QActionGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace kolmo {

class MainElementsTreeWidget;
class ModelViewerWidget;

// The editor's one main window. It owns the shared working state of the loaded libraries and
// builds the three panes; its methods are spread over the main_window_*.cpp files by topic.
// Undo commands reach the library documents through the window's UndoContext services.
class XMLParamEditor : public QMainWindow, public UndoContext {
    Q_OBJECT

public:
    XMLParamEditor();

    // Working state, in the order the constructor creates it.
    std::optional<QByteArray> zip_comment;                         // of the most recently read library
    QString original_xml_name;                                     // likewise
    xml::ElementPtr stg_context;                                   // likewise
    PendingArchiveFiles pending_libx_files;                        // staged files, each with its library
    QList<SourceMetaPtr> sources;                                  // one record per loaded library, load order
    QList<xml::ElementPtr> bodies;                                 // <Body> of each loaded library
    QList<xml::ElementPtr> all_items;                              // every <Item>, folders excluded
    QHash<QString, xml::ElementPtr> guid_to_element;
    QHash<QString, QTreeWidgetItem*> guid_to_itemwidget;
    QHash<QString, QString> guid_to_path;
    QHash<quint64, xml::ElementPtr> _xml_parent_by_id;             // <Item> id -> its <Body> or parent <Item>
    QHash<QString, QTreeWidgetItem*> _tree_key_to_itemwidget;
    QString loaded_file_path;
    bool _cancel_excel_import = false;
    UndoManager undo_manager{50, 128};
    ParamIndex params;                                             // param_index, param_any_index, item_props, all_guids
    QList<xml::ElementPtr> filtered_elements;
    QList<QTreeWidgetItem*> _highlighted_items;
    std::optional<QList<FilterCondition>> last_filter_conditions;  // the active filter
    std::optional<QList<std::tuple<QString, QString, QString>>> _property_order_template;
    QSet<quint64> _new_elem_ids;                                   // pasted <Item>s not yet written
    bool _history_shortcut_dispatching = false;

    // Menu actions whose state changes after construction.
    QAction* add_library_action = nullptr;
    QAction* undo_history_action = nullptr;
    QAction* redo_history_action = nullptr;
    QAction* show_history_action = nullptr;
    QAction* toggle_model_action = nullptr;
    QActionGroup* theme_action_group = nullptr;
    QAction* light_theme_action = nullptr;
    QAction* dark_theme_action = nullptr;
    QActionGroup* viewer_background_action_group = nullptr;
    QAction* light_viewer_background_action = nullptr;
    QAction* dark_viewer_background_action = nullptr;

    // Widgets other parts of the window address by name.
    QLineEdit* search_le = nullptr;
    MainElementsTreeWidget* tree_elems = nullptr;
    QTreeWidget* filtered_tree = nullptr;
    QGroupBox* filtered_group = nullptr;
    QLineEdit* param_filter_le = nullptr;
    QLineEdit* value_filter_le = nullptr;
    QComboBox* krvt_type_combo = nullptr;
    bool _krvt_updating = false;   // true while the properties panel refills krvt_type_combo
    QTreeWidget* tree_props = nullptr;
    QPushButton* btn_paste_props = nullptr;
    ModelViewerWidget* model_viewer = nullptr;
    QPushButton* toggle_connections_btn = nullptr;
    QSplitter* _main_splitter = nullptr;
    QGroupBox* _model_group = nullptr;

    void _toggle_model_panel(bool checked);
    void _set_ui_theme(const QString& theme);
    void _set_3d_background(const QString& background_theme);
    void _toggle_connection_points();
    void _open_library_backups();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // UndoContext
    void _reindex_single_element(const xml::ElementPtr& element) override;
    bool _move_item_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) override;
    bool _move_folder_xml(const xml::ElementPtr& element, const xml::ElementPtr& new_parent) override;
    bool _remove_child_from_parent(const xml::ElementPtr& parent, const xml::ElementPtr& child) override;
    void _set_xml_parent(const xml::ElementPtr& element, const xml::ElementPtr& parent) override;
    bool _apply_model_asset_command_state(const ModelAssetCommand& command,
                                          const std::optional<QByteArray>& desired,
                                          const std::optional<QByteArray>& expected) override;

    // ---- Loading, element tree, quick search, folders, renaming, deletion
    std::optional<QList<BodyWithName>> bodies_with_names;         // none until the first load and after one file
    std::optional<FilenameCorrections> filename_corrections;       // of the most recently read archive
    bool _tree_search_active = false;
    QSet<QString> _tree_search_expanded_before;                    // row tokens expanded when the search began

    // Opening commands. The slots ask for the path; the *_path methods do the work, so a caller
    // with a path (or a test) skips the file dialog.
    void load_xml();
    void load_folder();
    void add_library();
    void _load_xml_path(const QString& path);
    void _load_folder_path(const QString& folder);
    void _add_library_path(const QString& path);
    // Every view after the set of loaded libraries changed; the caller puts the new lists in place.
    void _rebuild_everything();

    // Element tree rows and indexes; the rows keep their element and kind (see tree_rows.h).
    void _refresh_tree_and_collect(bool preserve_state = false);
    void _rebuild_tree_and_indexes_preserve_filter(bool preserve_tree_state = true);
    std::optional<QString> _make_tree_key(const QTreeWidgetItem* item) const;
    TreeState _capture_tree_state() const;
    void _restore_tree_state(const QSet<QString>& expanded, const QSet<QString>& selected,
                             const std::optional<QString>& current_key);
    void _expand_item_and_parents(QTreeWidgetItem* it);
    // The outermost of the rows, in their order / in tree order.
    QList<QTreeWidgetItem*> _filter_top_level_selected(const QList<QTreeWidgetItem*>& items) const;
    QList<QTreeWidgetItem*> _ordered_tree_selection(const QList<QTreeWidgetItem*>& items) const;
    void on_search_text_changed(const QString& text);

    // Folders, renaming and deletion; each starts from the row it acts on.
    std::optional<QString> _prompt_valid_caption(const QString& title, const QString& label,
                                                 const QString& default_text);
    void _create_folder_under_tree_item(QTreeWidgetItem* item);
    void _rename_folder_item(QTreeWidgetItem* item);
    void _rename_element_item(QTreeWidgetItem* item);
    void _delete_tree_items(const QList<QTreeWidgetItem*>& items);

    // Internal steps of the above.
    struct LoadedSet {
        QList<SourceMetaPtr> sources;
        QList<xml::ElementPtr> bodies;
        std::optional<QList<BodyWithName>> bodies_with_names;
        QString loaded_file_path;
    };
    void _connect_tree_signals();
    // Whether a load may replace the loaded set: asks when something is unsaved.
    bool _confirm_replacing_unsaved();
    // Puts the new set in place and rebuilds; only then drops what belonged to the replaced set.
    void _replace_loaded_set(LoadedSet loaded, const QList<ReaderWindowCopies>& copies, const QString& clear_reason);
    void _commit_reader_copies(const ReaderWindowCopies& copies);

    // ---- Properties panel

    // ---- Saving and guards

    // ---- Undo keys, Edit menu, parameter snapshots, change history

private:
    void _setup_menus();
};

} // namespace kolmo
