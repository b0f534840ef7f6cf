#pragma once
#include "app/filter_condition.h"
#include "dialogs/editor_services.h"
#include "library/copy_buffer.h"
#include "library/library_archive_rewrite.h"
#include "library/library_reader.h"
#include "library/pending_archive_files.h"
#include "library/shown_libraries.h"
#include "library/source_meta.h"
#include "library/tree_key.h"
#include "library/xml_element.h"
#include "params/param_index.h"
#include "params/props_copy_buffer.h"
#include "params/props_paste_plan.h"
#include "tables/change_record.h"
#include "undo/parameter_snapshot_set.h"
#include "undo/undo_manager.h"
#include "workspace/library_workspace.h"

#include <QByteArray>
#include <QHash>
#include <QKeyEvent>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPoint;
class QProgressDialog;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace kolmo {

class CopyProgressWindow;
class ComputedParameterDialog;
class ElementTreePanel;
struct HistoryAnchor;
class FilteredElementsPanel;
class MainElementsTreeWidget;
struct OrganizationData;
class ModelPreviewPanel;
class ModelViewerWidget;
class ParameterEdit;
class ParameterEditDialog;
class PropertiesPanel;
namespace tables {
struct FileToCopy;
struct ImportedElementData;
} // namespace tables

// The editor's one main window. It owns the workspace (the document) and the panels that show it:
// the element tree, the filtered elements, the properties and the 3D preview. Its methods are the
// named entry points of the commands, spread over the main_window_*.cpp files by topic; where a
// panel does the work they forward to it.
class XMLParamEditor : public QMainWindow, public EditorServices {
    Q_OBJECT

public:
    // A test may hand in its own workspace (one whose services fail on purpose); otherwise the
    // window makes one.
    explicit XMLParamEditor(std::unique_ptr<LibraryWorkspace> workspace = nullptr);

    // The document: loaded libraries, their indexes, history and filter state.
    LibraryWorkspace& workspace() override { return *_workspace; }
    const LibraryWorkspace& workspace() const { return *_workspace; }

    // EditorServices
    QWidget* dialog_parent() override { return this; }
    void refresh_properties() override { on_elem_selected(); }
    void _refresh_tree_and_collect(bool preserve_state = false) override;
    void undo_step() override { undo_action(); }
    void redo_step() override { redo_action(); }
    bool jump_to_history_state(std::optional<int> entry_id) override { return _jump_to_history_state(entry_id); }
    void report_error(const QString& title, const QString& message) override;
    void set_property_order_template(const PropertyOrderTemplate& order_template) override;
    void focus_computed_test_element(const QString& guid) override;
    std::optional<ComputedApplyOutcome> apply_computed_parameter_from_dialog(const ComputedParameterInfo& info,
                                                                             QWidget* ui_parent) override;

    // ---- Computed parameters: the one dialog over the filtered elements, the hand-over, writing
    void create_computed_parameter();
    ComputedApplyOutcome _apply_computed_parameter_from_dialog(const ComputedParameterInfo& info, QWidget* ui_parent);
    ComputedApplyOutcome _apply_computed_parameter(const ComputedParameterInfo& info, QWidget* ui_parent = nullptr);
    void _focus_computed_test_element(const QString& guid);

    // The panels and the widgets other parts of the window (and tests) address by name.
    ElementTreePanel& tree_panel() const { return *_tree_panel; }
    FilteredElementsPanel& filtered_group() const { return *_filtered_panel; }
    ModelViewerWidget* model_viewer() const;
    QSplitter* main_splitter() const { return _main_splitter; }

    // Menu actions whose state changes after construction.
    struct MenuActions {
        QAction* add_library_action = nullptr;
        QAction* undo_history_action = nullptr;
        QAction* redo_history_action = nullptr;
        QAction* show_history_action = nullptr;
        QAction* toggle_model_action = nullptr;
        QAction* light_theme_action = nullptr;
        QAction* dark_theme_action = nullptr;
        QAction* light_viewer_background_action = nullptr;
        QAction* dark_viewer_background_action = nullptr;
    };
    const MenuActions& menu_actions() const { return _menu_actions; }

