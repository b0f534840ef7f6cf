/*
 * Decides which parameter/tag pairs may enter the group-by list, and prepares the searchable
 * catalogue of pairs offered for it. The selection side keeps a set of pairs and a set of their
 * non-empty tags, which bulk adding consults and extends as it goes. The catalogue's constructor
 * builds the tag map and the sorted, labelled list up front, and the queries read these. Search
 * results are positions in that sorted list, not in the order the pairs came in. Colours and
 * tooltips are worked out on first request and remembered by tag.
 */
#include "planning/group_by_pairs.h"

#include "app/text.h"
#include "library/codepoint_order.h"
#include "planning/report_exclusions.h"

#include <algorithm>

namespace kolmo {

QString _pair_to_label(const QString& param, const QString& tag) {
    if (tag.isEmpty())
        return param;
    return param + QStringLiteral("[[") + tag + QStringLiteral("]]");
}

GroupBySelection::GroupBySelection(const QList<ParamTagPair>& rows) {
    for (const ParamTagPair& p : rows)
        add(p);
}

void GroupBySelection::add(const ParamTagPair& pair) {
    pairs.insert(pair);
    // Tags are recorded whether or not merging is on, so refuses() can be asked with either flag
    // on the same selection.
    if (!pair.second.isEmpty())
        tags.insert(pair.second);
}

bool GroupBySelection::refuses(const ParamTagPair& pair, bool merge_by_tag) const {
    // With (A, T) held, (B, T) is refused when merging but accepted otherwise; (B, "") is refused
    // only if that very pair is held.
    return pairs.contains(pair) || (merge_by_tag && !pair.second.isEmpty() && tags.contains(pair.second));
}

QList<ParamTagPair> _selected_group_by(const QList<ParamTagPair>& rows, bool merge_by_tag) {
    QList<ParamTagPair> out;
    QSet<QString> seen_tags;
    for (const ParamTagPair& p : rows) {
        if (merge_by_tag && !p.second.isEmpty()) {
            // Merging, (A, T), (B, T), (C, "") gives (A, T), (C, ""). Pairs with an empty tag pass
            // through here untouched.
            if (seen_tags.contains(p.second))
                continue;
            seen_tags.insert(p.second);
        }
        out.append(p);
    }
    return out;
}

QList<ParamTagPair> pairs_added_by_add_all(const QList<ParamTagPair>& listed, const QList<ParamTagPair>& rows,
                                           bool merge_by_tag) {
    GroupBySelection selection(rows);
    QList<ParamTagPair> added;
    for (const ParamTagPair& p : listed) {
        if (selection.refuses(p, merge_by_tag))
            continue;
        // Must happen inside the loop: a later listed pair with the same tag is then refused, as
        // is a repeated pair.
        selection.add(p);
        added.append(p);
    }
    return added;
}

GroupByPairCatalogue::GroupByPairCatalogue(QList<ParamTagPair> all_pairs) : all_pairs_(std::move(all_pairs)) {
    struct Keyed {
        QString name;
        QString tag;
        qsizetype at;
    };
    QList<Keyed> keyed;
    keyed.reserve(all_pairs_.size());
    for (qsizetype i = 0; i < all_pairs_.size(); ++i) {
        const auto& [param, tag] = all_pairs_[i];
        // Lower-cased forms are made once here, since the comparator runs many times; the position
        // leads back to the pair.
        keyed.append({lower(param), lower(tag), i});
        if (tag.isEmpty())
            continue;
        auto it = tag_to_params_.find(tag);
        if (it == tag_to_params_.end()) {
            it = tag_to_params_.insert(tag, {});
            tag_order_.append(tag);
        }
        it->append(param);   // each pair occurs once, so each name once per tag
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int c = codepoint_compare(a.name, b.name))
            return c < 0;
        return codepoint_less(a.tag, b.tag);
    });
    sorted_.reserve(keyed.size());
    for (const Keyed& k : keyed) {
        const ParamTagPair& p = all_pairs_[k.at];
        QString label = _pair_to_label(p.first, p.second);
        QString lowered = lower(label);
        sorted_.append({p, std::move(label), std::move(lowered)});
    }
}

QStringList GroupByPairCatalogue::tags() const { return tag_order_; }

QList<qsizetype> GroupByPairCatalogue::matching(const QString& search_text) const {
    // Labels are lower-cased in the constructor, so lower-casing the search text makes the match
    // ignore case.
    const QString key = lower(strip(search_text));
    QList<qsizetype> out;
    out.reserve(sorted_.size());
    for (qsizetype i = 0; i < sorted_.size(); ++i)
        if (key.isEmpty() || sorted_[i].lower_label.contains(key))
            out.append(i);
    return out;
}

bool GroupByPairCatalogue::is_duplicate_tag(const QString& tag) const {
    if (tag.isEmpty())
        return false;
    const auto it = tag_to_params_.constFind(tag);
    return it != tag_to_params_.cend() && it->size() > 1;
}

// Does not check that several parameters share the tag: the first request for a non-empty tag
// takes a palette place.
QString GroupByPairCatalogue::dup_tag_color(const QString& tag) {
    if (tag.isEmpty())
        return {};
    if (const auto it = dup_tag_colors_.constFind(tag); it != dup_tag_colors_.cend())
        return *it;
    // The count before the insert is the new tag's place: the first takes entry 0, the ninth 8 % 8
    // = 0 again.
    const QString color = DUP_TAG_PALETTE[dup_tag_colors_.size() % DUP_TAG_PALETTE.size()];
    dup_tag_colors_.insert(tag, color);
    return color;
}

QString GroupByPairCatalogue::duplicate_tag_tooltip(const QString& tag) const {
    // A kept text stays right because the tag map is filled only in the constructor.
    if (const auto it = tooltips_.constFind(tag); it != tooltips_.cend())
        return *it;
    const QStringList names = lower_sorted_distinct(tag_to_params_.value(tag));
    QString text = QStringLiteral("Одинаковый Tag используется у нескольких параметров:\n") +
                   names.mid(0, DUP_TAG_TOOLTIP_NAMES).join(QLatin1Char('\n'));
    if (names.size() > DUP_TAG_TOOLTIP_NAMES)
        text += QStringLiteral("\n…");
    tooltips_.insert(tag, text);
    return text;
}

} // namespace kolmo
