#pragma once
#include "library/xml_element.h"
#include "planning/assignment_plan.h"
#include "planning/bulk_parameter_ops.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Renaming a parameter, or a whole group, across many elements without the library XML: every
// element is planned first and the plans are applied inside one parameter edit.
namespace kolmo {

// The elements a rename touches: every node (elements sharing a Guid are all changed and all put
// back by the undo) and how many distinct elements they are by Guid, as the texts count them.
struct AffectedElements {
    QList<xml::ElementPtr> nodes;
    int count = 0;
    void add(const xml::ElementPtr& elem);
    void reserve(qsizetype elements);

private:
    QSet<QString> guids_;
    QSet<quint64> without_guid_;   // by serial number
};

// ---- One parameter

struct RenamePlan {
    xml::ElementPtr elem;
    xml::ElementPtr props;
    PropertyAssignmentPlan plan;
};

struct RenamePlanning {
    AffectedElements affected;
    QList<ElementConflict> conflicts;
    QList<RenamePlan> plans;
    int merged_count = 0;
};

// Plans giving every property of the overview row of `old_full_name` ("Разное|X" and "X" alike) the
// Name `new_full_name`, merging same-tag records whose filled values agree; a property that writes
// its group in front keeps doing so while the group stays, and a property of the new row already
// there is kept under its own Name. Changes nothing.
RenamePlanning plan_parameter_rename(const QList<xml::ElementPtr>& elements, const QString& old_full_name,
                                     const QString& new_full_name);
void apply_rename_plans(const QList<RenamePlan>& plans);
// The overview rows the plans change, read before they are applied.
void add_touched_rows(TouchedRows& touched, const QList<RenamePlan>& plans);
QString rename_refusal_text(const QList<ElementConflict>& conflicts);
QString rename_question_text(const QString& old_full_name, const QString& new_full_name, const RenamePlanning& planning);
QString rename_description(const QString& old_full_name, const QString& new_full_name, int elements);
QString rename_report_text(const RenamePlanning& planning);

// ---- A whole group

struct GroupRenamePlan {
    xml::ElementPtr elem;
    xml::ElementPtr props_node;
    // What differs from a property's attributes; the Value is written before the Name.
    struct Update {
        xml::ElementPtr prop;
        std::optional<QString> value;
        std::optional<QString> name;
    };
    QList<Update> updates;
    QList<xml::ElementPtr> removals;
};

struct GroupRenamePlanning {
    AffectedElements affected;
    QSet<QString> affected_attributes;
    QList<ElementConflict> conflicts;
    QList<GroupRenamePlan> plans;
    int renamed_count = 0;
    int merged_count = 0;
};

// Plans moving every property of `old_group` ("Разное" standing for bare names, both ways) into
// `new_group`, merging tag groups whose filled values agree and refusing a repeated final Name.
GroupRenamePlanning plan_group_rename(const QList<xml::ElementPtr>& elements, const QString& old_group,
                                      const QString& new_group);
void apply_group_rename_plans(const QList<GroupRenamePlan>& plans);
void add_touched_rows(TouchedRows& touched, const QList<GroupRenamePlan>& plans);
QString group_refusal_text(const QList<ElementConflict>& conflicts);
QString group_question_text(const QString& old_group, const QString& new_group, const GroupRenamePlanning& planning);
QString group_description(const QString& old_group, const QString& new_group, int elements);
QString group_report_text(const GroupRenamePlanning& planning);

} // namespace kolmo
