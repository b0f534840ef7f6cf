#pragma once
#include "library/pending_archive_files.h"
#include "library/source_meta.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolmo {

// The loaded libraries' state an archive rewrite reads and changes.
struct LibrarySaveState {
    QList<SourceMetaPtr>& sources;
    PendingArchiveFiles& pending_libx_files;
    QSet<quint64>& new_elem_ids;               // identities of elements marked new in the tree
};

// What was recorded of an archive when it was opened: its library entry's name, its comment and
// the entry names repaired on reading.
struct OpenedArchiveRecord {
    QString original_xml_name;
    std::optional<QByteArray> zip_comment;
    FilenameCorrections filename_corrections;
};

struct ArchiveRewriteReport {
    // This library's pending files that could not go into the archive (missing, replaced or changed,
    // unreadable, or a path outside "Content/"), each with why; an old entry of that name was kept.
    QList<UnwrittenPending> unwritten_pending;
    // The new-element marks were cleared: the rows that showed them must be rebuilt.
    bool new_elem_marks_cleared = false;
};

// Rebuilds the archive at libx_path around the whole-document XML of bodies: other entries carried
// over raw in order, orphans below Content/ dropped, this library's pending files added, then the
// safe replacement. On failure before the replacement nothing changed and no temporary file
// remains; the error propagates. Given the file as a library at libx_path was loaded (opened_file),
// only that very file is replaced (SaveOrigin).
ArchiveRewriteReport _update_xml_in_libx(const QString& libx_path, const QList<xml::ElementPtr>& bodies,
                                         const xml::ElementPtr& stg_context, const OpenedArchiveRecord& opened,
                                         LibrarySaveState& state,
                                         const std::optional<DiskSignature>& opened_file = std::nullopt);

// The same rewrite for one loaded library from its source meta, with the document bytes given;
// handed over as their only copy, they are let go of once written, before the validation.
ArchiveRewriteReport _update_xml_in_libx_with_meta(const SourceMeta& meta, QByteArray xml_bytes,
                                                   const OpenedArchiveRecord& opened, LibrarySaveState& state);

} // namespace kolmo
