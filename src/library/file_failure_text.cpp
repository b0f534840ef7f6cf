/*
 * Turns system error numbers into Russian messages for failed opening, reading, saving and backup.
 * A number is first reduced to a Cause, which the writing side and the reading side then word
 * differently. The full messages put a head with the path before the cause and the system's own
 * text in parentheses after it. The last error number lives in per-thread system state, so it has
 * to be fetched right after the failed call, before another call overwrites it.
 */
#include "library/file_failure_text.h"

#include "library/file_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace kolmo {

namespace {

enum class Cause { NoSpace, NoRights, ReadOnlyDisk, TooLarge, Busy, NoFolder, InputOutput, Other };

// Numbers without a wording of their own become Other, and so does 0, which stands for "the system
// left no number".
Cause cause_of(int code) {
#ifdef _WIN32
    switch (code) {
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return Cause::NoSpace;
    case ERROR_ACCESS_DENIED: return Cause::NoRights;
    case ERROR_WRITE_PROTECT: return Cause::ReadOnlyDisk;
    case ERROR_FILE_TOO_LARGE: return Cause::TooLarge;
    case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: return Cause::Busy;
    case ERROR_PATH_NOT_FOUND: return Cause::NoFolder;
    case ERROR_CRC: case ERROR_READ_FAULT: case ERROR_WRITE_FAULT: return Cause::InputOutput;
    default: return Cause::Other;
    }
#else
    switch (code) {
    case ENOSPC: case EDQUOT: return Cause::NoSpace;
    case EACCES: case EPERM: return Cause::NoRights;
    case EROFS: return Cause::ReadOnlyDisk;
    case EFBIG: return Cause::TooLarge;
    case EBUSY: case ETXTBSY: return Cause::Busy;
    case ENOENT: case ENOTDIR: return Cause::NoFolder;
    case EIO: return Cause::InputOutput;
    default: return Cause::Other;
    }
#endif
}

// Less than 64 KiB free (1 << 16 bytes) counts as full. A volume that cannot be queried counts as
// not full, so a failed query never puts the blame on space.
bool disk_full(const QString& folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.isReady() && storage.bytesAvailable() < (qint64(1) << 16);
}

QString folder_shown(const QString& folder) { return QDir::toNativeSeparators(QDir::cleanPath(folder)); }

QString with_detail(const QString& head, const QString& cause, const QString& detail) {
    return detail.isEmpty() ? head + cause : head + cause + QStringLiteral(" (") + detail + QStringLiteral(")");
}

} // namespace

QString _file_failure_cause(int code, const QString& folder) {
    Cause cause = cause_of(code);
    // Only the vague causes are checked against the disk: an I/O error on a full disk is told as
    // lack of space, while a definite cause such as NoRights stands however little space is left.
    if ((cause == Cause::Other || cause == Cause::InputOutput) && disk_full(folder))
        cause = Cause::NoSpace;
    switch (cause) {
    case Cause::NoSpace: return QStringLiteral("нет места на диске");
    case Cause::NoRights: return QStringLiteral("нет прав на запись в папку ") + folder_shown(folder);
    case Cause::ReadOnlyDisk: return QStringLiteral("диск доступен только для чтения");
    case Cause::TooLarge: return QStringLiteral("файл превысил допустимый размер");
    case Cause::Busy: return QStringLiteral("файл занят другой программой");
    case Cause::NoFolder: return QStringLiteral("папка не найдена: ") + folder_shown(folder);
    case Cause::InputOutput: return QStringLiteral("ошибка ввода-вывода");
    case Cause::Other: break;
    }
    return QStringLiteral("ошибка файловой системы");
}

// The same number reads differently here: ENOENT means the file is missing, not its folder. Causes
// that matter to writing, such as NoSpace or ReadOnlyDisk, fall to the general text.
QString _read_failure_cause(int code) {
    switch (cause_of(code)) {
    case Cause::NoRights: return QStringLiteral("нет доступа");
    case Cause::NoFolder: return QStringLiteral("файл не найден");
    case Cause::Busy: return QStringLiteral("файл занят другой программой");
    case Cause::InputOutput: return QStringLiteral("ошибка ввода-вывода");
    default: return QStringLiteral("ошибка файловой системы");
    }
}

