#pragma once
#include "tables/import_record.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kolmo::tables {

inline const QString NO_PARAM_FOLDER_DEFAULT = QStringLiteral("Без параметров");

// How the import lays rows out into folders by their tagged values.
struct ImportRules {
    QList<QPair<QString, QString>> tags;   // distribution levels (tag, prefix), top level first
    int no_param_action = 0;               // 0 keep the file's path, 1 the folder below, 2 the root
    QString no_param_folder_path = NO_PARAM_FOLDER_DEFAULT;
};

// One tag the rules dialog offers.
struct AvailableTag {
    QString tag;       // trimmed, never empty
    QString display;   // "Группа|Имя", the name, or the tag
    bool operator==(const AvailableTag&) const = default;
};

// Every tag of the records' entries, once, with the display of the entry met first (records, then
// groups, then entries), in order of first meeting.
QList<AvailableTag> collect_available_tags(const QList<ImportedElementData>& records);

// The tags as a level row lists them: by lower-cased display in code-point order, stable.
QList<AvailableTag> tags_in_level_order(QList<AvailableTag> tags);
// "display - [tag]"
QString level_item_text(const AvailableTag& tag);
// A level's tag: the current item's data when it is not empty, else the tag between the last
// " - [" and a closing "]" of the combo's text; nothing when neither gives one.
std::optional<QString> level_tag(const QString& item_data, const QString& text);

// The folder tree the rules would make, as the rules preview shows it.
struct RulesPreviewFolder {
    QString name;
    qsizetype count = 0;                   // elements in the whole subtree
    QList<RulesPreviewFolder> children;    // next level, by code point
    QStringList element_names;             // last level: the first five elements placed exactly here
    qsizetype more = 0;                    // how many more are placed here
};

struct RulesPreview {
    QList<RulesPreviewFolder> folders;
    qsizetype total_paths = 0;
    qsizetype total_elements = 0;
    qsizetype without_param = 0;
    QStringList without_param_names;       // the first five
};

inline constexpr qsizetype RULES_PREVIEW_LISTED = 5;

// Places every record by the levels (prefix followed by the value, unchanged) and builds the tree:
// one pass over the records, each path split once, counts summed per folder. value_of gives a
// record's trimmed value of a tag, empty where it has none.
using RecordTagValueOf = std::function<QString(const ImportedElementData& record, const QString& tag)>;
RulesPreview build_rules_preview(const QList<ImportedElementData>& records,
                                 const QList<QPair<QString, QString>>& levels, const RecordTagValueOf& value_of);
// "Уникальных путей: P | Элементов с параметрами: E | Без параметров: K"
QString rules_preview_stats(const RulesPreview& preview);

} // namespace kolmo::tables
