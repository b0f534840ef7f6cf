#include "library/new_file_write.h"

#include "app/error.h"
#include "library/file_failure_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kolmo {

namespace {

// "<path>: <Russian cause> (<system text>)".
QString failure_text(const QString& path, const QFileDevice& file) {
    const OsError e = os_error_of(file);
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") +
           _file_failure_cause(e.code(), QFileInfo(path).absolutePath()) + QStringLiteral(" (") + e.message() +
           QLatin1Char(')');
}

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

FileStamp file_stamp(const QString& path) {
    const QFileInfo info(path);
    return {info.permissions(), info.lastRead(), info.lastModified()};
}

// A file left part-written did not exist before the call, so it goes again: a truncated model must
// not stay in the library.
void write_whole_file(const QString& path, const QByteArray& data, const std::optional<FileStamp>& stamp) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Не удалось создать папку для ") + QDir::toNativeSeparators(path));
    QFile file(path);
    // NewOnly creates exclusively: whatever stands at the name, a link included, refuses the open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Error(failure_text(path, file));
    const bool written = file.write(data) == data.size() && file.flush();
    if (!written) {
        const QString text = failure_text(path, file);
        file.close();
        QFile::remove(path);
        throw Error(text);
    }
    if (stamp)
        take_stamp(file, *stamp);   // after the last byte is flushed, which would set the time anew
    file.close();
    if (file.error() != QFileDevice::NoError) {
        const QString text = failure_text(path, file);
        QFile::remove(path);
        throw Error(text);
    }
}

} // namespace kolmo
