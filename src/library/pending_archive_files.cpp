#include "library/pending_archive_files.h"

#include "app/text.h"
#include "library/library_backups.h"

#include <QFileInfo>

namespace kolmo {

QString _pending_archive_key(const QString& archive_path) {
    QString p = archive_path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return casefold(p);
}

bool _pending_belongs_to(const PendingArchiveFile& entry, const QString& library_path) {
    return !entry.library_path.isEmpty() && !library_path.isEmpty() &&
           _normalized_library_path(entry.library_path) == _normalized_library_path(library_path);
}

QString _find_in_pending_files(const PendingArchiveFiles& pending, const QString& library_path,
                               const QString& archive_path) {
    const QString key = _pending_archive_key(archive_path);
    for (const auto& p : pending)
        if (_pending_belongs_to(p, library_path) && _pending_archive_key(p.archive_path) == key)
            return QFileInfo::exists(p.local_path) ? p.local_path : QString();
    return QString();
}

void _drop_pending_files_of(PendingArchiveFiles& pending, const QString& library_path) {
    pending.removeIf([&](const PendingArchiveFile& p) { return _pending_belongs_to(p, library_path); });
}

} // namespace kolmo
