#pragma once
#include "library/zip_reader.h"
#include "library/zip_writer.h"

namespace kolmo {

// The record under which an entry of an old archive is carried into a new one: its method, times,
// attributes and creator as stored, under name (UTF-8, bit 11). A renamed entry (its name repaired)
// drops its extra field and comment, which may still describe the old name.
ZipWriteRecord _carried_zip_record(const zip::EntryInfo& entry, const QString& name, bool renamed);

} // namespace kolmo
