/*
 * Opens archives through one process-wide, mutex-guarded list of central directories already read.
 * The openings obtain a file status, and open_known offers the reader a directory only when both
 * path and status match a remembered one. If the reader comes back with a different directory,
 * that one is stored in its place. Saving code can also put in or drop a path's directory
 * directly.
 */
#include "library/zip_directory_cache.h"

#include "files/file_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>

namespace kolmo::zip {

namespace {

constexpr qsizetype KEPT_ARCHIVES = 8;

struct Remembered {
    QString key;
    FileStatus status;
    std::shared_ptr<const ZipDirectory> directory;
};

struct Cache {
    QMutex mutex;
    QList<Remembered> archives;   // most recently opened first
};

Cache& cache() {
    static Cache c;
    return c;
}

// Makes the path absolute and clean, so a/../b.zip and b.zip share one key; symbolic links are not
// resolved.
QString key_of(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Removing the key first leaves one directory per path at most; a ninth path pushes out the last
// in the list.
void keep(const QString& key, const FileStatus& status, std::shared_ptr<const ZipDirectory> directory) {
    Cache& c = cache();
    const QMutexLocker lock(&c.mutex);
    c.archives.removeIf([&](const Remembered& r) { return r.key == key; });
    c.archives.prepend({key, status, std::move(directory)});
    if (c.archives.size() > KEPT_ARCHIVES)
        c.archives.removeLast();
}

} // namespace

namespace {

std::expected<std::unique_ptr<ZipReader>, QString> open_known(const QString& path, const FileStatus& status,
                                                             std::function<int()> opener) {
    const QString key = key_of(path);
    Cache& c = cache();
    std::shared_ptr<const ZipDirectory> known;
    {
        // Only the lookup is locked, not the file reading below; the shared pointer keeps the
        // directory alive if another thread drops it meanwhile.
        const QMutexLocker lock(&c.mutex);
        for (const Remembered& r : std::as_const(c.archives))
            if (r.key == key && r.status == status)
                known = r.directory;
    }
    auto opened = ZipReader::open(path, known, std::move(opener));
    // The same pointer coming back means the list already holds this directory, so nothing is
    // stored.
    if (!opened || (known && (*opened)->directory() == known))
        return opened;
    keep(key, status, (*opened)->directory());
    return opened;
}

} // namespace

std::expected<std::unique_ptr<ZipReader>, QString> open_archive(const QString& path) {
    // The status is taken before the reading: a change made meanwhile then shows at the next open.
    const std::optional<FileStatus> status = file_status(path);
    if (!status || !status->regular)
        return ZipReader::open(path);
    return open_known(path, *status, nullptr);
}

std::expected<std::unique_ptr<ZipReader>, QString> open_archive(const HeldFile& file) {
    return open_known(file.path(), file.status().file, file.reopener());
}

std::expected<std::unique_ptr<ZipReader>, QString> open_archive_noting(const QString& path,
                                                                       std::optional<FileStatus>& noted) {
    noted = status_at_open(path);
    if (!noted || !noted->regular) {
        noted.reset();
        return ZipReader::open(path);  // told as missing or as no file
    }
    return open_known(path, *noted, same_file_opener(path, *noted));
}

void remember_archive_directory(const QString& path, std::shared_ptr<const ZipDirectory> directory) {
    // Call this after the replacement: earlier, the new directory would be paired with the old
    // file's status.
    const std::optional<FileStatus> status = file_status(path);
    if (!directory || !status || !status->regular) {
        forget_archive_directory(path);
        return;
    }
    keep(key_of(path), *status, std::move(directory));
}

void forget_archive_directory(const QString& path) {
    const QString key = key_of(path);
    Cache& c = cache();
    const QMutexLocker lock(&c.mutex);
    c.archives.removeIf([&](const Remembered& r) { return r.key == key; });
}

} // namespace kolmo::zip