    // Shows a menu at a global point and returns the picked entry, or null when it is dismissed.
    // Unset: the menu's own exec. Tests put their pick here.
    using MenuExec = std::function<QAction*(QMenu&, const QPoint&)>;
    void set_tree_context_menu_exec(MenuExec exec) { _exec_tree_context_menu = std::move(exec); }
    // Asks for a save target (caption, filter); the empty text when cancelled. Unset: the file dialog.
    using SavePathPrompt = std::function<QString(const QString& caption, const QString& filter)>;
    void set_save_path_prompt(SavePathPrompt prompt) { _save_path_prompt = std::move(prompt); }

    // Body ids whose deletions the current save confirmed.
    QSet<quint64>& history_delete_bodies_pending() { return _history_delete_bodies_pending; }
    bool history_shortcut_dispatching() const { return _history_shortcut_dispatching; }

    void _toggle_model_panel(bool checked);
    void _set_ui_theme(const QString& theme);
    void _set_3d_background(const QString& background_theme);

    // The selected element's model in the preview (see ModelPreviewPanel).
    ModelPreviewPanel* model_group() const { return _model_group; }
    void update_model_preview(const xml::ElementPtr& elem, const QString& reason = QString());

    void _open_library_backups();
    void _show_about_dialog();   // "О программе", modal

    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- Folder layout by parameter values ("Раскладка по папкам...")
    void show_organize_by_param_dialog();
    void _execute_organize_by_param(const OrganizationData& data);

    // ---- Property order ("Порядок параметров...")
    void show_property_order();

    // ---- XLSX exchange: the parameter template, its import and the change log
    QWidget* _fd_parent();
    void export_elements_to_xlsx();
    void import_parameters_from_xlsx();

    // ---- Element import from a CSV/XLSX table into the one loaded library; no undo step
    void _show_import_elements_dialog();
    void _import_new_elements(const QList<tables::ImportedElementData>& elements, const xml::ElementPtr& target_body,
                              const QList<tables::FileToCopy>& files_to_copy, const SourceMetaPtr& target_meta);
    void _save_import_changelog(const QList<ChangeRecord>& records);
    void _on_excel_import_cancel();

    // ---- Grouped report ("Сводка" of the filtered elements panel)
    void show_grouped_params_report();

    // ---- Loading, and the element tree's context menu with the per-library commands only it starts;
    // the tree's own commands (folders, renaming, deletion, filtering by rows) are the panel's.
    // The menu of one request: its entries and what each runs. Built apart from showing it, so a
    // caller (or a test) can look at the real actions.
    struct TreeContextMenu {
        std::unique_ptr<QMenu> menu;
        QHash<QAction*, std::function<void()>> commands;
        // Shows the menu (through exec when set) and runs the chosen entry's command, if any.
        void run(const MenuExec& exec, const QPoint& global) {
            QAction* chosen = exec ? exec(*menu, global) : menu->exec(global);
            if (const auto command = commands.constFind(chosen); chosen && command != commands.cend())
                (*command)();
        }
    };
    void _connect_tree_context_menu();
    void _on_main_tree_context_menu(const QPoint& pos);
    // The clicked row becomes the only selection unless it is already selected; returns it.
    QTreeWidgetItem* _context_menu_clicked_row(const QPoint& pos);
    TreeContextMenu _build_main_tree_context_menu(QTreeWidgetItem* item, const QList<QTreeWidgetItem*>& selected_items);
    SourceMetaPtr _source_for_library_row(const QTreeWidgetItem* item) const;
    void _rename_library(QTreeWidgetItem* item);
    // Handed to after_verbs, as a save of all; the row's library is taken at once.
    void _save_single_library(QTreeWidgetItem* item);
    void _save_library_of_row(const QString& file_name, const SourceMetaPtr& meta);
    void _disconnect_library(QTreeWidgetItem* item);
    // "Поиск": the advanced filter dialog, its conditions applied as the active filter, and the
    // filter dropped together with every highlight of the element tree.
    void show_advanced_filter();
    void apply_advanced_filter(const QList<FilterCondition>& conditions, bool use_and_logic);
    void clear_filter();

