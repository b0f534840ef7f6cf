#pragma once
#include "library/pending_archive_files.h"
#include "library/source_meta.h"
#include "library/xml_element.h"
#include "params/ordered_map.h"
#include "tables/import_duplicates.h"
#include "tables/import_file_plan.h"
#include "tables/import_placement.h"
#include "tables/import_record.h"
#include "tables/import_rules.h"
#include "tables/sheet_texts.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kolmo {

class ModelViewerWidget;
class _TreeShiftClickFilter;

// ImportElementsDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct ImportElementsDialogWidgets {
    QPushButton* browse_btn = nullptr;
    QLabel* file_name_label = nullptr;
    QComboBox* dist_combo = nullptr;
    QLineEdit* target_folder_le = nullptr;
    QPushButton* rules_btn = nullptr;
    QComboBox* dup_action_combo = nullptr;
    QLineEdit* conflict_folder_le = nullptr;
    QCheckBox* extra_folder_cb = nullptr;
    QLineEdit* extra_folder_le = nullptr;
    QPushButton* select_all_btn = nullptr;
    QPushButton* deselect_all_btn = nullptr;
    QTreeWidget* structure_tree = nullptr;
    QLabel* stats_label = nullptr;
    QTreeWidget* props_tree = nullptr;
    ModelViewerWidget* model_viewer = nullptr;
    QPushButton* import_btn = nullptr;
};

// ImportElementsDialog's target, records and working state, held privately; state() hands them to code
// that reads the dialog, mutable_state() to the parts that stand in for the user or the file system.
struct ImportElementsDialogState {
    ImportElementsDialogState(SourceMetaPtr target, const QList<xml::ElementPtr>& existing_items,
                              const PendingArchiveFiles& pending)
        : target_meta(std::move(target)),
          target_body(target_meta ? target_meta->body : nullptr),
          _pending_files(pending),
          _existing(existing_items) {}

    SourceMetaPtr target_meta;
    xml::ElementPtr target_body;
    QList<tables::FileToCopy> files_to_copy;
    PendingArchiveFiles _pending_files;
    QList<tables::ImportedElementData> _parsed_elements;
    QString _source_dir;
    QString _distribution_mode = QStringLiteral("path");
    std::optional<tables::ImportRules> _rules_data;
    tables::ExistingElementIndex _existing;
    QList<QTreeWidgetItem*> _pre_click_selection;
    QTimer* _debounce_timer = nullptr;
    QSet<QString> _tree_expanded_paths;
    _TreeShiftClickFilter* _tree_event_filter = nullptr;
};

// Диалог для добавления новых элементов из CSV/XLSX файла.
// Reads a table into one record per named row, marks the rows that repeat an element of the target
// library and shows where each would go. It changes nothing in the library: after acceptance the
// caller takes the chosen records.
class ImportElementsDialog : public QDialog,
                             private ImportElementsDialogWidgets,
                             private ImportElementsDialogState {
    Q_OBJECT
public:
    // `pending` are the files already queued for the libraries: their names count as taken.
    ImportElementsDialog(QWidget* parent, const QList<SourceMetaPtr>& sources,
                         const QList<xml::ElementPtr>& existing_items, const PendingArchiveFiles& pending = {});

    const ImportElementsDialogWidgets& widgets() const { return *this; }
    const ImportElementsDialogState& state() const { return *this; }
    ImportElementsDialogState& mutable_state() { return *this; }

    // Position headers of a table; no row reading takes them yet.
    static inline const QStringList POSITION_PARAMS = {
        QStringLiteral("ПоложениеX"),   QStringLiteral("ПоложениеY"),   QStringLiteral("ПоложениеZ"),
        QStringLiteral("ПоложениеOxX"), QStringLiteral("ПоложениеOyX"), QStringLiteral("ПоложениеOzX"),
        QStringLiteral("ПоложениеOxZ"), QStringLiteral("ПоложениеOyZ"), QStringLiteral("ПоложениеOzZ")};

    // Folder rows of one rebuild by lower-cased path, in order of registration.
    using FolderItems = OrderedMap<QString, QTreeWidgetItem*>;

    void _setup_ui();
    void _select_all();
    void _deselect_all();
    void _on_distribution_mode_changed_combo(int index);
    void _on_target_folder_changed(const QString& text);
    void _show_rules_dialog();
    void _on_dup_action_changed(int index);
    void _on_conflict_folder_changed(const QString& text);
    void _on_extra_folder_toggled(bool checked);
    void _on_extra_folder_changed(const QString& text);
    void _deferred_update();
    void _apply_distribution();
    void _browse_file();
    void _load_file(const QString& path);
    void _parse_csv(const QString& path);
    void _parse_xlsx(const QString& path);
    void _process_rows(const tables::SheetTexts& rows);
    void _update_preview();
    void _update_structure_tree();
    void _colorize_new_folders(const FolderItems& folder_items);
    void _update_folder_check_states(const FolderItems& folder_items);
    void _update_parent_check_state(QTreeWidgetItem* item);
    void _sync_checked_from_tree();
    void _on_tree_item_changed(QTreeWidgetItem* item, int column);
    void _set_children_check_state(QTreeWidgetItem* parent_item, Qt::CheckState check_state);
    void _install_shift_click_filter();
    QString _get_tree_item_path(const QTreeWidgetItem* item) const;
    void _save_tree_expanded_state();
    void _restore_tree_expanded_state();
    void _on_structure_selection_changed();
    void _update_props_table(const tables::ImportedElementData* elem_data);
    void _update_props_table_standard(const tables::ImportedElementData& elem_data);
    void _update_props_table_comparison(const tables::ImportedElementData& elem_data,
                                        const tables::ParamDiff& param_diff);
    // The ticked records to import, each with a free model file name; fills files_to_copy.
    QList<tables::ImportedElementData> get_elements_to_import();
    SourceMetaPtr get_target_meta() const;

    // The options as the placement reads them from the widgets.
    tables::PlacementSettings placement_settings() const;
    // Copy the tree's ticks into the records, place them again, rebuild the tree.
    void placement_refresh();
    // The record an element row stands for; null for a folder row.
    tables::ImportedElementData* record_of(const QTreeWidgetItem* item);

    static constexpr int DEBOUNCE_MS = 400;

private:
    // A folder's state from its direct children; false, leaving it as it is, when none counts.
    bool recompute_folder(QTreeWidgetItem* folder);
    // The folders above several changed rows, each once, deepest first.
    void update_parent_check_states(const QList<QTreeWidgetItem*>& rows);
};

} // namespace kolmo
