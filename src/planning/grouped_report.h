#pragma once
#include "library/xml_element.h"
#include "params/param_index.h"
#include "planning/report_exclusions.h"
#include "params/value_queries.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QHash>
#include <optional>

namespace kolmo {

inline const QString REPORT_NONE_MARKER = QStringLiteral("[[None]]");
inline const QString REPORT_EMPTY_MARKER = QStringLiteral("<EMPTY>");
inline const QString REPORT_MIXED_GROUPS = QStringLiteral("Разные");
inline constexpr qsizetype REPORT_PREVIEW_ROWS = 400;

// How a value shows in the report: no value as the empty text, the empty text as "<EMPTY>".
QString _display_value(const std::optional<QString>& v);

// An element's value text for a pair: the distinct shown values of its occurrences of the
// parameter (under exactly that tag, or under any tag for an empty one), ordered by their _norm
// form and joined by " | "; "[[None]]" when there are none. Only reads the index.
QString _get_element_group_value(const ParamIndex& index, const QString& guid, const QString& param, const QString& tag);
// The same over every parameter of the element carrying exactly that tag; "[[None]]" for an empty tag.
QString _get_element_value_by_tag_any_param(const ParamIndex& index, const QString& guid, const QString& tag);

// The report's elements: the filtered ones when chosen and there are any, else all of them.
QList<xml::ElementPtr> report_scope(const QList<xml::ElementPtr>& all_items, const QList<xml::ElementPtr>& filtered,
                                    bool filtered_chosen);

struct GroupedReportOptions {
    QList<ParamTagPair> group_by;   // as _selected_group_by gives them
    bool include_guids = false;
    bool include_paths = false;
    bool merge_by_tag = true;
    ReportExclusions exclusions;
};

struct GroupedReport {
    QStringList headers;
    QList<QStringList> rows;
    qsizetype groups = 0;     // every group key, rows or not
    qsizetype elements = 0;   // the scope, elements without a GUID included
};

// Groups the scope's elements by their value texts of the pairs (exact keys, groups in code-point
// order) and lists for each group every parameter, or every tag when merging, with all values
// the group holds: merged tags first, then parameters by full name and tag, case ignored.
// `paths` holds the tree path of each GUID that has one (read only for include_paths).
GroupedReport build_grouped_report(const ParamIndex& index, const QList<xml::ElementPtr>& scope,
                                   const QHash<QString, QString>& paths, const GroupedReportOptions& options);

// "Групп: …; строк в отчёте: …; элементов в анализе: …".
QString grouped_report_summary(const GroupedReport& report);

} // namespace kolmo
