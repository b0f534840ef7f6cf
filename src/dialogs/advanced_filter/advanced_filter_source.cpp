/*
 * Answers what the advanced filter asks about the elements that pass a list of conditions, and
 * keeps the answers. The conditions are turned into a key for the candidate list, and the
 * fingerprint of that list then keys the pairs and values drawn from it. Nothing here drops an
 * entry, so the source must not change during the object's life. Returned references point into
 * hash tables that may move their contents on insertion, so don't hold one across another query.
 */
#include "dialogs/advanced_filter/advanced_filter_source.h"

#include "params/condition_eval.h"

namespace kolmo {

// One condition with param "A", op "=", value "10" and the two other fields empty gives
// "1:A1:=2:100:0:;". An empty list gives an empty key. The order of the conditions counts.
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

// Each step feeds on the one before, so the same elements in another order give another result. A
// null element counts as serial 0. The result is never empty, since even an empty list yields its
// count and the two start values; candidates_entry relies on this to tell "not computed yet".
QString FilterQueries::fingerprint_of(const QList<xml::ElementPtr>& elements) {
    // Two independent 64-bit mixes over the element serials, in order, and the count.
    quint64 a = 0xcbf29ce484222325ULL, b = 0x9e3779b97f4a7c15ULL;
    for (const xml::ElementPtr& e : elements) {
        const quint64 id = e ? e->id() : 0;
        a = (a ^ id) * 0x100000001b3ULL;
        b = (b + id * 0xff51afd7ed558ccdULL) ^ (b >> 29);
    }
    return QString::number(elements.size()) + QLatin1Char(':') + QString::number(a, 16) + QLatin1Char(':') +
           QString::number(b, 16);
}

const FilterQueries::Candidates& FilterQueries::candidates_entry(const QList<FilterCondition>& above) {
    const QString key = key_of(above);
    auto it = candidates_.constFind(key);
    if (it != candidates_.constEnd())
        return *it;
    if (all_fingerprint_.isEmpty())
        all_fingerprint_ = fingerprint_of(source_.all_items);
    Candidates c;
    c.elements = above.isEmpty() ? source_.all_items
                                 : get_elements_matching_conditions(source_.params, source_.all_items,
                                                                    source_.guid_to_element, above, true);
    c.fingerprint = above.isEmpty() ? all_fingerprint_ : fingerprint_of(c.elements);
    // Compares what passed, not the conditions, so conditions that let everything through are also
    // marked as all.
    c.all = c.fingerprint == all_fingerprint_;
    return *candidates_.insert(key, std::move(c));
}

const QList<xml::ElementPtr>& FilterQueries::candidates(const QList<FilterCondition>& above) {
    return candidates_entry(above).elements;
}

const QList<ParamTagPair>& FilterQueries::pairs(const QList<FilterCondition>& above) {
    const Candidates& c = candidates_entry(above);
    // Two condition lists that pass the same elements meet in one entry here.
    auto it = pairs_.constFind(c.fingerprint);
    if (it != pairs_.constEnd())
        return *it;
    return *pairs_.insert(c.fingerprint, collect_params_with_tags_from_elements_fast(source_.params, c.elements));
}

const QStringList& FilterQueries::values(const QList<FilterCondition>& above, const QString& param,
                                         const std::optional<QString>& tag, bool semantic_tag) {
    const Candidates& c = candidates_entry(above);
    // For "Width" without a tag and with semantic_tag the part after the fingerprint is
    // "|5:WidthNS"; with the tag "mm" and no semantic_tag it is "|5:WidthTmmX". An empty tag gives
    // "T" and so stays apart from no tag at all.
    const QString key = c.fingerprint + QLatin1Char('|') + QString::number(param.size()) + QLatin1Char(':') + param +
                        (tag ? QStringLiteral("T") + *tag : QStringLiteral("N")) + (semantic_tag ? u'S' : u'X');
    auto it = values_.constFind(key);
    if (it != values_.constEnd())
        return *it;
    // Every element: the index answers without a GUID filter.
    const QList<xml::ElementPtr> none;
    return *values_.insert(
        key, collect_values_for_param(source_.params, param, c.all ? none : c.elements, tag, semantic_tag));
}

// Evaluates no conditions and keeps nothing, so it still works when the candidates fail, at the
// price of a fresh collection on each call.
QStringList FilterQueries::all_values(const QString& param, const std::optional<QString>& tag,
                                      bool semantic_tag) const {
    return collect_values_for_param(source_.params, param, {}, tag, semantic_tag);
}

} // namespace kolmo
