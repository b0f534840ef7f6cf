/*
 * Gathers the tags found in imported records for use as folder levels, and computes the folder
 * tree that chosen levels would give, without placing a record anywhere. The preview runs in three
 * stages: records are grouped by their joined path, the paths are merged into a trie that sums
 * counts, and a recursive walk turns the trie into preview folders. Records are referred to by
 * index throughout, so the list must stay unchanged during a build.
 */
#include "tables/import_rules.h"

#include "app/text.h"
#include "library/codepoint_order.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>

namespace kolmo::tables {

QList<AvailableTag> collect_available_tags(const QList<ImportedElementData>& records) {
    QList<AvailableTag> out;
    QSet<QString> seen;
    for (const ImportedElementData& record : records)
        for (const ImportParamGroup& group : record.custom_params)
            for (const ImportParamEntry& entry : group.entries) {
                // Trimming comes before the duplicate test, so " L1" and "L1" are one tag and a
                // blank tag is dropped.
                const QString tag = strip(entry.tag);
                if (tag.isEmpty() || seen.contains(tag))
                    continue;
                const QString name = strip(entry.name);
                QString display;
                // The group goes in as stored, only the name is trimmed: Размеры and Длина give
                // "Размеры|Длина".
                if (!group.group.isEmpty())
                    display = group.group + u'|' + name;
                else
                    display = name.isEmpty() ? tag : name;
                seen.insert(tag);
                out.append({tag, display});
            }
    return out;
}

QList<AvailableTag> tags_in_level_order(QList<AvailableTag> tags) {
    // Stability keeps displays that differ only in case in their incoming order.
    std::stable_sort(tags.begin(), tags.end(), [](const AvailableTag& a, const AvailableTag& b) {
        return codepoint_less(lower(a.display), lower(b.display));
    });
    return tags;
}

QString level_item_text(const AvailableTag& tag) {
    return tag.display + QStringLiteral(" - [") + tag.tag + u']';
}

std::optional<QString> level_tag(const QString& item_data, const QString& text) {
    if (!item_data.isEmpty())
        return item_data;
    const qsizetype at = text.lastIndexOf(u" - [");
    if (at < 0 || !text.endsWith(u']'))
        return std::nullopt;
    const qsizetype start = at + 4;
    // For "Длина - [L1]" at is 5, start is 9 and the size is 12, so length is 12 - 1 - 9 = 2 and
    // the tag is L1; empty brackets give 0 and no tag.
    const qsizetype length = text.size() - 1 - start;
    if (length <= 0)
        return std::nullopt;
    return text.mid(start, length);
}

namespace {

struct TrieNode {
    qsizetype count = 0;
    qsizetype exact = -1;   // the hierarchy entry whose path ends exactly here, at the last level
    // The map's order becomes the order of the preview folders, so nothing is sorted later. The
    // comparator is a function pointer and needs this initialiser: a default-constructed one would
    // be null.
    std::map<QString, std::unique_ptr<TrieNode>, bool (*)(const QString&, const QString&)> children{
        [](const QString& a, const QString& b) { return codepoint_less(a, b); }};
};

struct PathEntry {
    QString path;
    QList<qsizetype> records;
};

void fill_folders(const TrieNode& node, const QList<PathEntry>& entries, const QList<ImportedElementData>& records,
                  QList<RulesPreviewFolder>& out) {
    for (const auto& [name, child] : node.children) {
        RulesPreviewFolder folder;
        folder.name = name;
        folder.count = child->count;
        fill_folders(*child, entries, records, folder.children);
        if (child->exact >= 0) {
            const QList<qsizetype>& placed = entries[child->exact].records;
            for (qsizetype i = 0; i < placed.size() && i < RULES_PREVIEW_LISTED; ++i)
                folder.element_names.append(records[placed[i]].name);
            // Seven records placed here list five names and leave more at 2; three give max(0, -2)
            // = 0.
            folder.more = std::max<qsizetype>(0, placed.size() - RULES_PREVIEW_LISTED);
        }
        out.append(std::move(folder));
    }
}

} // namespace

RulesPreview build_rules_preview(const QList<ImportedElementData>& records,
                                 const QList<QPair<QString, QString>>& levels, const RecordTagValueOf& value_of) {
    RulesPreview preview;
    if (levels.isEmpty())
        return preview;
    QList<PathEntry> entries;
    QHash<QString, qsizetype> entry_of;
    for (qsizetype r = 0; r < records.size(); ++r) {
        QStringList parts;
        bool complete = true;
        for (const auto& [tag, prefix] : levels) {
            const QString value = value_of(records[r], tag);
            if (value.isEmpty()) {
                // One empty level is enough to leave the record out of the tree, whatever its
                // other levels hold.
                complete = false;
                break;
            }
            parts.append(prefix + value);
        }
        if (!complete) {
            ++preview.without_param;
            if (preview.without_param_names.size() < RULES_PREVIEW_LISTED)
                preview.without_param_names.append(records[r].name);
            continue;
        }
        const QString path = parts.join(u'/');
        auto it = entry_of.constFind(path);
        if (it == entry_of.cend()) {
            // The index is the size before the append, so the insert has to come first.
            it = entry_of.insert(path, entries.size());
            entries.append({path, {}});
        }
        entries[*it].records.append(r);
    }
    TrieNode root;
    for (qsizetype e = 0; e < entries.size(); ++e) {
        const QStringList parts = entries[e].path.split(u'/');
        // A slash inside a value or prefix adds segments: two levels with A and B/C split into
        // three parts, so the walk stops at B, counts there, and exact stays unset.
        const qsizetype depth = std::min<qsizetype>(parts.size(), levels.size());
        TrieNode* node = &root;
        for (qsizetype d = 0; d < depth; ++d) {
            auto& slot = node->children[parts[d]];
            if (!slot)
                slot = std::make_unique<TrieNode>();
            node = slot.get();
            node->count += entries[e].records.size();
        }
        if (parts.size() == levels.size())
            node->exact = e;
        preview.total_elements += entries[e].records.size();
    }
    preview.total_paths = entries.size();
    fill_folders(root, entries, records, preview.folders);
    return preview;
}

QString rules_preview_stats(const RulesPreview& preview) {
    return QStringLiteral("Уникальных путей: %1 | Элементов с параметрами: %2 | Без параметров: %3")
        .arg(preview.total_paths)
        .arg(preview.total_elements)
        .arg(preview.without_param);
}

} // namespace kolmo::tables
