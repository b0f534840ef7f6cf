#pragma once
#include "library/xml_element.h"
#include "dialogs/parameter_edit_dialog.h"
#include "planning/bulk_overview_rows.h"
#include "planning/bulk_parameter_ops.h"
#include "planning/sorted_texts.h"
#include "workspace/entries_in_document.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QAbstractItemView;
class QAction;
class QCheckBox;
class QItemSelection;
class QMenu;
class QPoint;
class QProgressDialog;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

namespace kolmo {

class EditorServices;
class EntriesFilterProxyModel;
class KolmoValueDelegate;
class ParamEntriesTableModel;
class TagHighlightDelegate;

// BulkEditDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct BulkEditDialogWidgets {
    QLabel* filters_label = nullptr;
    QLineEdit* params_search_le = nullptr;
    QPushButton* rename_selected_group_btn = nullptr;
    QPushButton* rename_selected_btn = nullptr;
    QPushButton* delete_selected_btn = nullptr;
    QTreeWidget* params_table = nullptr;
    TagHighlightDelegate* tag_delegate = nullptr;

    QToolButton* instructions_toggle_btn = nullptr;
    QGroupBox* instructions_group = nullptr;
    QPushButton* select_same_tags_btn = nullptr;
    QPushButton* find_inconsistent_btn = nullptr;
    QPushButton* bulk_undo_btn = nullptr;
    QPushButton* bulk_redo_btn = nullptr;
    QPushButton* refresh_btn = nullptr;
    QPushButton* merge_btn = nullptr;
    QPushButton* dedupe_btn = nullptr;
    QPushButton* close_btn = nullptr;

    QGroupBox* entries_group = nullptr;
    QLineEdit* filter_le = nullptr;
    QLabel* entries_count_lbl = nullptr;
    QComboBox* tag_combo = nullptr;
    QCheckBox* tag_not_cb = nullptr;
    QComboBox* value_combo = nullptr;
    QCheckBox* value_not_cb = nullptr;
    QPushButton* show_outliers_btn = nullptr;
    QPushButton* select_visible_btn = nullptr;
    QPushButton* clear_filters_btn = nullptr;
    QTableView* table = nullptr;
    KolmoValueDelegate* kolmo_value_delegate = nullptr;

    QGroupBox* details_group = nullptr;
    QTreeWidget* details_tree = nullptr;
    QGroupBox* ops_group = nullptr;
    QComboBox* mass_value_le = nullptr;
    QLineEdit* mass_tag_le = nullptr;
    QToolButton* configure_mass_tag_btn = nullptr;

    QWidget* create_group = nullptr;
    QComboBox* new_group_cb = nullptr;
    QLineEdit* new_param_le = nullptr;
    QComboBox* new_value_le = nullptr;
    QLineEdit* new_tag_le = nullptr;
    QPushButton* configure_new_tag_btn = nullptr;
    QPushButton* create_btn = nullptr;

    QTabWidget* right_tabs = nullptr;
};

// BulkEditDialog's element list, entries model and selection, held privately; state() hands them to
// code that reads the dialog.
struct BulkEditDialogState {
    explicit BulkEditDialogState(const QList<xml::ElementPtr>& filtered) : filtered_elements(filtered) {}

    const QList<xml::ElementPtr>& filtered_elements;

    ParamEntriesTableModel* model = nullptr;
    EntriesFilterProxyModel* proxy = nullptr;
    QMap<int, int> _entry_column_widths;
    bool _restoring_entry_column_widths = false;

    // The one selected overview row the entries side stands for; cleared whenever rows go.
    QTreeWidgetItem* current_parent_item = nullptr;
    QList<BulkEntry> current_entries;
};

