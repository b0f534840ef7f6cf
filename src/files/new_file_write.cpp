#include "files/new_file_write.h"

#include "app/error.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/held_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#ifndef _WIN32
#include <unistd.h>
#endif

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

// The temporary file for name, created exclusively, for this user alone until it takes its mode.
HeldFile create_temp_file(const HeldFolder& folder, const QString& name) {
    const QString fixed = QLatin1Char('.') + name + QStringLiteral(".kolmo_new.tmp");
    try {
        return HeldFile::create_new(folder, fixed, 0600);
    } catch (const OsError& e) {
        if (e.code() != EEXIST && e.code() != ENAMETOOLONG)
            throw;
        if (e.code() == EEXIST) {
            const std::optional<HeldStatus> st = folder.status_of(fixed);
#ifdef _WIN32
            const bool users = st.has_value();
#else
            const bool users = st && st->owner == quint32(::geteuid());
#endif
            if (users && st->file.regular && !st->link && folder.remove_if_same(fixed, st->identity))
                return HeldFile::create_new(folder, fixed, 0600);
        }
    }
    for (;;) {
        try {
            return HeldFile::create_new(
                folder, QStringLiteral(".kolmo_new_%1.tmp").arg(QRandomGenerator::global()->generate64(), 0, 36), 0600);
        } catch (const OsError& e) {
            if (e.code() != EEXIST)
                throw;
        }
    }
}

} // namespace

QString file_write_failure_text(const QString& path, const FileError& e) {
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + e.cause(QFileInfo(path).absolutePath());
}

// The bytes go under a temporary name beside the file and are renamed into place only when whole, so
// a write that fails or is killed part-way leaves nothing under the file's own name. The temporary
// name is fixed for the file: one left by a killed run of this user's goes when the file is written
// again; where another user holds the name, or it is too long, a name of the write's own is taken.
void create_new_file(const HeldFolder& folder, const QString& name, const QString& path, const QByteArray& data,
                     const std::optional<FileStamp>& stamp) {
    std::optional<HeldFile> file;
    try {
        file.emplace(create_temp_file(folder, name));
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
            return;
        } catch (const OsError& e) {
            failure = file_write_failure_text(path, e);
        }
    }
    const FileIdentity identity = file->identity();
    const QString temp = file->name();
    file.reset();
    folder.remove_if_same(temp, identity);
    throw Error(failure);
}

void _set_new_file_probe(std::function<void(const QString&)> probe) { new_file_probe() = std::move(probe); }

} // namespace kolmo
