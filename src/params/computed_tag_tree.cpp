/*
 * Turns catalogue entries into the rows of a searchable tree without changing them. Each entry
 * first gets a haystack from tag_entry_haystack; arrange_tag_tree filters by these, groups what is
 * left and sorts it, returning positions instead of copies. The label and tooltip functions then
 * build the texts for the entries at those positions. Haystacks and positions both depend on the
 * order of the entry list, so they have to be rebuilt when it changes.
 */
#include "params/computed_tag_tree.h"

#include "app/constants.h"
#include "app/text.h"
#include "library/codepoint_order.h"
#include "params/editor_glyphs.h"
#include "params/value_conversion.h"

#include <QHash>

#include <algorithm>

namespace kolmo {

QString tag_entry_haystack(const ComputedTagEntry& entry) {
    QStringList parts;
    for (const QString* part : {&entry.display_name, &entry.group, &entry.raw_name, &entry.tag, &entry.tag_definition}) {
        if (!part->isEmpty())
            parts.append(*part);
    }
    // The parts are joined by single spaces, so a search can run across two of them: "диаметр
    // размеры" finds the name "Диаметр" in the group "Размеры".
    QString haystack = lower(parts.join(u' '));
    if (entry.editor_spec) {
        QStringList choices;
        // Both forms are added, so an entry is found by the text a choice shows as well as by the
        // value it stores.
        for (const auto& [display, stored] : _kolmo_editor_choices(entry.editor_spec)) {
            choices.append(display);
            choices.append(stored);
        }
        haystack += u' ' + lower(choices.join(u' '));
    }
    return haystack;
}

QList<TagTreeGroup> arrange_tag_tree(const QList<ComputedTagEntry>& entries, const QStringList& haystacks,
                                     QStringView search_text) {
    const QString key = lower(strip(search_text));
    QList<TagTreeGroup> groups;
    QHash<QString, qsizetype> group_index;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // A blank search keeps all entries. value() gives an empty text past the end of the list,
        // so an entry without a haystack is dropped by any other search.
        if (!key.isEmpty() && !haystacks.value(i).contains(key))
            continue;
        // Entries without a group share one row with those whose group has this very title.
        const QString title = entries[i].group.isEmpty() ? NO_GROUP_TITLE : entries[i].group;
        auto it = group_index.find(title);
        if (it == group_index.end()) {
            // The size is taken before the append, so it is the position of the group added next.
            it = group_index.insert(title, groups.size());
            groups.append({title, {}});
        }
        groups[it.value()].entries.append(i);
    }
    QHash<QString, QString> norms; // each distinct text normalised once
    auto norm_of = [&norms](const QString& s) -> const QString& {
        auto it = norms.find(s);
        if (it == norms.end())
            it = norms.insert(s, _norm(s));
        return it.value();
    };
    std::stable_sort(groups.begin(), groups.end(), [&](const TagTreeGroup& a, const TagTreeGroup& b) {
        return codepoint_less(norm_of(a.title), norm_of(b.title));
    });
    for (TagTreeGroup& group : groups) {
        std::stable_sort(group.entries.begin(), group.entries.end(), [&](qsizetype a, qsizetype b) {
            const int c = codepoint_compare(norm_of(entries[a].display_name), norm_of(entries[b].display_name));
            if (c != 0)
                return c < 0;
            return codepoint_less(norm_of(entries[a].tag), norm_of(entries[b].tag));
        });
    }
    return groups;
}

QString editor_kind_label(QStringView kind) {
    if (kind == u"combo")
        return QStringLiteral("список");
    if (kind == u"string")
        return QStringLiteral("текст");
    if (kind == u"int")
        return QStringLiteral("целое число");
    if (kind == u"float")
        return QStringLiteral("число");
    if (kind == u"bool")
        return QStringLiteral("Да/Нет");
    return kind.toString();
}

QString tag_entry_label(const ComputedTagEntry& entry) {
    QString label = entry.display_name + QStringLiteral("  —  [") + entry.tag + u']';
    if (entry.editor_spec) {
        label += QStringLiteral("  ·  ") + editor_kind_label(entry.editor_spec->kind());
        if (!entry.editor_spec->unit().isEmpty())
            label += QStringLiteral(" (") + entry.editor_spec->unit() + u')';
    }
    // collect_parameter_sources gives a total of 0 only to the caption entry of an empty element
    // list; the counts are then left out. Otherwise 3 remaining of 10 reads "(3/10)".
    if (entry.total_count != 0)
        label += QStringLiteral("  (%1/%2)").arg(entry.remaining_count).arg(entry.total_count);
    return label;
}

QString tag_entry_tooltip(const ComputedTagEntry& entry) {
    QStringList lines;
    if (!entry.group.isEmpty())
        lines.append(QStringLiteral("Группа: ") + entry.group);
    if (!entry.raw_name.isEmpty())
        lines.append(QStringLiteral("Имя: ") + entry.raw_name);
    lines.append(QStringLiteral("Тег: ") + entry.tag);
    // A plain tag equals its definition and would only repeat the line above.
    if (entry.tag_definition != entry.tag)
        lines.append(QStringLiteral("Описание типа: ") + entry.tag_definition);
    if (entry.editor_spec)
        lines.append(_kolmo_editor_description(entry.editor_spec));
    // Shown even for zero counts, unlike in the row label.
    lines.append(QStringLiteral("Доступен в текущем остатке: %1 из %2 элементов")
                     .arg(entry.remaining_count)
                     .arg(entry.total_count));
    return lines.join(u'\n');
}

QString choice_row_label(const QString& display, const QString& stored) {
    // Joined with + and not with arg(), so a "%1" inside a choice stays as it is. "Сталь" stored
    // as "steel" reads "↳ Сталь  (steel)".
    return QStringLiteral("↳ ") + display + QStringLiteral("  (") + stored + u')';
}

bool is_text_editor_kind(const std::optional<KolmoValueEditorSpec>& spec) {
    // An entry without a spec gives false just as a numeric one does, so false does not prove that
    // the value is a number.
    if (!spec)
        return false;
    const QString& kind = spec->kind();
    return kind == u"string" || kind == u"combo" || kind == u"bool";
}

} // namespace kolmo
