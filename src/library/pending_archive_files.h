#pragma once
#include <QList>
#include <QString>

namespace kolmo {

// A model or document file staged for a library archive, written at that archive's next rewrite.
// It records its library, so a rewrite writes and removes only its own entries.
struct PendingArchiveFile {
    QString local_path;    // file on disk
    QString archive_path;  // full entry name as the producer gave it, "Content/..."
    QString library_path;  // the .libx it belongs to
    bool operator==(const PendingArchiveFile&) const = default;
};
using PendingArchiveFiles = QList<PendingArchiveFile>;

// Archive paths compare with "\" read as "/" and without regard to case.
QString _pending_archive_key(const QString& archive_path);

// Whether the entry belongs to that library (the same file however spelled).
bool _pending_belongs_to(const PendingArchiveFile& entry, const QString& library_path);

// The local path of the first pending file of that library and archive path whose file exists;
// the empty text when there is none.
QString _find_in_pending_files(const PendingArchiveFiles& pending, const QString& library_path,
                               const QString& archive_path);

// Drops every pending file of the library (disconnected, replaced by a new load, or rewritten).
void _drop_pending_files_of(PendingArchiveFiles& pending, const QString& library_path);

} // namespace kolmo