    // Opening commands. The slots ask for the path; the *_path methods do the work, so a caller
    // with a path (or a test) skips the file dialog.
    void load_xml();
    void load_folder();
    void add_library();
    void _load_xml_path(const QString& path);
    void _load_folder_path(const QString& folder);
    void _add_library_path(const QString& path);
    // After every change of the loaded set (libraries_replaced), once the workspace has rebuilt its
    // indexes and the views their rows: the search field emptied, every row shown again, and
    // "Добавить библиотеку..." enabled exactly while a library is loaded.
    void _rebuild_everything();

    // Internal steps of the above.
    // Whether a load may replace the loaded set: asks when something is unsaved.
    bool _confirm_replacing_unsaved();
    // Puts the new set in place and rebuilds; only then drops what belonged to the replaced set.
    void _replace_loaded_set(LibrarySet loaded, const QString& clear_reason);

    // ---- Properties panel: its fill from the element tree's selection; the edits are the panel's.
    PropertiesPanel& properties_panel() const { return *_props_panel; }
    void _connect_properties_panel();
    void on_elem_selected();                 // the panel's only fill, from tree_elems' selection


    // Element clipboard: folders and elements copied with their model files, related folders and
    // KRVT types. Only the two copy commands replace it; a paste only reads it.
    const std::shared_ptr<const CopyBuffer>& _copy_buffer() const { return copy_buffer_; }
    void _copy_tree_items(const QList<QTreeWidgetItem*>& items);
    void _copy_filtered_elements(const QList<xml::ElementPtr>& elements);
    // Called after each step of the copy progress window; tests read the window there.
    using CopyProgressObserver = std::function<void(const CopyProgressWindow&)>;
    void set_copy_progress_observer(CopyProgressObserver observer) { _copy_progress_observer = std::move(observer); }
    // "Вставить" of a folder or library row: the copy buffer pasted below it (see workspace/element_paste.h).
    void _paste_tree_items(QTreeWidgetItem* item);
    xml::ElementPtr _paste_target_of_row(const QTreeWidgetItem* item) const;
    // Called after each progress step of a paste; tests read the dialog there or press its cancel.
    using PasteProgressObserver = std::function<void(QProgressDialog&)>;
    void set_paste_progress_observer(PasteProgressObserver observer) { _paste_progress_observer = std::move(observer); }

    // ---- Filtered elements panel: the list's context menu and the tools it starts over the selected
    // rows or all filtered elements.
    void _connect_filtered_panel();
    TreeContextMenu _build_filtered_tree_context_menu(const QList<QTreeWidgetItem*>& selected_rows);
    void _on_filtered_tree_context_menu(const QPoint& pos);   // pos in filtered_tree's viewport
    void set_filtered_tree_context_menu_exec(MenuExec exec) { _exec_filtered_tree_context_menu = std::move(exec); }
    void _copy_filtered_elements_from_tree();

    // ---- Saving and guards

