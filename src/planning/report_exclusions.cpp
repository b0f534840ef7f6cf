/*
 * Splits parameter names and keeps the three exclusion lists of the grouped report.
 * exclusion_candidates gathers group and parameter names from the index, exclusion_available
 * narrows them to what may still be picked, and exclusion_add, exclusion_remove and
 * exclusion_listed work on a set that the caller owns. Nothing is kept between calls, and
 * lower_sorted_distinct gives candidates and excluded texts the same display order.
 */
#include "planning/report_exclusions.h"

#include "app/constants.h"
#include "app/text.h"
#include "library/codepoint_order.h"

#include <algorithm>

namespace kolmo {

std::pair<QString, QString> report_split_name(const QString& full_name) {
    const qsizetype bar = full_name.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {NO_GROUP_TITLE, full_name};
    // "A|B|C" gives "A" and "B|C"; "|x" gives an empty group, which differs from having no bar at
    // all.
    return {full_name.left(bar), full_name.mid(bar + 1)};
}

QStringList lower_sorted_distinct(const QStringList& texts) {
    QSet<QString> seen;
    QList<std::pair<QString, QString>> keyed;   // (lower form, text)
    for (const QString& t : texts)
        if (!seen.contains(t)) {
            seen.insert(t);
            keyed.append({lower(t), t});
        }
    // Stability keeps first appearance among equal lower-case forms: "b", "B", "a" become "a",
    // "b", "B".
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return codepoint_less(a.first, b.first); });
    QStringList out;
    out.reserve(keyed.size());
    for (const auto& k : keyed)
        out.append(k.second);
    return out;
}

ExclusionCandidates exclusion_candidates(const ParamIndex& index, const QStringList& tags) {
    QStringList groups, params;
    for (const auto& entry : index.param_index) {
        auto [group, name] = report_split_name(entry.first);
        groups.append(group);
        params.append(name);
    }
    QStringList non_empty_tags;
    for (const QString& t : tags)
        if (!t.isEmpty())
            non_empty_tags.append(t);
    return {lower_sorted_distinct(groups), lower_sorted_distinct(params), lower_sorted_distinct(non_empty_tags)};
}

QStringList exclusion_available(const QStringList& candidates, const QSet<QString>& excluded, const QString& search) {
    // A search of spaces alone strips to an empty key, which lets every candidate through to the
    // exclusion test.
    const QString key = lower(strip(search));
    QStringList out;
    for (const QString& t : candidates) {
        if (!key.isEmpty() && !lower(t).contains(key))
            continue;
        if (excluded.contains(t))
            continue;
        out.append(t);
    }
    return out;
}

QStringList exclusion_listed(const QSet<QString>& excluded) {
    QStringList texts(excluded.begin(), excluded.end());
    // A set has no order of its own: ties of the lower-case form go by the texts themselves.
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
    return lower_sorted_distinct(texts);
}

void exclusion_add(QSet<QString>& excluded, const QStringList& texts) {
    for (const QString& t : texts)
        if (QString s = strip(t); !s.isEmpty())
            excluded.insert(std::move(s));
}

void exclusion_remove(QSet<QString>& excluded, const QStringList& texts) {
    // exclusion_add stores trimmed texts, so an untrimmed one would not be found.
    for (const QString& t : texts)
        excluded.remove(strip(t));
}

} // namespace kolmo
