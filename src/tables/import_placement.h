#pragma once
#include "tables/import_record.h"
#include "tables/import_rules.h"

#include <QList>
#include <QString>

#include <optional>

namespace kolmo::tables {

// One folder name safe for every file system: the nine characters Windows refuses become "_",
// white space around it and trailing dots go, never empty ("unnamed").
QString _sanitize_folder_name(const QString& name);
// A folder path of sanitised names joined by "/" ("\" separates too); empty for the root.
QString _sanitize_path(const QString& path);
// The placement's reading of a row's value for a tag (the rules preview reads the same way).
inline QString _get_tag_value_for_element(const ImportedElementData& elem, const QString& tag) {
    return tag_value_of(elem, tag);
}

// What the placement reads from the dialog; the texts as the fields hold them.
struct PlacementSettings {
    QString mode = QStringLiteral("path");   // "path", "rules" or "folder"
    std::optional<ImportRules> rules;
    QString target_folder;
    bool extra_folder_on = false;
    QString extra_folder;
    QString dup_action = QStringLiteral("skip");   // "skip" or "folder"
    QString conflict_folder;
};

inline const QString LABEL_BY_PATH = QStringLiteral("По пути");
inline const QString LABEL_TO_FOLDER = QStringLiteral("В папку");
inline const QString LABEL_BY_RULE = QStringLiteral("По правилу");
inline const QString LABEL_SKIPPED = QStringLiteral("Пропускается");

// One placement run over every record: lib_path and distribution_label by mode, then duplicate
// routing, then the extra parent folder. Check marks are left alone.
void _apply_distribution(QList<ImportedElementData>& records, const PlacementSettings& settings);
void _apply_rules_distribution(QList<ImportedElementData>& records, const ImportRules& rules);
void _apply_conflict_paths(QList<ImportedElementData>& records, const PlacementSettings& settings);

// The kind of a row's duplicate, tested in this order: parameter, name with differences, name.
enum class ImportRowKind { New, FullDup, ConflictDup, ParamDup };
ImportRowKind import_row_kind(const ImportedElementData& record);
// The marker in front of a row's name: 🟣, 🔶, 🔴 by kind, else 🔷 with a model, else 📄.
QString import_row_marker(const ImportedElementData& record);
// "Всего: N | Новых: M | Дубликатов: K (🔴 полных: a, 🔶 с отл.: b, 🟣 по парам.: c)"
QString placement_stats_text(const QList<ImportedElementData>& records);

} // namespace kolmo::tables
