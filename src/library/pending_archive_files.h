#pragma once
#include "library/import_source.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kolmo {

// A model or document file staged for a library archive, written at that archive's next rewrite.
// It records its library, so a rewrite writes and removes only its own entries. An empty local path
// records that the entry is absent: the rewrite leaves it out of the archive.
struct PendingArchiveFile {
    QString local_path;    // file on disk; empty: the entry is to be absent
    QString archive_path;  // full entry name as the producer gave it, "Content/..."
    QString library_path;  // the .libx it belongs to
    std::optional<NotedSource> noted = std::nullopt;   // a source of the user's: the file it must still be
    bool operator==(const PendingArchiveFile&) const = default;
};
using PendingArchiveFiles = QList<PendingArchiveFile>;

// Why a pending file did not go into its archive.
enum class PendingLoss {
    Gone,             // no file at its path
    Replaced,         // another file stands at the import's source path
    Changed,          // the import's source was written to since
    NotStagedAgain,   // a staged file lost from the temporary folder could not be written there anew
    Unreadable,       // read, or its archive path, refused: the reason says why
};

// A pending file a save left out of its archive: the old entry of that name, if any, was kept.
struct UnwrittenPending {
    QString archive_path;
    PendingLoss loss = PendingLoss::Unreadable;
    QString reason;       // Unreadable, NotStagedAgain: the refusal's or the failed write's text
    QString local_path;   // the file it was to be written from
    bool old_kept = false;   // the archive had an entry of that name, and keeps it
    bool operator==(const UnwrittenPending&) const = default;
};

// Archive paths compare with "\" read as "/" and without regard to case (full case folding).
QString _pending_archive_key(const QString& archive_path);

// Whether the entry belongs to that library (the same file however spelled).
bool _pending_belongs_to(const PendingArchiveFile& entry, const QString& library_path);

// The latest pending entry of that library for the archive path: (true, its local path, which may be
// empty or name a file that is gone) or (false, ""). Quiet; touches no file.
std::pair<bool, QString> _pending_libx_file_state(const PendingArchiveFiles& pending, const QString& library_path,
                                                  const QString& archive_path);

// The local path of the first pending file of that library and archive path (lower-cased, "\" as "/")
// whose file exists, passing over entries whose file is missing; the empty text when there is none.
// Reports its search in "[3D Viewer] " console lines.
QString _find_in_pending_files(const PendingArchiveFiles& pending, const QString& library_path,
                               const QString& archive_path);

// Drops every pending file of the library (disconnected, replaced by a new load, or rewritten).
void _drop_pending_files_of(PendingArchiveFiles& pending, const QString& library_path);

} // namespace kolmo
