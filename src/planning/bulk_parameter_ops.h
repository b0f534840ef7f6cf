#pragma once
#include "library/xml_element.h"
#include "planning/bulk_overview_rows.h"

#include <QList>
#include <QString>

#include <optional>

// The parameter operations of the bulk-edit dialog over the library XML, without widgets: deleting,
// creating, merging and de-duplicating a parameter across many elements. Creating and merging plan
// every element first and change nothing while planning; the caller applies the plans inside one
// parameter edit (one snapshot, one re-index pass, one step).
namespace kolmo {

// One element an operation refuses, with the reason (starting in lower case).
struct ElementConflict {
    xml::ElementPtr element;
    QString reason;
};

// "• caption — reason" for the first eight, then "\n… и ещё N".
QString conflict_list_text(const QList<ElementConflict>& conflicts);

// The full name of a parameter: "group|name", or the bare name for an empty group or NO_GROUP_TITLE.
QString compose_full_name(const QString& group, const QString& name);

// ---- Delete

// Removes every listed property that is still a direct child of its element's first <Properties>;
// returns how many went.
int remove_entries(const QList<BulkEntry>& entries);
QString delete_question_text(const QString& group, const QString& param_name);
QString delete_description(const QString& group, const QString& param_name, int removed);

// ---- Create

struct CreationPlan {
    xml::ElementPtr elem;
    xml::ElementPtr props;                            // null: the element has no <Properties> yet
    xml::ElementPtr survivor;                         // null in a new-entry plan
    QList<xml::Attribute> updates;                    // set on the survivor, in order
    QList<xml::ElementPtr> removals;                  // same-tag entries dropped
    std::optional<QList<xml::Attribute>> attribs;     // the new entry's Name, Value[, Tag]
};

struct CreationPlanning {
    QString full_name;
    QString tag;
    QList<ElementConflict> conflicts;
    QList<CreationPlan> plans;
    int created_count = 0;
    int reused_count = 0;
    int removed_duplicates = 0;
};

// `value` is what the value field gives (a chosen item's stored code, or the typed text); `group`,
// `param` and `tag` as typed. Plans every element in order; changes nothing.
CreationPlanning plan_parameter_creation(const QList<xml::ElementPtr>& elements, const QString& group,
                                         const QString& param, const QString& value, const QString& tag);
// Carries the plans out; an element without <Properties> gets a new <Properties aType="0">.
void apply_creation_plans(const QList<CreationPlan>& plans);
QList<xml::ElementPtr> planned_elements(const QList<CreationPlan>& plans);
// The overview rows the plans change, read before they are applied.
void add_touched_rows(TouchedRows& touched, const QList<CreationPlan>& plans);
QString creation_refusal_text(const QList<ElementConflict>& conflicts);
QString creation_question_text(const CreationPlanning& planning);
QString creation_description(const QString& full_name, qsizetype elements);
QString creation_report_text(const CreationPlanning& planning, qsizetype elements);

// ---- Merge

// One selected overview row as the merge sees it.
struct MergeSource {
    QString group;
    QString param_name;
    QList<BulkEntry> elements;
};

struct MergePlan {
    xml::ElementPtr elem;
    xml::ElementPtr props_node;
    xml::ElementPtr survivor;
    QList<xml::Attribute> updates;
    QStringList remove_attrs;
    QList<xml::ElementPtr> removals;
};

struct MergePlanning {
    QString new_name;
    QList<xml::ElementPtr> elements;      // every element with a selected entry, in order of first entry
    QList<ElementConflict> conflicts;
    QList<MergePlan> plans;
    int merged_count = 0;
};

// Plans the merge of the sources into (group, name, tag), each already trimmed. An element without
// <Properties>, or none of whose selected entries is still in place, is skipped. Changes nothing.
MergePlanning plan_parameter_merge(const QList<MergeSource>& sources, const QString& new_group,
                                   const QString& new_param_name, const QString& new_tag);
// Carries the plans out; returns how many distinct elements (by Guid, else by node) were merged.
int apply_merge_plans(const QList<MergePlan>& plans);
void add_touched_rows(TouchedRows& touched, const QList<MergePlan>& plans);
QString merge_refusal_text(const QList<ElementConflict>& conflicts);
QString merge_description(qsizetype sources, qsizetype elements);
QString merge_report_text(qsizetype sources, int merged_count, int updated_elements);

// ---- De-duplicate

struct DedupeOptions {
    QString mode = QStringLiteral("full");   // "full" or "tag"
    int keep_strategy = 0;                   // 0 first, 1 last, 2 first non-empty value, 3 most frequent value
    bool include_empty_tag = true;
    bool operator==(const DedupeOptions&) const = default;
};

struct DedupeOutcome {
    int removed = 0;
    int affected_elements = 0;
    int conflict_elements = 0;   // tag groups whose values differ (mode "tag")
};

// Removes the duplicate entries of each source's parameter inside each element, source by source.
DedupeOutcome dedupe_parameters(const QList<QList<BulkEntry>>& sources, const DedupeOptions& options);
// Every element of the sources' entries, each once, in order of first appearance.
QList<xml::ElementPtr> entry_elements(const QList<QList<BulkEntry>>& sources);
QString dedupe_description(int removed);
QString dedupe_report_text(const DedupeOutcome& outcome);

} // namespace kolmo
