#include "library/new_file_write.h"

#include "app/error.h"
#include "library/file_failure_text.h"
#include "library/held_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kolmo {

namespace {

// Through the open file, never by its path, which another may have laid something else at by now.
// A file system that keeps no modes or times (FAT, some shares) keeps the copy as it made it.
void take_stamp(QFile& file, const FileStamp& stamp) {
    file.setPermissions(stamp.permissions);
    if (stamp.accessed.isValid())
        file.setFileTime(stamp.accessed, QFileDevice::FileAccessTime);
    if (stamp.modified.isValid())
        file.setFileTime(stamp.modified, QFileDevice::FileModificationTime);
}

} // namespace

QString file_write_failure_text(const QString& path, const FileError& e) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + e.cause(QFileInfo(path).absolutePath());
}

FileStamp file_stamp(const QString& path) {
    const QFileInfo info(path);
    return {info.permissions(), info.lastRead(), info.lastModified()};
}

// A file left part-written did not exist before the call, so it goes again: a truncated model must
// not stay in the library.
void create_new_file(const HeldFolder& folder, const QString& name, const QString& path, const QByteArray& data,
                     const std::optional<FileStamp>& stamp) {
    std::optional<HeldFile> file;
    try {
        file.emplace(HeldFile::create_new(folder, name));
    } catch (const OsError& e) {
        throw Error(file_write_failure_text(path, e));
    }
    QFile& out = file->device();
    QString failure;
    if (out.write(data) != data.size() || !out.flush())
        failure = file_write_failure_text(path, os_error_of(out));
    else if (stamp)
        take_stamp(out, *stamp);   // after the last byte is flushed, which would set the time anew
    if (failure.isEmpty())
        return;
    const FileIdentity identity = file->identity();
    file.reset();
    folder.remove_if_same(name, identity);
    throw Error(failure);
}

} // namespace kolmo