QString _not_a_file_reason(const QString& path) { return _not_a_file_reason(path, file_status(path)); }

// An empty result means the path is a regular file. The status comes from the caller; only when it
// is absent is the path looked at again, for the error number. If the file has appeared in
// between, that number is 0 and the answer is still "not found".
QString _not_a_file_reason(const QString& path, const std::optional<FileStatus>& status) {
    if (status && status->regular)
        return QString();
    const QString shown = QDir::toNativeSeparators(path);
    if (status)
        return QStringLiteral("это не файл: ") + shown;
    if (const int code = file_status_error(path); cause_of(code) == Cause::NoRights)
        return with_detail(QStringLiteral("нет доступа: "), shown, system_error_text(code));
    return QStringLiteral("файл не найден: ") + shown;
}

namespace {

// The call on f that just failed, told as "<head><cause> (<system text>)"; Qt's own kind of error
// where the system left no number.
QString read_failure(const QString& head, const QFileDevice& f) {
    const OsError e = os_error_of(f);
    // With no number, cause_of would give Other and the general text, so Qt's PermissionsError is
    // the one sign left that access was denied.
    const QString cause = e.code() == 0 && f.error() == QFileDevice::PermissionsError ? QStringLiteral("нет доступа")
                                                                                      : _read_failure_cause(e.code());
    return with_detail(head, cause, e.message());
}

} // namespace

QString _missing_file_text(const QString& path) {
    const int code = file_status_error(path);
    if (cause_of(code) == Cause::NoRights)
        return with_detail(QStringLiteral("Не удалось открыть файл %1: ").arg(path), QStringLiteral("нет доступа"),
                           system_error_text(code));
    return QStringLiteral("Файл не найден: %1").arg(path);
}

QString _open_failure_text(const QString& path, const QFileDevice& f) {
    return read_failure(QStringLiteral("Не удалось открыть файл %1: ").arg(path), f);
}

QString _read_failure_text(const QString& path, const QFileDevice& f) {
    return read_failure(QStringLiteral("Не удалось прочитать файл %1: ").arg(path), f);
}

// The library's own folder serves twice: it is named in the message where the cause is about
// rights or a missing folder, and its disk is the one checked for space. ENOSPC for /a/b.x gives
// "Не удалось сохранить библиотеку /a/b.x: нет места на диске (…)", with the system's text in the
// parentheses.
QString _save_failure_text(const QString& library, const OsError& e) {
    const QString folder = QFileInfo(library).absolutePath();
    return with_detail(QStringLiteral("Не удалось сохранить библиотеку ") + QDir::toNativeSeparators(library) +
                           QStringLiteral(": "),
                       _file_failure_cause(e.code(), folder), e.message());
}

// Here the cause is worked out for the backup folder, not the library's, since the two can be on
// different disks with different rights.
QString _backup_failure_text(const QString& library, const QString& folder, const OsError& e) {
    return with_detail(QStringLiteral("Не удалось создать резервную копию библиотеки ") +
                           QDir::toNativeSeparators(library) + QStringLiteral(" в папке ") + folder_shown(folder) +
                           QStringLiteral(": "),
                       _file_failure_cause(e.code(), folder), e.message());
}

int last_system_error() {
#ifdef _WIN32
    return int(GetLastError());
#else
    return errno;
#endif
}

QString system_error_text(int code) {
#ifdef _WIN32
    wchar_t* buf = nullptr;
    // The system allocates the buffer, so it has to go back through LocalFree, which accepts null.
    // IGNORE_INSERTS keeps messages with placeholders from failing for want of arguments. If there
    // is no message, buf stays null and the bare number is shown.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
    QString text = buf ? QString::fromWCharArray(buf).trimmed() : QStringLiteral("Ошибка %1").arg(code);
    LocalFree(buf);
    return text;
#else
    return QString::fromLocal8Bit(std::strerror(code));
#endif
}

OsError os_error_of(const QFileDevice& f) {
    // Read before anything else here, as building strings may change the last error. Only when it
    // is 0 does Qt's own text stand in.
    const int code = last_system_error();
    return OsError(code != 0 ? system_error_text(code) : f.errorString(), code);
}

} // namespace kolmo
