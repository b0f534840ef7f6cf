/*
 * Reads one tag's value from a record, scanning groups and entries in their stored order and
 * stopping at the first match.
 */
#include "tables/import_record.h"

#include "app/text.h"

namespace kolmo::tables {

QString tag_value_of(const ImportedElementData& record, const QString& tag) {
    for (const ImportParamGroup& group : record.custom_params)
        for (const ImportParamEntry& entry : group.entries)
            if (strip(entry.tag) == tag)
                return strip(entry.value);
    return QString();
}

} // namespace kolmo::tables
