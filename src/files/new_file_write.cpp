#include "files/new_file_write.h"

#include "app/error.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/held_folder.h"
#include "files/replacing_write.h"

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

std::function<void(const QString&)>& new_file_probe() {
    static std::function<void(const QString&)> probe;
    return probe;
}

// The temporary files of new files: ".<name>.kolmo_new_XXXXXX.tmp", as a replacing write names its own.
const QString NEW_FILE_INFIX = QStringLiteral(".kolmo_new_");

} // namespace

QString file_write_failure_text(const QString& path, const FileError& e) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + e.cause(QFileInfo(path).absolutePath());
}

// The bytes go under a temporary name beside the file and are renamed into place only when whole, so
// a write that fails or is killed part-way leaves nothing under the file's own name; one left by a
// killed run of this user's goes when the file is written again.
void create_new_file(const HeldFolder& folder, const QString& name, const QString& path, const QByteArray& data,
                     const std::optional<FileStamp>& stamp) {
    std::optional<HeldFile> file;
    try {
        file.emplace(create_write_temp(folder, name, NEW_FILE_INFIX));
    } catch (const OsError& e) {
        throw Error(file_write_failure_text(path, e));
    }
    QFile& out = file->device();
    QString failure;
    if (out.write(data) != data.size() || !out.flush())
        failure = file_write_failure_text(path, os_error_of(out));
    if (failure.isEmpty()) {
        try {
            if (stamp)
                take_stamp(out, *stamp);   // after the last byte is flushed, which would set the time anew
            else
                file->take_mode(std::nullopt);
            if (new_file_probe())
                new_file_probe()(file->path());
            folder.rename_new(file->name(), name);
            _note_own_folder_change(folder);
            return;
        } catch (const OsError& e) {
            failure = file_write_failure_text(path, e);
        }
    }
    const FileIdentity identity = file->identity();
    const QString temp = file->name();
    file.reset();
    if (folder.remove_if_same(temp, identity))
        _note_own_folder_change(folder);
    throw Error(failure);
}

void _set_new_file_probe(std::function<void(const QString&)> probe) { new_file_probe() = std::move(probe); }

} // namespace kolmo
