#pragma once
#include "dialogs/content_rows_table.h"
#include "library/xml_element.h"
#include "params/computed_parameter_info.h"
#include "params/computed_tag_catalogue.h"
#include "workspace/computed_target.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressDialog;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace kolmo {

class EditorServices;
class FormulaSyntaxHighlighter;

// What the last formula test counted.
struct FormulaTestRecord {
    int success = 0;
    int errors = 0;
    bool canceled = false;
};

// Item data of the tag tree's rows (column 0): a tag row holds its tag text under UserRole and its
// editor spec (or nothing) under UserRole + 1; a choice row holds a ChoiceRowData under UserRole.
struct ChoiceRowData {
    QString tag;
    QString display;
    QString stored;
    bool operator==(const ChoiceRowData&) const = default;
};

// ComputedParameterDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct ComputedParameterDialogWidgets {
    QGroupBox* info_group = nullptr;
    QComboBox* group_combo = nullptr;
    QComboBox* name_combo = nullptr;
    QComboBox* tag_combo = nullptr;
    QToolButton* configure_target_tag_btn = nullptr;
    QLabel* parameter_selection_hint = nullptr;

    QCheckBox* apply_to_caption_cb = nullptr;
    QCheckBox* only_empty_values_cb = nullptr;
    QLabel* working_set_label = nullptr;
    QToolButton* reset_working_set_btn = nullptr;
    QToolButton* toggle_formula_btn = nullptr;
    QGroupBox* formula_help_group = nullptr;

    QGroupBox* formula_group = nullptr;
    QLineEdit* tag_search_edit = nullptr;
    QTreeWidget* tags_list = nullptr;
    QPushButton* insert_numeric_btn = nullptr;
    QPushButton* insert_text_btn = nullptr;
    QPushButton* insert_choice_condition_btn = nullptr;
    QPushButton* insert_choice_ifelse_btn = nullptr;

    QListWidget* function_list = nullptr;
    QPushButton* examples_btn = nullptr;
    QTabWidget* formula_resources_tabs = nullptr;

    QTextEdit* formula_edit = nullptr;
    FormulaSyntaxHighlighter* formula_highlighter = nullptr;

    QDialog* results_panel = nullptr;
    QLabel* results_summary_label = nullptr;
    QComboBox* results_filter_combo = nullptr;
    QLineEdit* results_search_edit = nullptr;
    ContentRowsTable* results_table = nullptr;
    QSplitter* formula_workspace_splitter = nullptr;
    QPushButton* test_formula_btn = nullptr;
    QPushButton* apply_formula_btn = nullptr;
    QPushButton* apply_successful_btn = nullptr;
    QDialogButtonBox* formula_close_buttons = nullptr;
};

// ComputedParameterDialog's caches and working lists, held privately; state() hands them to code that
// reads the dialog.
struct ComputedParameterDialogState {
    // Element lists: the source set and the part the current target has not reached yet.
    QList<xml::ElementPtr> _all_working_elements;
    QList<xml::ElementPtr> elements;
    QSet<QString> _processed_element_guids;
    std::optional<ComputedTargetKey> _batch_target_key;
    bool _formula_operation_running = false;
    std::optional<FormulaTestRecord> _last_formula_test;
    QList<xml::ElementPtr> _last_formula_successful_elements;
    QList<xml::ElementPtr> _last_formula_skipped_elements;
    std::optional<ParameterSourcesSignature> _available_sources_signature;
    ParameterSourcesLook _available_sources_look;

    QList<ComputedTagEntry> available_tags;
    QSet<QString> _existing_groups;
    QSet<QString> _all_param_names;
    QSet<QString> _all_param_tags;
    QHash<QString, QSet<QString>> _group_to_names;
    QHash<QString, QSet<QString>> _group_to_tags;
    QHash<QString, QHash<QString, QSet<QString>>> _group_param_to_tags;
    QHash<QString, QHash<QString, QHash<QString, int>>> _group_param_tag_counts;
    QHash<QString, QSet<QString>> _param_to_tags;

    bool _updating_parameter_fields = false;

    QHash<QString, QString> function_examples;
};

