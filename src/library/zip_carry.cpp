/*
 * Fills a write record from an entry's stored metadata; fields not assigned here keep whatever a
 * new ZipWriteRecord starts with.
 */
#include "library/zip_carry.h"

namespace kolmo {

ZipWriteRecord _carried_zip_record(const zip::EntryInfo& entry, const QString& name, bool renamed) {
    ZipWriteRecord r;
    r.name = name;
    // Other flag bits stay as stored.
    r.flags = entry.flags | zip::FLAG_UTF8;
    r.method = entry.method;
    r.version_made_by = entry.version_made_by;
    r.internal_attr = entry.internal_attr;
    r.external_attr = entry.external_attr;
    r.dos_datetime = entry.dos_date_time();
    if (!renamed) {
        r.extra = entry.extra;
        r.comment = entry.comment;
    }
    return r;
}

} // namespace kolmo
