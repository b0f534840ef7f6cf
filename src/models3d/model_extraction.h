#pragma once
#include "library/entry_name_repair.h"
#include "models3d/model_copy_cache.h"

#include <QString>

namespace kolmo {

// Archived models are copied once into the model temporary folder and served from there:
// <folder>/<cache key>/<base name of the archive path>. A copy that exists is reused as it is; the
// copies together stay within a bound, so an old one may have to be extracted again.

// The cache key of an entry of a library archive: the decimal low 32 bits of a 64-bit hash of the
// library's absolute path and the entry name (lower-cased, "\" as "/"), stable within a run.
QString _model_cache_key(const QString& library_path, const QString& entry_name);

// An extracted copy, or why there is none.
struct ModelCopy {
    QString path;     // empty when there is no copy
    QString damage;   // the reader's text for an entry that is there but does not unpack, or why the
                      // editor's temporary folder refused the copy
};

// The copy of the archive entry that inner_path names ("Content/…", found without regard to case or
// slash kind, through the repaired names, or at the archive root), extracted on first need; no path
// when the entry is missing, damaged or anything else fails. An entry that unpacks past
// MODEL_FILE_SIZE_LIMIT throws Error with the too-large text, and nothing is written. A new copy first
// makes room within cache_bound for itself (oldest copies first, never the one shown).
ModelCopy _extract_model_from_libx(const QString& libx_path, const QString& inner_path,
                                   const FilenameCorrections& filename_corrections,
                                   qint64 cache_bound = MODEL_CACHE_SIZE_LIMIT);

// Deletes the copies of a changed model (the archive path itself and its name at the archive root),
// so the next extraction reads the archive again. Quiet about file-system errors.
void _invalidate_model_asset_cache(const QString& library_path, const QString& archive_path);

} // namespace kolmo