// The modeless window in which the user names a target parameter (or the element caption), writes
// a formula with the help of the tag browser, the function templates and a coloured editor, and
// tests and applies it to a working set of elements. Elements are held by shared pointer.
class ComputedParameterDialog : public QDialog,
                                private ComputedParameterDialogWidgets,
                                private ComputedParameterDialogState {
    Q_OBJECT

public:
    ComputedParameterDialog(EditorServices& services, QList<xml::ElementPtr> elements);

    const ComputedParameterDialogWidgets& widgets() const { return *this; }
    const ComputedParameterDialogState& state() const { return *this; }

    // The target, formula and modes as typed, trimmed.
    ComputedParameterInfo get_parameter_info() const;

    // Target fields.
    static void _setup_editable_combo(QComboBox* combo, const QStringList& items, const QString& placeholder,
                                      bool allow_blank);
    static void _set_target_combo_choices(QComboBox* combo, const QStringList& values, const QString& current_text,
                                          bool allow_blank, const QString& placeholder);
    void _configure_target_tag_definition();
    void _on_target_group_changed();
    void _on_target_name_changed();
    void _sync_target_tag_choices(const std::optional<QString>& group, const QString& name);
    void _invalidate_target_parameter_test();
    void _invalidate_formula_test();

    // Tag browser and insertion.
    void _filter_tags(const QString& text);
    void _populate_tags_list(const QString& search_text = QString());
    void _insert_plain_formula_fragment(const QString& text);
    void _insert_tag(QTreeWidgetItem* item);
    void _insert_selected_tag(bool as_text);
    void _insert_choice_condition(bool as_value);
    void _update_tag_insert_buttons(QTreeWidgetItem* current, QTreeWidgetItem* previous = nullptr);

    // Function templates.
    void _insert_function_snippet();
    void _show_function_example();
    void _update_examples_button_state(QListWidgetItem* current, QListWidgetItem* previous = nullptr);

    // Options and help.
    void _toggle_caption_mode(bool checked);
    void _toggle_formula_visibility(bool visible);

    // Results window.
    void _set_results_visible(bool visible);
    void _filter_formula_results();
    void _activate_result_element(int row);

    // Working set.
    QList<xml::ElementPtr> _resolve_working_elements();
    void _update_working_set_ui();
    void _reset_working_set(bool clear_fields = true);
    void _remove_applied_from_working_set(const QList<xml::ElementPtr>& applied_elements);
    ParameterSourcesSignature _parameter_sources_signature() const;
    void _refresh_available_parameter_sources();

    // Test and apply, one at a time.
    std::optional<FormulaTestRecord> test_formula(bool show_panel = true);
    std::optional<FormulaTestRecord> _run_formula_test(bool show_panel = true);
    // The test run's progress window: from 100 elements on, else none.
    std::unique_ptr<QProgressDialog> _make_test_progress(qsizetype total);
    // The clock by which the test run decides when to look at its Cancel; a test gives its own.
    void _set_test_run_clock(CheckpointPace::Clock clock) { test_run_clock_ = std::move(clock); }
    void _set_formula_operation_busy(bool busy);
    void _apply_and_continue(bool only_successful = false);
    void _apply_successful_only();
    void _apply_and_continue_impl(bool only_successful);
    bool _prepare_target_scope(const ComputedParameterInfo& info);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Construction, one section each, in window order.
    void build_info_group();
    void build_options_and_help();
    struct TagBrowserParts {
        QSplitter* splitter;
        QGroupBox* tags_group;
    };
    TagBrowserParts build_tag_browser();
    void build_function_templates(const TagBrowserParts& browser);
    QGroupBox* build_formula_editor();
    void build_results_and_actions(QSplitter* tags_splitter, QGroupBox* formula_editor_group);

    void store_metadata(ComputedParameterMetadata meta);
    // Sets available_tags and the search texts of its entries.
    void store_available_tags(QList<ComputedTagEntry> tags);
    // The entry under the tree's row, by the data the row holds.
    static std::optional<ChoiceRowData> choice_of(const QTreeWidgetItem* item);
    void insert_at_cursor(const QString& text);
    // The held elements as the editor now holds them.
    QList<xml::ElementPtr> resolved(const QList<xml::ElementPtr>& held) const;

    EditorServices& services_;
    QVBoxLayout* layout = nullptr;

    const QString _group_placeholder = QStringLiteral("Например: Геометрия");
    const QString _name_placeholder = QStringLiteral("Например: Толщина стенки");
    const QString _tag_placeholder = QStringLiteral("Например: WallThickness");

    // The search text of a results row: its cells and its element's GUID, lower-cased.
    QString results_row_text(int row) const;
    QStringList results_row_texts_;                       // per results row, made on the first search
    QStringList tag_haystacks_;                           // tag_entry_haystack of each available tag
    QHash<KolmoValueEditorSpec, QIcon> editor_icons_;     // each editor's glyph drawn once
    CheckpointPace::Clock test_run_clock_ = &CheckpointPace::steady_ms;
};

} // namespace kolmo

Q_DECLARE_METATYPE(kolmo::ChoiceRowData)
