#pragma once
#include "library/xml_element.h"
#include "tables/export_progress.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>


namespace kolmo::tables {

// The column header the template export writes for a <Property>: group (the text before the first
// "|", or NO_GROUP_TITLE when the name has none), "|", parameter, then "[[" Tag "]]" when Tag is
// not empty. Nothing is trimmed.
QString template_param_key(const xml::Element& prop);

// The value the template writes under each key for one element's <Properties> (none: no value): of
// several properties with one key the last.
QHash<QString, QString> template_values(const xml::ElementPtr& properties);

// The parameters of the filtered elements, keyed by GUID: of several elements with one GUID the
// last in the list fills the entry.
struct ParamTemplate {
    QStringList sorted_params;                               // code-point order
    QHash<QString, QHash<QString, QString>> element_params;  // GUID -> key -> value
};
ParamTemplate collect_param_template(const QList<xml::ElementPtr>& elements);

// The template row of one element: GUID, Caption, then the value or "[[None]]" per column.
QStringList template_row(const ParamTemplate& t, const xml::Element& element);

struct TemplateExportResult {
    qsizetype elements = 0;
    qsizetype params = 0;
};

// Writes the parameter template workbook (one protected sheet "шаблон"). Throws Cancelled (with
// EXPORT_CANCELLED_TEXT) or kolmo::Error; an existing file at path is replaced only by a complete
// workbook.
TemplateExportResult write_param_template(const QString& path, const QList<xml::ElementPtr>& elements,
                                          ExportProgress& progress);

} // namespace kolmo::tables
