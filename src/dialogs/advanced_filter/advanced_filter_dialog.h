#pragma once
#include "app/filter_condition.h"
#include "dialogs/advanced_filter/advanced_filter_source.h"
#include "params/value_queries.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace kolmo {

class AdvancedFilterConditionRow;

struct AdvancedFilterResult {
    QList<FilterCondition> conditions;
    bool use_and_logic = true;
};

// AdvancedFilterDialog's widgets, held privately; widgets() hands them to code that drives the dialog.
struct AdvancedFilterDialogWidgets {
    QCheckBox* merge_tag_variants_cb = nullptr;
    QScrollArea* conditions_area = nullptr;
    QWidget* conditions_widget = nullptr;
    QVBoxLayout* conditions_layout = nullptr;
    QComboBox* logic_combo = nullptr;
    QLabel* preview_label = nullptr;
    QListWidget* preview_list = nullptr;
};

// Cascading parameter conditions joined by AND or OR, with a live preview of the matches. Each
// row offers only what the elements passing the rows above it hold (always AND). The dialog
// reads the libraries through `source` and changes nothing.
class AdvancedFilterDialog : public QDialog, private AdvancedFilterDialogWidgets {
    Q_OBJECT
public:
    AdvancedFilterDialog(QWidget* parent, QList<ParamTagPair> all_param_tag_pairs, const FilterSource& source);

    const AdvancedFilterDialogWidgets& widgets() const { return *this; }

    AdvancedFilterResult get_filter_conditions() const;

    bool _tag_variants_merged() const;
    QString _condition_tag_mode(const AdvancedFilterConditionRow* w) const;
    ParamTagPair _get_widget_param_and_tag(const AdvancedFilterConditionRow* w) const;
    static bool _widget_has_selected_pair(const AdvancedFilterConditionRow* w);

    void add_condition();
    void add_new_condition();
    void remove_condition(AdvancedFilterConditionRow* w);
    void recompute_cascade_from(int changed_index);
    QList<xml::ElementPtr> get_filtered_elements_for_condition(const AdvancedFilterConditionRow* current_w);
    void update_condition_parameters(AdvancedFilterConditionRow* w);
    void _soft_reset_condition_ui(AdvancedFilterConditionRow* w);

    void _schedule_preview_update();
    void _do_update_preview();
    void update_preview();

    const QList<ParamTagPair> all_param_tag_pairs;
    QList<AdvancedFilterConditionRow*> conditions;
    bool _updating = false;
    QTimer* _debounce_timer = nullptr;

    static constexpr int DEBOUNCE_MS = 150;
    static constexpr int FIRST_PREVIEW_MS = 50;
    static constexpr int MAX_PREVIEW = 100;

private:
    // The row's handlers, bound to it when it is built.
    void update_value_field(AdvancedFilterConditionRow* w);
    void update_tag_and_values(AdvancedFilterConditionRow* w);
    void recompute_after_this_condition(AdvancedFilterConditionRow* w);
    void select_param_pair(AdvancedFilterConditionRow* w, const QVariant& pair);
    void on_param_edited(AdvancedFilterConditionRow* w, const QString& text);
    void on_param_activated(AdvancedFilterConditionRow* w);
    void _on_tag_matching_mode_changed(bool checked);

    // The complete rows before position `end`, read as the result reads them.
    QList<FilterCondition> conditions_before(qsizetype end) const;
    std::optional<FilterCondition> condition_of(const AdvancedFilterConditionRow* w) const;
    // Runs a slot's work; a failure is shown in the preview label and leaves the dialog usable.
    void guarded(const std::function<void()>& work);
    void show_failure(const QString& message);

    FilterQueries queries_;
};

} // namespace kolmo
