#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace kolmo {

// What a copy carries over from its source file: the permission bits and the access and
// modification times.
struct FileStamp {
    QFileDevice::Permissions permissions;
    QDateTime accessed;
    QDateTime modified;
};

// The stamp of the file at path (links followed).
FileStamp file_stamp(const QString& path);

// Creates the file's folder and writes the whole file as a new one: never over anything already
// there, a symbolic link (a dangling one too), FIFO or device included, which are neither followed
// nor opened. A stamp is given to the new file itself, where its file system keeps one. A file left
// part-written goes again. Throws with the path and the failure's cause.
void write_whole_file(const QString& path, const QByteArray& data, const std::optional<FileStamp>& stamp = std::nullopt);

} // namespace kolmo
