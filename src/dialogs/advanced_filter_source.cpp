/*
 * Answers queries about the elements that pass a list of conditions and remembers each result
 * under the text of those conditions. Pairs and values get their elements through candidates(), so
 * the conditions themselves are evaluated once per distinct list. Lists that differ just in order
 * have separate entries, even if they pass the same elements. Entries are not dropped here, so the
 * source has to stay unchanged.
 */
#include "dialogs/advanced_filter_source.h"

#include "params/condition_eval.h"

namespace kolmo {

// A condition with param "A", op "=", value "10" and two empty fields becomes "1:A1:=2:100:0:;".
QString FilterQueries::key_of(const QList<FilterCondition>& conditions) {
    // Every field is length-prefixed, so two different lists never share a key.
    QString key;
    for (const FilterCondition& c : conditions) {
        for (const QString* f : {&c.param, &c.op, &c.value, &c.tag, &c.tag_match_mode}) {
            key += QString::number(f->size());
            key += QLatin1Char(':');
            key += *f;
        }
        key += QLatin1Char(';');
    }
    return key;
}

const QList<xml::ElementPtr>& FilterQueries::candidates(const QList<FilterCondition>& above) {
    const QString key = key_of(above);
    auto it = candidates_.constFind(key);
    if (it != candidates_.constEnd())
        return *it;
    // Without conditions the key is empty and the entry is the full list; no evaluation is needed.
    if (above.isEmpty())
        return *candidates_.insert(key, source_.all_items);
    return *candidates_.insert(key, get_elements_matching_conditions(source_.params, source_.all_items,
                                                                     source_.guid_to_element, above, true));
}

const QList<ParamTagPair>& FilterQueries::pairs(const QList<FilterCondition>& above) {
    const QString key = key_of(above);
    auto it = pairs_.constFind(key);
    if (it != pairs_.constEnd())
        return *it;
    // This call may add to candidates_ but not to pairs_, which is looked up again by the insert
    // below.
    const QList<ParamTagPair> found = collect_params_with_tags_from_elements_fast(source_.params, candidates(above));
    return *pairs_.insert(key, found);
}

const QStringList& FilterQueries::values(const QList<FilterCondition>& above, const QString& param,
                                         const std::optional<QString>& tag, bool semantic_tag) {
    // The length before the name keeps it apart from the tag mark: "Width" with the tag "mm" and
    // no semantic_tag ends in "|5:WidthTmmX", and without a tag in "|5:WidthNX".
    QString key = key_of(above) + QStringLiteral("|") + QString::number(param.size()) + QLatin1Char(':') + param +
                  (tag ? QStringLiteral("T") + *tag : QStringLiteral("N")) + (semantic_tag ? u'S' : u'X');
    auto it = values_.constFind(key);
    if (it != values_.constEnd())
        return *it;
    // No condition above: every element, which the index answers without a GUID filter.
    const QList<xml::ElementPtr> none;
    const QList<xml::ElementPtr>& elems = above.isEmpty() ? none : candidates(above);
    const QStringList found = collect_values_for_param(source_.params, param, elems, tag, semantic_tag);
    return *values_.insert(key, found);
}

QStringList FilterQueries::all_values(const QString& param, const std::optional<QString>& tag,
                                      bool semantic_tag) const {
    return collect_values_for_param(source_.params, param, {}, tag, semantic_tag);
}

} // namespace kolmo
