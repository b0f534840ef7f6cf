#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo::tables {

// Aliases of the five fixed columns of an import table; a header matches when its lower-cased,
// trimmed text contains one of them.
inline const QStringList NAME_COLUMN_ALIASES = {QStringLiteral("имя"), QStringLiteral("name"),
                                                QStringLiteral("наименование"), QStringLiteral("caption")};
inline const QStringList MODEL_COLUMN_ALIASES = {QStringLiteral("модель"), QStringLiteral("model"),
                                                 QStringLiteral("3d модель")};
inline const QStringList DOCUMENTS_COLUMN_ALIASES = {QStringLiteral("документ"), QStringLiteral("document"),
                                                     QStringLiteral("doc")};
inline const QStringList UNITS_COLUMN_ALIASES = {QStringLiteral("единицы"), QStringLiteral("ед. изм."),
                                                 QStringLiteral("units"), QStringLiteral("единицы измерения")};
inline const QStringList PATH_COLUMN_ALIASES = {QStringLiteral("путь"), QStringLiteral("path"),
                                                QStringLiteral("папка")};

// The leftmost header containing any of the aliases.
std::optional<qsizetype> _find_column(const QStringList& headers, const QStringList& names);

struct ParsedParamHeader {
    QString group;   // never empty: NO_GROUP_TITLE without a group
    QString name;
    QString tag;     // between the first "[[" and the first "]]", untrimmed
    bool operator==(const ParsedParamHeader&) const = default;
};

// "Группа|Имя[[Тег]]" split into its three parts.
ParsedParamHeader _parse_param_header(const QString& header);

} // namespace kolmo::tables
