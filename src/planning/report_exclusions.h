#pragma once
#include "params/param_index.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace kolmo {

// Group and parameter name of a full name as the grouped report splits it: at the first "|" (later
// ones stay in the name); without one, NO_GROUP_TITLE and the whole text. Nothing is trimmed, so
// either part may be empty.
std::pair<QString, QString> report_split_name(const QString& full_name);

// What the grouped report keeps out of its summary rows, as the user chose the texts (letter case
// and spaces kept); the report compares them lower-cased.
struct ReportExclusions {
    QSet<QString> groups;
    QSet<QString> params;   // parameter names without their group
    QSet<QString> tags;
    bool operator==(const ReportExclusions&) const = default;
};

// Distinct texts sorted by their lower-case form, code point by code point; texts whose lower-case
// forms are equal keep the order of their first appearance.
QStringList lower_sorted_distinct(const QStringList& texts);

// The candidates of the three exclusion lists: every group and parameter name of the index's keys
// and every non-empty tag given, each distinct and in display order.
struct ExclusionCandidates {
    QStringList groups;
    QStringList params;
    QStringList tags;
};
ExclusionCandidates exclusion_candidates(const ParamIndex& index, const QStringList& tags);

// One exclusion list: the candidates still offered for a search text (trimmed and lower-cased,
// looked for in each lower-cased candidate), in candidate order and without the excluded ones.
QStringList exclusion_available(const QStringList& candidates, const QSet<QString>& excluded, const QString& search);
// The excluded texts in display order, whether candidates or not.
QStringList exclusion_listed(const QSet<QString>& excluded);
// Adds the trimmed texts, empty ones skipped; removes the trimmed texts that are in the set.
void exclusion_add(QSet<QString>& excluded, const QStringList& texts);
void exclusion_remove(QSet<QString>& excluded, const QStringList& texts);

} // namespace kolmo
