/*
 * Builds the parameter table of an export: the values of each element's properties are gathered
 * under its GUID, the union of their keys becomes the columns, and the rows are written after a
 * header. template_param_key makes both the stored keys and the column headers, so a header can be
 * looked up directly as a key. The collecting pass has to finish before the first row is written,
 * because the last element may still add a column.
 */
#include "tables/param_template.h"

#include "app/constants.h"
#include "library/codepoint_order.h"
#include "tables/cancelled.h"
#include "tables/xlsx_writer.h"

#include <QSet>

#include <algorithm>

namespace kolmo::tables {

namespace {
const QString NONE_MARKER = QStringLiteral("[[None]]");
}

QString template_param_key(const xml::Element& prop) {
    const QString name = prop.get(u"Name");
    const QString tag = prop.get(u"Tag");
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    // Only a name without a bar gets the NO_GROUP_TITLE prefix: "X" gains it, while "|X" stays as
    // it is, with an empty group.
    QString key = bar < 0 ? NO_GROUP_TITLE + QLatin1Char('|') + name : name;
    if (!tag.isEmpty())
        key += QStringLiteral("[[") + tag + QStringLiteral("]]");
    return key;
}

QHash<QString, QString> template_values(const xml::ElementPtr& properties) {
    QHash<QString, QString> values;
    if (!properties)
        return values;
    for (const xml::ElementPtr& child : properties->children())
        if (child->tag() == u"Property")
            values.insert(template_param_key(*child), child->get(u"Value"));
    return values;
}

ParamTemplate collect_param_template(const QList<xml::ElementPtr>& elements) {
    ParamTemplate t;
    QSet<QString> all_params;
    for (const xml::ElementPtr& element : elements) {
        // The entry is made even for an element without properties. A repeated GUID replaces the
        // earlier map, but the keys of that map are already in all_params: if the first element
        // has A and the last has B, both columns exist and both rows show the marker under A.
        QHash<QString, QString>& params = t.element_params[element->get(u"Guid")];
        params = template_values(element->find(u"Properties"));
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            all_params.insert(it.key());
    }
    t.sorted_params = QStringList(all_params.begin(), all_params.end());
    // QSet gives its items in no fixed order, so the sort is what makes the columns come out alike
    // on each run.
    std::sort(t.sorted_params.begin(), t.sorted_params.end(),
              [](const QString& a, const QString& b) { return codepoint_less(a, b); });
    return t;
}

QStringList template_row(const ParamTemplate& t, const xml::Element& element) {
    const QString guid = element.get(u"Guid");
    QStringList row;
    row.reserve(t.sorted_params.size() + 2);
    row << guid << element.get(u"Caption");
    // A GUID that was never collected still gives a row of full width, with the marker in each
    // parameter column.
    const auto entry = t.element_params.constFind(guid);
    for (const QString& key : t.sorted_params) {
        if (entry == t.element_params.cend()) {
            row << NONE_MARKER;
            continue;
        }
        const auto value = entry->constFind(key);
        // A property present with an empty value writes an empty text; the marker stands for a
        // missing key.
        row << (value == entry->cend() ? NONE_MARKER : *value);
    }
    return row;
}

TemplateExportResult write_param_template(const QString& path, const QList<xml::ElementPtr>& elements,
                                          ExportProgress& progress) {
    const ParamTemplate t = collect_param_template(elements);
    XlsxSheetWriter writer(path, EXCEL_TEMPLATE_SHEET_NAME);
    writer.write_row(QStringList{QStringLiteral("GUID"), QStringLiteral("Caption")} + t.sorted_params);
    const qsizetype n = elements.size();
    progress.rows_start(n);
    for (qsizetype k = 1; k <= n; ++k) {
        // k counts from 1 for the progress display. Throwing here leaves save() uncalled.
        if (!progress.before_row(k, n))
            throw Cancelled(EXPORT_CANCELLED_TEXT);
        writer.write_row(template_row(t, *elements[k - 1]));
    }
    progress.saving(n);
    writer.save();
    return {n, t.sorted_params.size()};
}

} // namespace kolmo::tables
