#pragma once
#include "library/xml_element.h"
#include "tables/import_record.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace kolmo::tables {

// Whole trimmed tag text (case kept) → trimmed, lower-cased value; no empty key or value.
using TagValueMap = QHash<QString, QString>;

QString _normalize_param_value(const QString& value);
// The row's map: groups in order, entries in order, a later entry of a tag replacing an earlier one.
TagValueMap _get_import_tag_values(const ImportCustomParams& custom_params);
// The element's map from its first <Properties>' <Property> children, in document order.
TagValueMap _get_existing_tag_values(const xml::ElementPtr& elem);
ParamDiff _build_param_diff(const TagValueMap& import_tags, const TagValueMap& existing_tags);

struct ExistingParamsEntry {
    QString caption;   // as stored, possibly empty
    TagValueMap tags;
    xml::ElementPtr element;
};

// What an import compares its rows with: the target library's elements, indexed once.
class ExistingElementIndex {
public:
    ExistingElementIndex() = default;
    explicit ExistingElementIndex(const QList<xml::ElementPtr>& existing_items);

    // A random version 4 UUID in lower case, unique among the existing GUIDs and those handed out.
    QString _generate_unique_guid();

    // The first cache entry whose map equals `tags` (in cache order), or -1. Looked up by a
    // fingerprint of the map, so a row costs one look-up, not a pass over the library.
    qsizetype find_equal_params(const TagValueMap& tags) const;

    QSet<QString> _existing_guids;                        // lower-cased
    QHash<QString, xml::ElementPtr> _existing_names;      // lower-cased caption → the last such element
    QList<ExistingParamsEntry> _existing_params_cache;    // elements with tagged values, in order

private:
    QHash<quint64, QList<qsizetype>> by_fingerprint_;   // cache positions in order, per fingerprint
};

// Sets the row's status, is_duplicate, conflict, param_diff, existing_elem_ref and
// param_duplicate_name: a name duplicate first, else a parameter duplicate, else "Новый".
void classify_duplicate(ImportedElementData& record, const TagValueMap& import_tags,
                        const ExistingElementIndex& existing);

inline const QString STATUS_NEW = QStringLiteral("Новый");

} // namespace kolmo::tables
