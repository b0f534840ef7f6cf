/*
 * Compares an element with the occurrences its record holds, without filing anything. The first
 * function counts how many leading occurrences still match and where among the property children
 * the match ends; the second takes that result and checks whether the rest is a mere reordering.
 * Names, values and tags are held as ids, which mean something only within one set of texts, so
 * both give up on a record from another set.
 */
#include "params/filed_prefix.h"

#include "app/constants.h"
#include "params/param_index.h"

#include <algorithm>
#include <utility>

namespace kolmo {

using index_walk::same_text;

FiledPrefix filed_prefix(const IndexTextsPtr& texts, const ItemRecord& record, const xml::Element& elem) {
    FiledPrefix prefix;
    const std::vector<Occurrence>& before = record.occurrences();
    if (before.empty() || record.texts() != texts)
        return prefix;
    const IndexTexts& t = *texts;
    // A name files under itself when its text is the full name the record has there; one that
    // files nowhere has no full name and is never the record's.
    auto same = [&](const Occurrence& o, const QString& name, const QString& raw, const QString& tag) {
        if (o.name < 0 || o.raw < 0)
            return false;
        const QString& full = t.names.guid(o.name);
        return !full.isEmpty() && same_text(full, name) && same_text(t.raws->guid(o.raw), raw) &&
               same_text(t.tags.guid(o.tag), tag);
    };
    // The Caption is expected as the first occurrence, with an empty tag. If it differs, the
    // prefix stays empty and the walk has to start from the Caption itself.
    if (!same(before[0], CAPTION_PARAM_NAME, elem.get(CAPTION_TAG), QString()))
        return prefix;
    size_t k = 1;
    const xml::ElementPtr props = elem.find(index_walk::kProperties);
    if (props) {
        const index_walk::PropertyNames& known = index_walk::PropertyNames::get();
        const auto& children = props->children();
        qsizetype c = 0;
        for (; c < children.size() && k < before.size(); ++c) {
            index_walk::PropertyFields f;
            if (!index_walk::property_fields(known, *children[c], f))
                continue;
            // Breaking before the increment leaves c on the first property that differs. With a
            // record of Caption, A, B, C and properties A, B, X, the result is 3 occurrences and
            // child 2, so the walk resumes at X.
            if (!same(before[k], *f.name, f.value->str(), *f.tag))
                break;
            ++k;
        }
        prefix.child = c;
    }
    prefix.occurrences = k;
    return prefix;
}

bool filed_in_other_order(const IndexTextsPtr& texts, const ItemRecord& record, const xml::Element& elem,
                          const FiledPrefix& prefix, std::vector<Occurrence>& now) {
    // The prefix must come from filed_prefix for the same element and record, as its count and
    // child index are used here unchecked.
    const std::vector<Occurrence>& before = record.occurrences();
    const size_t from = prefix.occurrences;
    // Past the Caption, something moved, each name one occurrence (so the walk's order is the record's).
    if (from == 0 || from >= before.size() || record.texts() != texts || record.size() != qsizetype(before.size()))
        return false;
    const xml::ElementPtr props = elem.find(index_walk::kProperties);
    if (!props)
        return false;
    const IndexTexts& t = *texts;
    // The names past the prefix with their places, to be found by id.
    std::vector<std::pair<int, int>> places;
    places.reserve(before.size() - from);
    for (size_t k = from; k < before.size(); ++k) {
        if (before[k].name < 0 || before[k].raw < 0)
            return false;
        places.push_back({before[k].name, int(k)});
    }
    // Sorted by name id, then place. Searching for {name, -1} lands on the first pair with that
    // id, since real places are at least 1.
    std::sort(places.begin(), places.end());
    std::vector<char> used(before.size(), 0);
    // From here on `now` is being filled, so after a false result it may hold a partial list and
    // must not be used.
    now.assign(before.begin(), before.begin() + qsizetype(from));
    const index_walk::PropertyNames& known = index_walk::PropertyNames::get();
    const auto& children = props->children();
    for (qsizetype c = prefix.child; c < children.size(); ++c) {
        index_walk::PropertyFields f;
        if (!index_walk::property_fields(known, *children[c], f) || f.name->isEmpty())
            continue;   // not a property, or one that files nowhere
        const int name = t.names.find(_normalized_param_key(*f.name));
        const auto at = std::lower_bound(places.begin(), places.end(), std::pair{name, -1});
        // A name the record lacks past the prefix, or one met a second time, means more than the
        // order has changed.
        if (name < 0 || at == places.end() || at->first != name || used[size_t(at->second)])
            return false;
        const Occurrence& o = before[size_t(at->second)];
        if (!same_text(t.raws->guid(o.raw), f.value->str()) || !same_text(t.tags.guid(o.tag), *f.tag))
            return false;
        used[size_t(at->second)] = 1;
        now.push_back(o);
    }
    // No place is taken twice, so equal sizes prove that nothing is missing. For Caption, A, B, C
    // refiled as Caption, A, C, B the prefix gives 2 and the loop adds C and B, making 4 of 4.
    return now.size() == before.size();
}

} // namespace kolmo
