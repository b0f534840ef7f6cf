/*
 * Chooses the library folder and the label for each import record, and describes rows by their
 * duplicate state. _apply_distribution first sets a path by mode, then reroutes or labels
 * duplicates, then puts the extra folder on top; each step works on the lib_path left by the one
 * before, so the order matters. The marker and statistics functions only read the records.
 */
#include "tables/import_placement.h"

#include "app/text.h"

namespace kolmo::tables {

QString _sanitize_folder_name(const QString& name) {
    QString s = name;
    for (QChar c : {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        s.replace(c, u'_');
    s = strip(s);
    // Dots go after the trimming, so " a:b. " becomes "a_b". A name of dots alone, such as "..",
    // ends up empty and gives "unnamed".
    while (s.endsWith(u'.'))
        s.chop(1);
    return s.isEmpty() ? QStringLiteral("unnamed") : s;
}

QString _sanitize_path(const QString& path) {
    QString s = path;
    s.replace(u'\\', u'/');
    QStringList parts;
    for (const QString& part : s.split(u'/'))
        if (!part.isEmpty())
            parts.append(_sanitize_folder_name(part));
    return parts.join(u'/');
}

void _apply_rules_distribution(QList<ImportedElementData>& records, const ImportRules& rules) {
    const QString no_param_folder = _sanitize_path(rules.no_param_folder_path);
    for (ImportedElementData& record : records) {
        QStringList names;
        // A rule places a record only if it has a value for every tag; without tags no record
        // counts as complete. The first missing value ends the search, and the names gathered so
        // far are not used.
        bool complete = !rules.tags.isEmpty();
        for (const auto& [tag, prefix] : rules.tags) {
            const QString value = _get_tag_value_for_element(record, tag);
            if (value.isEmpty()) {
                complete = false;
                break;
            }
            // Prefix and value are sanitised as one name, so a slash in a value adds no folder
            // level: prefix "DN " with value "50/60" gives "DN 50_60".
            names.append(_sanitize_folder_name(prefix + value));
        }
        if (complete) {
            record.lib_path = names.join(u'/');
            record.distribution_label = LABEL_BY_RULE;
        } else if (rules.no_param_action == 0) {
            // rel_path is joined by "\" while the other paths here use "/".
            // insert_imported_elements accepts both, as it turns "\" into "/" before splitting.
            record.lib_path = record.rel_path;
            record.distribution_label = QStringLiteral("По пути (без параметров)");
        } else if (rules.no_param_action == 1) {
            record.lib_path = no_param_folder;
            record.distribution_label = QStringLiteral("В папку (без параметров)");
        } else {
            record.lib_path.clear();
            record.distribution_label = QStringLiteral("В корень (без параметров)");
        }
    }
}

void _apply_conflict_paths(QList<ImportedElementData>& records, const PlacementSettings& settings) {
    // Trimmed first, so that a field of spaces means the root; _sanitize_path alone would make it
    // "unnamed".
    const QString conflict_folder = _sanitize_path(strip(settings.conflict_folder));
    const bool to_folder = settings.dup_action == u"folder";
    for (ImportedElementData& record : records) {
        if (!record.is_duplicate)
            continue;
        if (to_folder) {
            record.lib_path = conflict_folder;
            record.distribution_label =
                record.conflict ? QStringLiteral("Дубликат (отл.) → папка") : QStringLiteral("Дубликат → папка");
        } else {
            // Any action other than "folder" lands here. Only the label changes; lib_path keeps
            // the folder chosen by mode.
            record.distribution_label = LABEL_SKIPPED;
        }
    }
}

void _apply_distribution(QList<ImportedElementData>& records, const PlacementSettings& settings) {
    // Mode "rules" without rules or without tags falls through to the last branch and places by
    // path, as does an unknown mode.
    if (settings.mode == u"rules" && settings.rules && !settings.rules->tags.isEmpty()) {
        _apply_rules_distribution(records, *settings.rules);
    } else if (settings.mode == u"folder") {
        const QString target = _sanitize_path(strip(settings.target_folder));
        for (ImportedElementData& record : records) {
            record.lib_path = target;
            record.distribution_label = LABEL_TO_FOLDER;
        }
    } else {
        for (ImportedElementData& record : records) {
            record.lib_path = record.rel_path;
            record.distribution_label = LABEL_BY_PATH;
        }
    }
    _apply_conflict_paths(records, settings);
    if (!settings.extra_folder_on)
        return;
    const QString extra = _sanitize_path(strip(settings.extra_folder));
    if (extra.isEmpty())
        return;
    const bool to_folder = settings.dup_action == u"folder";
    for (ImportedElementData& record : records) {
        // Duplicates sent to the conflict folder stay directly there, while skipped ones still get
        // the extra folder.
        if (record.is_duplicate && to_folder)
            continue;
        // With extra "Import", "A/B" becomes "Import/A/B" and a record in the root goes to
        // "Import".
        record.lib_path = record.lib_path.isEmpty() ? extra : extra + u'/' + record.lib_path;
    }
}

ImportRowKind import_row_kind(const ImportedElementData& record) {
    // Tested before is_duplicate, so a parameter match decides the kind whatever the other flags
    // say. A name that is set but empty counts as no match.
    if (record.param_duplicate_name && !record.param_duplicate_name->isEmpty())
        return ImportRowKind::ParamDup;
    if (record.is_duplicate && record.conflict)
        return ImportRowKind::ConflictDup;
    if (record.is_duplicate)
        return ImportRowKind::FullDup;
    return ImportRowKind::New;
}

QString import_row_marker(const ImportedElementData& record) {
    switch (import_row_kind(record)) {
    case ImportRowKind::ParamDup:
        return QStringLiteral("🟣");
    case ImportRowKind::ConflictDup:
        return QStringLiteral("🔶");
    case ImportRowKind::FullDup:
        return QStringLiteral("🔴");
    case ImportRowKind::New:
        break;
    }
    return record.model.isEmpty() ? QStringLiteral("📄") : QStringLiteral("🔷");
}

QString placement_stats_text(const QList<ImportedElementData>& records) {
    qsizetype duplicates = 0, conflicts = 0, by_params = 0;
    for (const ImportedElementData& r : records) {
        duplicates += r.is_duplicate;
        conflicts += r.is_duplicate && r.conflict;
        by_params += r.param_duplicate_name && !r.param_duplicate_name->isEmpty();
    }
    // Full duplicates are what remains: 5 duplicates with 1 conflict and 2 by parameter leave 2.
    // This relies on a parameter duplicate having is_duplicate set and conflict clear.
    const qsizetype full = duplicates - conflicts - by_params;
    QStringList shares;
    if (full > 0)
        shares << QStringLiteral("🔴 полных: %1").arg(full);
    if (conflicts > 0)
        shares << QStringLiteral("🔶 с отл.: %1").arg(conflicts);
    if (by_params > 0)
        shares << QStringLiteral("🟣 по парам.: %1").arg(by_params);
    QString text = QStringLiteral("Всего: %1 | Новых: %2 | Дубликатов: %3")
                       .arg(records.size())
                       .arg(records.size() - duplicates)
                       .arg(duplicates);
    if (!shares.isEmpty())
        text += QStringLiteral(" (") + shares.join(QStringLiteral(", ")) + u')';
    return text;
}

} // namespace kolmo::tables
