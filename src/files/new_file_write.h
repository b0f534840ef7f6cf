#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

namespace kolmo {

class HeldFolder;
class FileError;

// What a copy carries over from its source file: the permission bits and the access and
// modification times.
struct FileStamp {
    QFileDevice::Permissions permissions;
    QDateTime accessed;
    QDateTime modified;
};

// "<path>: <Russian cause> (<system text>)", the cause told for the file's folder; for a swap or a
// refused link, its own cause.
QString file_write_failure_text(const QString& path, const FileError& e);

// Creates the file name in the folder and writes it whole: never over anything already there, a
// symbolic link (a dangling one too), FIFO or device included, which are neither followed nor opened.
// The bytes are written under a temporary name beside it (create_write_temp's, infix ".kolmo_new_";
// those that killed writes of this name left, this user's, removed first) and renamed to name only
// when whole, so nothing ever stands part-written under name. The new file gets the stamp, where its
// file system keeps one, or without one a new file's mode (0666 less the umask). Throws Error with
// the file's path as shown (path) and the failure's cause (file_write_failure_text).
void create_new_file(const HeldFolder& folder, const QString& name, const QString& path, const QByteArray& data,
                     const std::optional<FileStamp>& stamp = std::nullopt);

// Tests only: called with the temporary file's path once its bytes are written, before the rename;
// an empty function sets none.
void _set_new_file_probe(std::function<void(const QString&)> probe);

} // namespace kolmo
