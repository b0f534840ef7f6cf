/*
 * Turns (full name, tag) pairs into what a parameter field shows and searches. The pairs are first
 * reduced for the tag mode; a list of pairs can then become flat labels with a lookup map, or a
 * grouped model. Both forms split full names the same way and sort by normalised text while
 * keeping the original pair for each entry. The functions share no mutable state, so each result
 * depends on its arguments.
 */
#include "dialogs/advanced_filter/advanced_filter_param_list.h"

#include "app/constants.h"
#include "app/roles.h"
#include "app/text.h"
#include "library/codepoint_order.h"
#include "params/tag_grammar.h"

#include <QSet>
#include <QStandardItemModel>

#include <algorithm>

namespace kolmo {

namespace {

bool pair_less(const ParamTagPair& a, const ParamTagPair& b) {
    if (const int c = codepoint_compare(a.first, b.first))
        return c < 0;
    return codepoint_less(a.second, b.second);
}

QList<ParamTagPair> distinct_sorted(QList<ParamTagPair> pairs) {
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(pairs.begin(), pairs.end(), pair_less);
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

const QString ARROW = QStringLiteral(" \u2192 ");

} // namespace

std::pair<QString, QString> split_param_full_name(const QString& full_name) {
    // Only the first bar separates: "A|B|C" gives group "A" and name "B|C". A leading bar gives an
    // empty group, not NO_GROUP_TITLE.
    const qsizetype bar = full_name.indexOf(u'|');
    if (bar < 0)
        return {NO_GROUP_TITLE, full_name};
    return {full_name.left(bar), full_name.mid(bar + 1)};
}

QList<ParamTagPair> _display_pairs_for_current_tag_mode(const QList<ParamTagPair>& pairs, bool merged) {
    if (!merged)
        return distinct_sorted(pairs);
    QSet<ParamTagPair> seen;
    QList<ParamTagPair> out;
    for (const ParamTagPair& p : pairs) {
        const QString base_tag = _parse_kolmo_tag_definition(p.second).tag;
        // The folded tag serves only as the key. For one full name, "SpFullName" followed by
        // "spfullname" leaves a single pair spelled "SpFullName", so input order decides the
        // spelling. Full names are compared exactly, so names differing in case stay separate.
        const ParamTagPair key{p.first, casefold(base_tag)};
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append({p.first, base_tag});
    }
    return distinct_sorted(out);
}

ParamLabels _labels_from_pairs(const QList<ParamTagPair>& pairs) {
    ParamLabels result;
    QSet<QString> seen;
    for (const ParamTagPair& p : pairs) {
        const auto [group, name] = split_param_full_name(p.first);
        QString label = group + ARROW + name;
        if (!p.second.isEmpty())
            label += QStringLiteral(" \u2014 [") + p.second + QLatin1Char(']');
        if (!seen.contains(label)) {
            seen.insert(label);
            result.labels.append(label);
        }
        // Runs for repeated labels too, so the later pair replaces the earlier one. Labels can
        // coincide: "X" and NO_GROUP_TITLE followed by "|X" read the same when their tags are
        // equal.
        result.mapping.insert(label, p);
    }
    QList<std::pair<QString, QString>> keyed;   // (_norm, label)
    keyed.reserve(result.labels.size());
    for (const QString& l : std::as_const(result.labels))
        keyed.append({_norm(l), l});
    // Each key is computed once, before sorting; the stable sort leaves labels with equal keys in
    // order of first appearance.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return codepoint_less(a.first, b.first); });
    result.labels.clear();
    for (const auto& k : std::as_const(keyed))
        result.labels.append(k.second);
    return result;
}

QStandardItemModel* _make_grouped_param_model(const QList<ParamTagPair>& pairs, QObject* parent,
                                              const QIcon& folder_icon) {
    struct Entry {
        QString name, name_key, tag_key;
        ParamTagPair pair;
    };
    struct Group {
        QString title, key;
        QList<Entry> entries;
    };
    QList<Group> groups;
    // Maps a group title to its position in `groups`. Positions survive the list growing, unlike
    // pointers, but not the sort below, so entries must all be added before it.
    QHash<QString, qsizetype> group_at;
    for (const ParamTagPair& p : pairs) {
        const auto [group, name] = split_param_full_name(p.first);
        auto it = group_at.constFind(group);
        if (it == group_at.constEnd()) {
            it = group_at.insert(group, groups.size());
            groups.append({group, _norm(group), {}});
        }
        groups[*it].entries.append({name, _norm(name), _norm(p.second), p});
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return codepoint_less(a.key, b.key); });

    auto* model = new QStandardItemModel(parent);
    for (Group& g : groups) {
        auto* header = new QStandardItem(folder_icon, g.title);
        // Enabled but not selectable, so a header looks normal yet cannot be picked as a
        // parameter.
        header->setFlags(Qt::ItemIsEnabled);
        QFont font = header->font();
        font.setBold(true);
        header->setFont(font);
        header->setToolTip(QStringLiteral("Группа атрибутов: ") + g.title);
        header->setData(true, PARAM_IS_GROUP_ROLE);
        header->setData(g.title, PARAM_SEARCH_TEXT_ROLE);
        model->appendRow(header);

        std::stable_sort(g.entries.begin(), g.entries.end(), [](const Entry& a, const Entry& b) {
            if (const int c = codepoint_compare(a.name_key, b.name_key))
                return c < 0;
            return codepoint_less(a.tag_key, b.tag_key);
        });
        for (const Entry& e : std::as_const(g.entries)) {
            const QString& tag = e.pair.second;
            QString text = QStringLiteral("    ") + e.name;
            QString tip = QStringLiteral("Группа: ") + g.title + QStringLiteral("\nАтрибут: ") + e.name;
            if (!tag.isEmpty()) {
                text += QStringLiteral("  \u2014  [") + tag + QLatin1Char(']');
                tip += QStringLiteral("\nТег: ") + tag;
            }
            auto* item = new QStandardItem(text);
            // Keeps the full name with its group, which the visible text omits. The dialog reads
            // this value back and requires exactly two strings, so the layout must match on both
            // sides.
            item->setData(QStringList{e.pair.first, tag}, Qt::UserRole);
            item->setData(false, PARAM_IS_GROUP_ROLE);
            // Including the group title lets a search for the group match its parameters as well
            // as the header.
            item->setData(g.title + QLatin1Char(' ') + e.name + QLatin1Char(' ') + tag, PARAM_SEARCH_TEXT_ROLE);
            item->setToolTip(tip);
            model->appendRow(item);
        }
    }
    return model;
}

} // namespace kolmo