// "Массовое редактирование": the parameters of the window's filtered elements at once. The left
// column is the overview, one row per group and parameter; the right column lists the occurrences
// of the selected parameters. Every change goes through the program-wide history.
class BulkEditDialog : public QDialog,
                       public ParameterEditDialog,
                       private BulkEditDialogWidgets,
                       private BulkEditDialogState {
    Q_OBJECT

public:
    // `filtered_elements` is the workspace's own list, shared, not copied.
    BulkEditDialog(EditorServices& services, const QList<xml::ElementPtr>& filtered_elements);
    ~BulkEditDialog() override;

    const BulkEditDialogWidgets& widgets() const { return *this; }
    const BulkEditDialogState& state() const { return *this; }

    // ParameterEditDialog
    EditorServices* main_window() const override { return &services_; }
    void refresh_table() override;
    void update_history_buttons() override;
    bool editing() const override;

    // The overview row's data, or null for a row without one.
    static ParamRowDataPtr row_data(const QTreeWidgetItem* item);

    // ---- Shell (window, filter summary, group list, instructions)
    void populate_groups();
    void populate_filters_info();
    void _toggle_bulk_instructions(bool visible);

    // ---- Overview
    // The overview's rows, built anew from rows read from the XML; the search text applies again.
    void populate_params_table(QList<OverviewRow> rows);
    void on_params_search_text(const QString& text);
    void on_param_selection_changed();
    // The selected rows by full name and what they covered (their signature, worked out only when
    // the name is not found again), and the current row's full name.
    struct RowDescriptor {
        QString full_name;
        ParamRowDataPtr data;
    };
    struct SelectionState {
        QList<RowDescriptor> selected;
        QString current_name;
    };
    SelectionState _capture_params_table_selection() const;
    bool _restore_params_table_selection(const SelectionState& state);
    // Renews the rows' data from the XML without rebuilding them; with `only`, just the rows of
    // those occurrences, from them (a change that kept every Name).
    void update_table_user_data(const std::optional<QList<BulkEntry>>& only = std::nullopt);
    void select_same_tags();
    void find_inconsistent_tags();

    // ---- Entries side
    // `rows`, when given, are the overview rows whose occurrences `entries` are, as just built: the
    // filters take their distinct values and tags from them.
    void update_entries_panel(const QList<BulkEntry>& entries, const QList<ParamRowDataPtr>& rows = {});
    // The occurrences of the selected overview rows; with `rows_counted` the filters take their
    // distinct values and tags from the rows. What stays selected is not worked out again.
    void show_entries_of_rows(const QList<ParamRowDataPtr>& rows, bool rows_counted);
    void _set_entries_table_model(QAbstractItemModel* model);
    void _remember_entry_column_width(int logical_index, int old_size, int new_size);
    void populate_entry_filters(const QList<ParamRowDataPtr>& rows = {});
    void apply_entries_filters();
    void reset_entries_filters();
    void show_tag_outliers();
    void select_visible_rows();
    // The source row of each visible row, in the table's order.
    QList<int> _visible_source_rows() const;
    void on_table_selection_changed(const QItemSelection& selected, const QItemSelection& deselected);
    void refresh_current_entries();
    void refresh_selected_parent_summary();
    void _configure_mass_value_editor();
    // Column 2 (value) or 3 (tag), to the visible rows ("visible") or all of them ("all").
    void apply_mass(int col, const QString& scope);
    bool _update_progress(QProgressDialog& progress, int current);
    void _configure_mass_tag_definition();
    void show_element_details(const xml::ElementPtr& elem);
    void clear_element_details();
    void _on_details_tree_context_menu(const QPoint& pos);
    // Shows the details menu at a global point and returns the chosen entry, or null when it is
    // dismissed; tests put their pick here.
    std::function<QAction*(QMenu&, const QPoint&)> _exec_details_menu;

    // ---- Parameter operations
    void request_selected_parameter_delete();
    void delete_parameter(QTreeWidgetItem* parent_item);
    void _configure_new_value_editor();
    void _configure_new_tag_definition();
    void create_new_parameter();
    void merge_parameters();
    void dedupe_selected_parameters();

    // ---- Renames
    void request_selected_parameter_rename();
    void request_parameter_rename(QTreeWidgetItem* parent_item);
    void request_selected_group_rename();
    void on_param_item_changed(QTreeWidgetItem* item, int column);
    void rename_parameter_group(const QString& old_full_name, const QString& old_group, const QString& new_group,
                                const QString& param_name);
    void rename_parameter_name(const QString& old_full_name, const QString& group, const QString& old_param_name,
                               const QString& new_param_name);
    bool _rename_parameter_full_name(const QString& old_full_name, const QString& new_full_name,
                                     const QString& action_title);
    bool rename_parameter_group_all(const QString& old_group, const QString& new_group);
    // The one group the selected rows belong to, if they belong to exactly one.
    std::optional<QString> _selected_single_group() const;

private:
    void _build_overview(QVBoxLayout* left_panel);
    void _build_left_tools(QVBoxLayout* left_panel);
    void _build_entries_group();
    void _build_mass_and_create_groups();
    void _assemble(QVBoxLayout* main_layout, QVBoxLayout* left_panel, QVBoxLayout* right_panel);
    void _clear_overview_rows();
    // After a change of the touched rows only: those rows are read again, the others kept (a full
    // refresh when the rows shown are no longer the last build's).
    void _refresh_touched_rows(const TouchedRows& touched);
    void _refresh_rows(const std::function<QList<OverviewRow>()>& rows);
    // The entries model, one for the dialog's life, made at the first call: it shows the list given.
    void _renew_entries_model(QList<BulkEntry> entries);
    // True when one of the tables has an editor open: the refresh then waits until what the editor
    // queued (Enter's commit and close) has run, ends the editor if it is still open, and reads the
    // rows only then, so that no table loses its rows under an editor with something still to come.
    bool _refresh_waits_for_editor();
    void _refresh_after_editor();
    // Watches each editor open and not watched yet for Enter; true when there was one.
    bool _watch_open_editors();
    // The tables, the overview first.
    std::array<QAbstractItemView*, 3> _item_views() const;
    // The table's filter, one for the dialog's life, made at the first call; the count beside the
    // filters follows its rows.
    void _make_entries_proxy();
    // Once no editor is open on the table any more, the row its commit changed leaves if the
    // filters no longer pass it.
    void _after_entry_editor_closed();
    // The entries table's delegates: its own and the value column's.
    std::array<QAbstractItemDelegate*, 2> _entry_delegates() const;
    // Puts the model in the table (through the filter) and the panel's controls in step with it.
    void _show_entries_model();
    // The "Обновить" command: a failure is shown, never thrown.
    void run_refresh();
    // The selected rows' group, name and entries, in the order the tree gives them.
    QList<MergeSource> _selected_sources() const;
    // True when the occurrences an operation is about to change are still in the document; else
    // the rows, read before a change from outside, are read again and the operation is refused.
    bool _entries_still_held(const QList<BulkEntry>& entries);
    // The same for what a plan was made over; its question let the events through.
    bool _plans_still_held(const QList<PlannedElement>& planned);
    // The refusal of both: the rows read again, and a box that says so.
    bool _still_held(bool in_document);
    // Runs `change` (which returns the step's description) as one parameter edit of the elements.
    // A failure puts the elements back, is shown with `error_prefix`, and gives false.
    bool _run_parameter_edit(const QList<xml::ElementPtr>& elements, const QString& error_prefix,
                             const std::function<QString()>& change);

    EditorServices& services_;
    QWidget* _content = nullptr;   // the splitter holding both columns
    QMetaObject::Connection _selection_connection;   // the entries table's selection -> details
    // The rows shown, as last built; stale once the entries side has changed the rows' data or texts.
    QList<OverviewRow> _overview_rows;
    bool _overview_rows_current = false;
    // The table's refresh after a change of the workspace from outside, dropped by any fill of the
    // table; the dialog's own edits renew their rows themselves and ask for none.
    QTimer* _pending_refresh = nullptr;
    bool _running_parameter_edit = false;   // in _run_parameter_edit's change and commit
    bool _refresh_after_editor_queued = false;
    bool _enter_in_editor_seen = false;   // in an editor a waiting refresh watches
    // The editors a waiting refresh watches for Enter, each from the first time it finds it open.
    QList<QPointer<QWidget>> _watched_editors;
    // Each row's distinct filter texts, sorted once while the row is held; the rows the filters'
    // lists were last filled from, whose texts they join: rows that join or leave change the lists
    // by their own texts.
    struct RowFilterTexts {
        ParamRowDataPtr row;   // held, so that its address names no other row
        QStringList tags;
        QStringList values;
    };
    QHash<const ParamRowData*, RowFilterTexts> _row_filter_texts;
    qsizetype _row_filter_texts_looked_through = 0;
    void _sort_filter_texts(const QList<ParamRowDataPtr>& rows);
    QSet<const ParamRowData*> _filter_rows;
    SortedTextUnion _filter_tags;
    SortedTextUnion _filter_values;
};

} // namespace kolmo
