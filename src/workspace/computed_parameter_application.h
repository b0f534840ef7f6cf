#pragma once
#include "app/checkpoint_pace.h"
#include "library/xml_element.h"
#include "params/computed_parameter_info.h"
#include "formula/formula_evaluation.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>


namespace kolmo {

class LibraryWorkspace;
class ProgressSink;

// What one application of a computed parameter did.
struct ComputedApplyReport {
    int success_count = 0;
    int error_count = 0;
    int tag_conflict_replaced = 0;
    int tag_conflict_skipped = 0;
    int filled_value_skipped = 0;
    int left = 0;                          // targets no longer in the document when the run began
    QStringList error_lines;              // "• <caption>: <reason>", in processing order
    QList<xml::ElementPtr> reached;        // the targets the loop got to, in order
    QList<xml::ElementPtr> captions_changed;
    bool canceled = false;                 // stopped at a checkpoint before the end
    QString failure;                       // an unexpected error that ended the loop
};

// Writes a formula's result into each target: the caption, or one property (created when missing)
// found by Name or, on a tag conflict, the property that holds the tag. Parameter changes become
// one undo step, re-indexed in one pass; captions are re-indexed in one pass and not undoable.
class ComputedParameterApplication {
public:
    ComputedParameterApplication(ComputedParameterInfo info, QList<xml::ElementPtr> targets);

    const QList<xml::ElementPtr>& targets() const { return targets_; }
    const QString& target_name() const { return target_name_; }
    bool caption_mode() const { return info_.apply_to_caption; }

    // Targets where another named property already holds the tag; none in caption mode or without a tag.
    QList<xml::ElementPtr> tag_conflict_elements();

    // Before the targets `pace` picks (every tenth, and any that follows 50 ms without a look),
    // `progress` (if any) is told the target reached and asked whether to stop.
    // What was written stays, also after an unexpected error, which ends the loop like a stop.
    ComputedApplyReport run(LibraryWorkspace& workspace, bool replace_on_tag_conflict,
                            ProgressSink* progress, CheckpointPace pace = CheckpointPace());

    // "Вычисляемый параметр: <name> (<n> элементов)".
    QString undo_description(int success_count) const;

private:
    const QString& tag_key_of(const QString& tag_text);
    bool filled(const xml::ElementPtr& element) const;
    void write_one(const xml::ElementPtr& element, bool replace_on_tag_conflict, ComputedApplyReport& report);

    ComputedParameterInfo info_;
    PreparedFormula formula_;
    QList<xml::ElementPtr> targets_;
    QString target_name_;
    QString target_tag_key_;
    QHash<QString, QString> tag_keys_; // each distinct Tag text keyed once
};

// The element's caption as reports show it: "Без названия" when it has none.
QString computed_caption_of(const xml::ElementPtr& element);

// The question asked when conflict targets were found.
QString computed_tag_conflict_question(const QString& tag, const QString& target_name,
                                       const QList<xml::ElementPtr>& conflicts);
// The "Результат" report.
QString computed_apply_report_text(const ComputedApplyReport& report);

// The element's <Properties>, appended with aType="0" when it has none.
xml::ElementPtr _ensure_properties_node(const xml::ElementPtr& element);

} // namespace kolmo