    // Ctrl+S: deletion question, guard for every library, then the fitting route. Reports itself.
    // Handed to after_verbs: it waits for a running verb and the changes before it.
    void save_xml();
    // The same at once, from a change's own turn (the unsaved-changes question); refused while a
    // verb holds the document.
    void _save_now();
    void _run_save_command();
    // Every library back to its own file, with one summary box.
    void _save_all_back_to_sources();
    // The one library (all bodies) into an existing archive / a plain XML file; without a path the
    // opened file when its extension fits, else a save dialog. Each reports "Успех" or the error.
    void _save_to_libx(const QString& path = QString());
    void _save_to_xml(const QString& path = QString());
    // True when this library may be written; otherwise the refusal has been printed (and shown).
    bool _validate_source_before_save(const SourceMeta& meta, const xml::ElementPtr& body, bool show_dialog = true);
    // Asks before deletions on the undo stack become final (of one library with filter_body);
    // on Yes records their libraries in _history_delete_bodies_pending. The caller empties it first.
    bool _check_deletions_before_save(const xml::ElementPtr& filter_body = nullptr);
    // After a successful write: clears the whole undo cache when a written library had confirmed
    // deletions (any pending ones when no list is given).
    void _purge_delete_history_after_successful_save(
        const std::optional<QList<xml::ElementPtr>>& saved_bodies = std::nullopt);
    // After a save of the file: a new body baseline for every library of it; the disk signature is
    // the written file's own, as the save recorded it.
    void _refresh_source_baseline_for_path(const QString& path);
    bool _has_unsaved_library_changes() const;
    // The unsaved-changes question (Save, the default, Discard or Cancel); true when the caller may go on.
    bool _resolve_unsaved_changes(const QString& question);
    // A close waits for a running verb and the changes handed on before it (after_verbs), then asks
    // the unsaved-changes question and closes; with nothing running it asks at once.
    void closeEvent(QCloseEvent* event) override;
    QString _choose_save_path(const QString& caption, const QString& filter);

    // ---- Undo keys, Edit menu, parameter snapshots, change history

    // Each parameter step recorded shows in the status line; a failed restore in a box.
    void _connect_parameter_edits();
    // "Массовое редактирование...": modal, over the filtered elements.
    void show_bulk_edit();
    // The widget as a parameter-edit dialog of this window, or null.
    ParameterEditDialog* _own_parameter_edit_dialog(QWidget* widget) const;

    // Undo and redo keys and the Edit menu. Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y reach the window through
    // its application-wide event filter while the focus is in the window; the actions have no keys.
    enum class HistoryKeyDirection { None, Undo, Redo };
    void setup_undo_redo_shortcuts();
    bool _history_shortcut_scope_active() const;
    static HistoryKeyDirection _history_shortcut_direction(const QKeyEvent& event);
    void _update_undo_redo_actions();
    void show_change_history();
    void undo_action();
    void redo_action();

    // Moving through the history keeps the user's place in the element tree (see ElementTreePanel):
    // after the workspace took the step (command) or the jump (none) and rebuilt what it changed,
    // the selection comes back from the anchor where the rows were rebuilt.
    void _finish_history_navigation(const HistoryAnchor& anchor, const QString& message,
                                    const Command* command = nullptr);
    bool _jump_to_history_state(std::optional<int> entry_id);

private:
    void _setup_menus();
    struct CopyInput;
    struct CopyRunShape;
    void _run_copy(const QList<CopyInput>& inputs, const CopyRunShape& shape);

    std::shared_ptr<const CopyBuffer> copy_buffer_;   // null until the first copy that yields an entry
    CopyProgressObserver _copy_progress_observer;
    PasteProgressObserver _paste_progress_observer;

    std::unique_ptr<LibraryWorkspace> _workspace;
    QPointer<ComputedParameterDialog> _computed_parameter_dialog; // forgets the dialog when it is destroyed
    ElementTreePanel* _tree_panel = nullptr;
    FilteredElementsPanel* _filtered_panel = nullptr;
    PropertiesPanel* _props_panel = nullptr;
    ModelPreviewPanel* _model_group = nullptr;
    QSplitter* _main_splitter = nullptr;

    MenuActions _menu_actions;

    MenuExec _exec_tree_context_menu;
    MenuExec _exec_filtered_tree_context_menu;
    SavePathPrompt _save_path_prompt;
    QSet<quint64> _history_delete_bodies_pending;
    bool _history_shortcut_dispatching = false;
    bool _cancel_excel_import = false;   // set by the import's cancel button
    bool _close_waiting = false;         // a close handed on waits for its turn or asks
    bool _close_answered = false;        // its turn asked and the window may close
    // The arrangement of the last property order apply; in memory only, for this program run.
    std::optional<PropertyOrderTemplate> _property_order_template;
};

} // namespace kolmo
