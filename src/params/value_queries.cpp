/*
 * Lists the name and tag pairs and the parameter values held in the index, either for all of it or
 * for chosen elements. Elements are matched to index entries only through their Guid attribute.
 * Results are gathered in sets to drop duplicates and then sorted, since a QSet has no dependable
 * order; the listing of all pairs instead follows the index as it stands.
 */
#include "params/value_queries.h"

#include "app/text.h"
#include "params/tag_grammar.h"
#include "params/value_conversion.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <vector>

namespace kolmo {

namespace {

// Code point order (not UTF-16 unit order), letter case significant.
bool codepoint_less(const QString& a, const QString& b) {
    // The last argument asks for code point order: U+1F600 then sorts after U+FF5E, though its
    // first UTF-16 unit, D83D, is the smaller one.
    return u_strCompare(reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                        reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()), true) < 0;
}

// The Guid attributes of the elements, as stored, in the index's ids; elements without one, or
// never filed, are left out (no set of the index can hold them).
GuidSet allowed_guids(const ParamIndex& index, const QList<xml::ElementPtr>& elements) {
    const GuidTablePtr& table = index.guid_table();
    std::vector<int> ids;
    ids.reserve(size_t(elements.size()));
    for (const xml::ElementPtr& e : elements) {
        const QString g = e->get(u"Guid");
        if (g.isEmpty())
            continue;
        if (const int id = table->find(g); id >= 0)
            ids.push_back(id);
    }
    GuidSet out(table);
    out.insert_ids(ids);
    return out;
}

bool shares_guid(const IndexBucket& b, const QString& raw, const GuidSet& allowed) {
    // GUIDs are filed under the normalised value, so raw spellings with the same normal form share
    // one set, and an element holding one of them lets all of them through.
    const GuidSet* g = b.guids_for(_norm(raw));
    return g && g->intersects(allowed);
}

// Stored values shown through the tag (as stored without one), distinct, in code point order.
QStringList display_values(const QList<QString>& raws, const std::optional<QString>& tag) {
    // Different stored values can share a label: under a bool tag "True" and "true" both become
    // "Да".
    QSet<QString> distinct;
    for (const QString& r : raws)
        distinct.insert(tag ? _kolmo_display_value(r, *tag) : r);
    QStringList out(distinct.begin(), distinct.end());
    std::sort(out.begin(), out.end(), codepoint_less);
    return out;
}

} // namespace

QList<ParamTagPair> collect_all_params_with_tags(const ParamIndex& index) {
    QList<ParamTagPair> out;
    for (const auto& [name, tags] : index.param_index)
        for (const auto& entry : tags)
            out.append({name, entry.first});
    return out;
}

QList<ParamTagPair> collect_params_with_tags_from_elements_fast(const ParamIndex& index,
                                                                const QList<xml::ElementPtr>& elements) {
    QSet<ParamTagPair> pairs;
    for (const xml::ElementPtr& e : elements) {
        const QString g = e->get(u"Guid");
        if (g.isEmpty())
            continue;
        // An element whose Guid has no record in the index contributes nothing.
        const ItemRecord* record = index.item_props.find(g);
        if (!record)
            continue;
        for (const auto& [name, triples] : *record)
            for (const ValueTriple& t : triples)
                pairs.insert({name, t.tag});
    }
    QList<ParamTagPair> out(pairs.begin(), pairs.end());
    std::sort(out.begin(), out.end(), [](const ParamTagPair& a, const ParamTagPair& b) {
        if (a.first != b.first)
            return codepoint_less(a.first, b.first);
        return codepoint_less(a.second, b.second);
    });
    return out;
}

QStringList collect_values_for_param(const ParamIndex& index, const QString& param_name,
                                     const QList<xml::ElementPtr>& filtered_elements,
                                     const std::optional<QString>& tag, bool semantic_tag) {
    // An empty tag counts as no tag, which also switches the semantic branch off.
    const std::optional<QString> one_tag = tag && !tag->isEmpty() ? tag : std::nullopt;
    // An empty list means no restriction. A list whose elements have no known Guid is still a
    // restriction, and it lets no value through.
    const bool restricted = !filtered_elements.isEmpty();
    const GuidSet allowed = restricted ? allowed_guids(index, filtered_elements) : GuidSet();

    if (semantic_tag && one_tag) {
        // Every tag text with the same key; each bucket's values shown through its own tag text.
        QSet<QString> shown;
        if (const TagBuckets* tags = index.param_index.find(param_name)) {
            const QString key = _property_tag_key(*one_tag);
            for (const auto& [t, b] : *tags) {
                if (_property_tag_key(t) != key)
                    continue;
                // No property is passed, so editor descriptions held in other attributes play no
                // part in these labels.
                for (const QString& raw : b.values_raw)
                    if (!restricted || shares_guid(b, raw, allowed))
                        shown.insert(_kolmo_display_value(raw, t));
            }
        }
        // The normal form is worked out once for each text instead of in each comparison, and the
        // shown text breaks ties so that the order is fully determined.
        QList<std::pair<QString, QString>> keyed;   // (normalised, shown)
        keyed.reserve(shown.size());
        for (const QString& s : shown)
            keyed.append({_norm(s), s});
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first)
                return codepoint_less(a.first, b.first);
            return codepoint_less(a.second, b.second);
        });
        QStringList out;
        out.reserve(keyed.size());
        for (const auto& k : keyed)
            out.append(k.second);
        return out;
    }

    // Without a tag the values come from the bucket for the name alone, and display_values then
    // leaves them as stored.
    const IndexBucket* b = one_tag ? index.find_tag_bucket(param_name, *one_tag) : index.find_any_bucket(param_name);
    if (!b)
        return {};
    QList<QString> raws;
    raws.reserve(b->values_raw.size());
    for (const QString& raw : b->values_raw)
        if (!restricted || shares_guid(*b, raw, allowed))
            raws.append(raw);
    return display_values(raws, one_tag);
}

} // namespace kolmo
