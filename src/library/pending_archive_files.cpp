/*
 * Looks up and drops the files staged for library archives in one list that all libraries share.
 * Each function first narrows the list to one library by its normalised path. The two lookups
 * differ on purpose of result: _pending_libx_file_state takes the latest entry whatever its local
 * path, while _find_in_pending_files takes the first whose file exists on disk.
 */
#include "library/pending_archive_files.h"

#include "app/text.h"
#include "files/library_backups.h"
#include "library/console.h"

#include <QFileInfo>
#include <QHash>

namespace kolmo {

namespace {

// Lower-casing only, where _pending_archive_key folds case fully: "ß" and "ss" are equal there but
// differ here.
QString find_key(const QString& archive_path) {
    QString p = lower(archive_path);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

} // namespace

QString _pending_archive_key(const QString& archive_path) {
    QString p = archive_path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return casefold(p);
}

// An empty path on either side never matches, so an entry without a library belongs to none.
bool _pending_belongs_to(const PendingArchiveFile& entry, const QString& library_path) {
    return !entry.library_path.isEmpty() && !library_path.isEmpty() &&
           _normalized_library_path(entry.library_path) == _normalized_library_path(library_path);
}

std::pair<bool, QString> _pending_libx_file_state(const PendingArchiveFiles& pending, const QString& library_path,
                                                  const QString& archive_path) {
    const QString wanted = _pending_archive_key(archive_path);
    // Walks from the end because a later entry for the same path overrides earlier ones. If a file
    // was staged and its removal was recorded afterwards, the answer is true with an empty path,
    // which a caller must tell apart from false.
    for (qsizetype i = pending.size() - 1; i >= 0; --i) {
        const PendingArchiveFile& p = pending[i];
        if (_pending_belongs_to(p, library_path) && _pending_archive_key(p.archive_path) == wanted)
            return {true, p.local_path};
    }
    return {false, QString()};
}

QString _find_in_pending_files(const PendingArchiveFiles& pending, const QString& library_path,
                               const QString& archive_path) {
    // Holds pointers into pending, valid because the list is not changed during the search.
    QList<const PendingArchiveFile*> own;
    for (const auto& p : pending)
        if (_pending_belongs_to(p, library_path))
            own.append(&p);
    if (own.isEmpty()) {
        console_line(QStringLiteral("[3D Viewer] pending_libx_files пуст"));
        return QString();
    }
    const QString search_path = find_key(archive_path);
    console_line(QStringLiteral("[3D Viewer] Ищем в pending: ") + search_path + QStringLiteral(" (всего ") +
                 QString::number(own.size()) + QStringLiteral(" файлов)"));
    for (const PendingArchiveFile* p : own) {
        if (find_key(p->archive_path) != search_path)
            continue;
        // An entry with an empty path or a vanished file does not end the search; a later one for
        // the same archive path may still serve.
        if (!p->local_path.isEmpty() && QFileInfo::exists(p->local_path)) {
            console_line(QStringLiteral("[3D Viewer] Найден в pending: ") + p->local_path);
            return p->local_path;
        }
        console_line(QStringLiteral("[3D Viewer] Найден в pending, но файл не существует: ") + p->local_path);
    }
    QStringList first;
    // At most five names are listed, which keeps the console line short for a large import.
    for (qsizetype i = 0; i < own.size() && i < 5; ++i)
        first.append(own[i]->archive_path);
    console_line(QStringLiteral("[3D Viewer] Не найден в pending. Доступные: ") + console_quoted_list(first));
    return QString();
}

void _drop_pending_files_of(PendingArchiveFiles& pending, const QString& library_path) {
    if (library_path.isEmpty())
        return;
    // As _pending_belongs_to, each spelling of a library normalised once: an import's thousands of
    // entries share one.
    const QString key = _normalized_library_path(library_path);
    QHash<QString, bool> belongs;
    pending.removeIf([&](const PendingArchiveFile& p) {
        // Entries that name no library are kept, just as _pending_belongs_to would not match them.
        if (p.library_path.isEmpty())
            return false;
        // The cache is keyed by the spelling as stored, so two spellings of one library are each
        // normalised once and give the same answer.
        auto it = belongs.constFind(p.library_path);
        if (it == belongs.constEnd())
            it = belongs.insert(p.library_path, _normalized_library_path(p.library_path) == key);
        return *it;
    });
}

} // namespace kolmo
