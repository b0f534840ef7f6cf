/*
 * Turns system error numbers and Qt file errors into the Russian texts the user reads. A number
 * takes two paths: cause_of sorts it into a platform-neutral Cause, from which a phrase for
 * writing or reading is chosen, and system_error_text gives the detailed wording that with_detail
 * puts in parentheses after it. os_error_of packs the number and wording of a failed device call
 * into an OsError, whose cause() later adds the phrase for a given folder. The number comes from
 * errno or GetLastError, so it has to be fetched right after the failed call, before another call
 * replaces it.
 */
#include "files/file_failure_text.h"

#include "files/file_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace kolmo {

namespace {

// What the texts distinguish, the same on every platform. A new value needs a phrase in
// _file_failure_cause; _read_failure_cause sends whatever it does not name to its general text.
enum class Cause { NoSpace, NoRights, ReadOnlyDisk, TooLarge, Busy, NoFolder, Exists, IsFolder, InputOutput, Other };

// Sorts an errno value, or a Windows error code on Windows. An unlisted number, 0 included,
// becomes Other.
Cause cause_of(int code) {
#ifdef _WIN32
    switch (code) {
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return Cause::NoSpace;
    case ERROR_ACCESS_DENIED: return Cause::NoRights;
    case ERROR_WRITE_PROTECT: return Cause::ReadOnlyDisk;
    case ERROR_FILE_TOO_LARGE: return Cause::TooLarge;
    case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: return Cause::Busy;
    case ERROR_PATH_NOT_FOUND: return Cause::NoFolder;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return Cause::Exists;
    case ERROR_DIRECTORY_NOT_SUPPORTED: return Cause::IsFolder;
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
    // ENOTDIR means that a part of the path is not a folder, so for the user the folder is missing
    // just as with ENOENT.
    case ENOENT: case ENOTDIR: return Cause::NoFolder;
    case EEXIST: return Cause::Exists;
    case EISDIR: return Cause::IsFolder;
    case EIO: return Cause::InputOutput;
    default: return Cause::Other;
    }
#endif
}

// Full means less than 64 KiB (65536 bytes) available to this user. A folder whose volume cannot
// be determined counts as not full, so the cause found from the number stands.
bool disk_full(const QString& folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.isReady() && storage.bytesAvailable() < (qint64(1) << 16);
}

QString folder_shown(const QString& folder) { return QDir::toNativeSeparators(QDir::cleanPath(folder)); }

// Builds "<head><cause> (<detail>)" and leaves the parentheses out when there is no detail.
QString with_detail(const QString& head, const QString& cause, const QString& detail) {
    return detail.isEmpty() ? head + cause : head + cause + QStringLiteral(" (") + detail + QStringLiteral(")");
}

} // namespace

QString _file_failure_cause(int code, const QString& folder) {
    Cause cause = cause_of(code);
    // A full disk may surface as a general or an input/output error, so the free space is looked
    // at for these two alone: EIO with 10 KiB left is told as no space. A more exact cause, such
    // as missing rights, is kept even on a full disk.
    if ((cause == Cause::Other || cause == Cause::InputOutput) && disk_full(folder))
        cause = Cause::NoSpace;
    switch (cause) {
    case Cause::NoSpace: return QStringLiteral("нет места на диске");
    case Cause::NoRights: return QStringLiteral("нет прав на запись в папку ") + folder_shown(folder);
    case Cause::ReadOnlyDisk: return QStringLiteral("диск доступен только для чтения");
    case Cause::TooLarge: return QStringLiteral("файл превысил допустимый размер");
    case Cause::Busy: return QStringLiteral("файл занят другой программой");
    case Cause::NoFolder: return QStringLiteral("папка не найдена: ") + folder_shown(folder);
    case Cause::Exists: return QStringLiteral("это имя в папке уже занято");
    case Cause::IsFolder: return QStringLiteral("под этим именем — папка, а не файл");
    case Cause::InputOutput: return QStringLiteral("ошибка ввода-вывода");
    case Cause::Other: break;
    }
    return QStringLiteral("ошибка файловой системы");
}

// The same numbers told from a reader's side: ENOENT is a missing file here, while
// _file_failure_cause tells it as a missing folder. Causes that concern writing, such as a full
// disk, get the general text.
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

// An empty result means that path is a regular file. The status comes from the caller, so one who
// already has it need not look the file up again.
QString _not_a_file_reason(const QString& path, const std::optional<FileStatus>& status) {
    if (status && status->regular)
        return QString();
    const QString shown = QDir::toNativeSeparators(path);
    // Something stands there, but it is not a regular file: a folder, for example.
    if (status)
        return QStringLiteral("это не файл: ") + shown;
    // Without a status the path is queried again for its error number. Missing rights are told
    // apart, because the file may well exist; any other number is reported as a file not found.
    if (const int code = file_status_error(path); cause_of(code) == Cause::NoRights)
        return with_detail(QStringLiteral("нет доступа: "), shown, system_error_text(code));
    return QStringLiteral("файл не найден: ") + shown;
}

// Tells why following a path stopped at the place described by at. A refusal already carries its
// finished Russian text and goes out unchanged; otherwise the text is made from the error number
// and the path where the walk stopped.
QString _walk_break_cause(const LinkChainBreak& at) {
    if (!at.refusal.isEmpty())
        return at.refusal;
#ifdef _WIN32
    const bool loop = at.code == ERROR_CANT_RESOLVE_FILENAME;
#else
    // Tested by number, since cause_of has no group for link loops and returns Other for them.
    const bool loop = at.code == ELOOP;
#endif
    const Cause cause = cause_of(at.code);
    QString head;
    // A loop reached through a link is told as a link whose target is missing, since it leads to
    // no file. A loop with at.linked unset falls through to the last branch and gets the general
    // file system text.
    if (cause == Cause::NoFolder || (loop && at.linked))
        head = at.linked ? QStringLiteral("файл, на который указывает ссылка, не найден: ") : QStringLiteral("файл не найден: ");
    else if (cause == Cause::NoRights)
        head = QStringLiteral("нет доступа: ");
    else if (cause == Cause::IsFolder)
        head = QStringLiteral("это не файл: ");
    else
        head = _read_failure_cause(at.code) + QStringLiteral(": ");
    return with_detail(head, QDir::toNativeSeparators(at.at), system_error_text(at.code));
}

namespace {

// The call on f that just failed, told as "<head><cause> (<system text>)"; Qt's own kind of error
// where the system left no number.
QString read_failure(const QString& head, const QFileDevice& f) {
    // Taken before the calls below, which may change the system's number themselves.
    const OsError e = os_error_of(f);
#ifndef _WIN32
    // An open of the same file again that found another file under its name (same_file_opener,
    // HeldFile::reopener): the file was replaced while it was read.
    if (e.code() == ESTALE)
        return head + QStringLiteral("файл изменился во время чтения");
#endif
    // Qt can refuse an open by itself and leave no system number; its PermissionsError then still
    // yields "no access" instead of the general text.
    const QString cause = e.code() == 0 && f.error() == QFileDevice::PermissionsError ? QStringLiteral("нет доступа")
                                                                                      : _read_failure_cause(e.code());
    return with_detail(head, cause, e.message());
}

} // namespace

// For a file already found missing. The path is queried once more, because a folder closed to the
// user also makes a file look absent; only then does the text speak of access. The path is printed
// as passed, so the caller chooses its separators.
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

// With an empty head the text starts at the cause, ready to follow a caller's own head. The folder
// is both named in the text and checked for free space.
QString OsError::cause(const QString& folder) const { return with_detail(QString(), _file_failure_cause(code(), folder), message()); }

// cause() is virtual: an OsError combines phrase and system text for the library's folder, while a
// swapped or refused file returns its own message and ignores the folder.
QString _save_failure_text(const QString& library, const FileError& e) {
    return QStringLiteral("Не удалось сохранить библиотеку ") + QDir::toNativeSeparators(library) + QStringLiteral(": ") +
           e.cause(QFileInfo(library).absolutePath());
}

QString _swapped_file_cause(const QString& file) {
    return QStringLiteral("файл «%1» подменили во время записи (имя ведёт теперь к другому файлу); ничего не заменено")
        .arg(QDir::toNativeSeparators(file));
}

// Both names go into one arg() call, which fills the markers in a single pass. With two chained
// calls a target named "a%2" would have its own "%2" replaced by the temporary file's name.
QString _swapped_at_rename_cause(const QString& temp, const QString& target) {
    return QStringLiteral("под именем «%1» теперь стоит не записанный файл: «%2» подменили в миг замены")
        .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(temp));
}

QString _workbook_failure_text(const QString& workbook, const FileError& e) {
    return QStringLiteral("Не удалось записать книгу XLSX «%1»: ").arg(QDir::toNativeSeparators(workbook)) +
           e.cause(QFileInfo(workbook).absolutePath());
}

// The cause is told for the backup folder, not the library's: that is where the write failed, so
// its rights and free space matter. It takes an OsError because it needs the number itself.
QString _backup_failure_text(const QString& library, const QString& folder, const OsError& e) {
    return with_detail(QStringLiteral("Не удалось создать резервную копию библиотеки ") +
                           QDir::toNativeSeparators(library) + QStringLiteral(" в папке ") + folder_shown(folder) +
                           QStringLiteral(": "),
                       _file_failure_cause(e.code(), folder), e.message());
}

// The calling thread's last error number. A successful call need not reset it, so the value has a
// meaning only directly after a call that failed.
int last_system_error() {
#ifdef _WIN32
    return int(GetLastError());
#else
    return errno;
#endif
}

namespace {

// One row of the table below; the text is a UTF-16 literal that lives as long as the program.
struct SystemText {
    int code;
    const char16_t* text;
};

// The system's own texts, in Russian whatever the system's language: they reach the user inside
// the messages above. The first entry of a code counts (some systems give two names one number).
#ifdef _WIN32
constexpr SystemText SYSTEM_TEXTS[] = {
    {ERROR_FILE_NOT_FOUND, u"Файл не найден"},
    {ERROR_PATH_NOT_FOUND, u"Путь не найден"},
    {ERROR_TOO_MANY_OPEN_FILES, u"Слишком много открытых файлов"},
    {ERROR_ACCESS_DENIED, u"Отказано в доступе"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Недостаточно памяти"},
    {ERROR_OUTOFMEMORY, u"Недостаточно памяти"},
    {ERROR_NOT_SAME_DEVICE, u"Файл нельзя переместить на другой диск"},
    {ERROR_WRITE_PROTECT, u"Диск защищён от записи"},
    {ERROR_NOT_READY, u"Устройство не готово"},
    {ERROR_CRC, u"Ошибка данных (CRC)"},
    {ERROR_WRITE_FAULT, u"Ошибка записи на устройство"},
    {ERROR_READ_FAULT, u"Ошибка чтения с устройства"},
    {ERROR_SHARING_VIOLATION, u"Файл занят другим процессом"},
    {ERROR_LOCK_VIOLATION, u"Часть файла заблокирована другим процессом"},
    {ERROR_HANDLE_DISK_FULL, u"Диск заполнен"},
    {ERROR_DISK_FULL, u"Недостаточно места на диске"},
    {ERROR_FILE_EXISTS, u"Файл уже существует"},
    {ERROR_ALREADY_EXISTS, u"Файл уже существует"},
    {ERROR_INVALID_NAME, u"Недопустимое имя файла или папки"},
    {ERROR_DIR_NOT_EMPTY, u"Папка не пуста"},
    {ERROR_BUSY, u"Устройство или ресурс занято"},
    {ERROR_FILENAME_EXCED_RANGE, u"Слишком длинное имя файла"},
    {ERROR_FILE_TOO_LARGE, u"Файл слишком велик"},
    {ERROR_DIRECTORY, u"Неверное имя папки"},
    {ERROR_CANT_RESOLVE_FILENAME, u"Имя файла не удаётся разрешить: слишком много символических ссылок"},
};
#else
constexpr SystemText SYSTEM_TEXTS[] = {
    {EPERM, u"Операция не позволена"},
    {ENOENT, u"Нет такого файла или папки"},
    {EINTR, u"Операция прервана"},
    {EIO, u"Ошибка ввода-вывода"},
    {ENXIO, u"Нет такого устройства или адреса"},
    {EBADF, u"Неверный дескриптор файла"},
    {EAGAIN, u"Ресурс временно недоступен"},
    {ENOMEM, u"Недостаточно памяти"},
    {EACCES, u"Отказано в доступе"},
    {EBUSY, u"Устройство или ресурс занято"},
    {EEXIST, u"Файл существует"},
    {EXDEV, u"Файл нельзя переместить на другую файловую систему"},
    {ENODEV, u"Нет такого устройства"},
    {ENOTDIR, u"Это не папка"},
    {EISDIR, u"Это папка"},
    {EINVAL, u"Недопустимый аргумент"},
    {ENFILE, u"Слишком много открытых файлов в системе"},
    {EMFILE, u"Слишком много открытых файлов"},
    {ETXTBSY, u"Исполняемый файл занят"},
    {EFBIG, u"Файл слишком велик"},
    {ENOSPC, u"На устройстве не осталось свободного места"},
    {EROFS, u"Файловая система доступна только для чтения"},
    {EMLINK, u"Слишком много ссылок"},
    {ENAMETOOLONG, u"Слишком длинное имя файла"},
    {ENOTEMPTY, u"Папка не пуста"},
    {ELOOP, u"Слишком много уровней символических ссылок"},
    {EDQUOT, u"Превышена дисковая квота"},
    {ESTALE, u"Устаревший дескриптор файла"},
    {EOPNOTSUPP, u"Операция не поддерживается"},
    {ENOTSUP, u"Операция не поддерживается"},
    {ETIMEDOUT, u"Время ожидания истекло"},
};
#endif

// Qt's own kind of failure, where the system left no number.
QString device_failure_text(const QIODevice& device) {
    // Null for a device that is not a file, which then gets the general text at the end.
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    switch (file ? file->error() : QFileDevice::UnspecifiedError) {
    case QFileDevice::ReadError: return QStringLiteral("Ошибка чтения файла");
    case QFileDevice::WriteError: return QStringLiteral("Ошибка записи файла");
    case QFileDevice::FatalError: return QStringLiteral("Неустранимая ошибка файла");
    case QFileDevice::ResourceError: return QStringLiteral("Недостаточно ресурсов");
    case QFileDevice::OpenError: return QStringLiteral("Файл не удалось открыть");
    case QFileDevice::AbortError: return QStringLiteral("Операция прервана");
    case QFileDevice::TimeOutError: return QStringLiteral("Время ожидания истекло");
    case QFileDevice::RemoveError: return QStringLiteral("Файл не удалось удалить");
    case QFileDevice::RenameError: return QStringLiteral("Файл не удалось переименовать");
    case QFileDevice::PositionError: return QStringLiteral("Не удалось перейти к месту в файле");
    case QFileDevice::ResizeError: return QStringLiteral("Не удалось изменить размер файла");
    case QFileDevice::PermissionsError: return QStringLiteral("Нет доступа");
    case QFileDevice::CopyError: return QStringLiteral("Файл не удалось скопировать");
    // Reached after a failure, so even NoError must yield a text and not an empty string.
    case QFileDevice::NoError:
    case QFileDevice::UnspecifiedError: break;
    }
    return QStringLiteral("Ошибка ввода-вывода");
}

} // namespace

// Finds the Russian wording of a number, and for an unlisted one builds a text around the number.
// The result is never empty, so a message made with it always has its detail.
QString system_error_text(int code) {
    // A linear search accepts two names with one value, as EOPNOTSUPP and ENOTSUP have on Linux; a
    // switch would not compile with them.
    for (const SystemText& known : SYSTEM_TEXTS)
        if (known.code == code)
            return QString::fromUtf16(known.text);
    if (code == 0)
        return QStringLiteral("Неизвестная ошибка");
    // A rare number: told as such, with the system's own words for whoever looks it up.
#ifdef _WIN32
    wchar_t* buf = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buf, which is
    // why a pointer to the pointer is passed under a cast. If the call fails, buf stays null.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
    // Trimmed because system messages end with a line break, which would split the sentence.
    const QString own = buf ? QString::fromWCharArray(buf).trimmed() : QString();
    // The buffer came from the system's local heap and must be freed there; null is accepted.
    LocalFree(buf);
#else
    // strerror answers in the locale's encoding, hence fromLocal8Bit.
    const QString own = QString::fromLocal8Bit(std::strerror(code));
#endif
    // Number 71 with the system text "Protocol error" gives "Системная ошибка 71 (Protocol
    // error)"; without a system text the part in parentheses is left out.
    const QString head = QStringLiteral("Системная ошибка %1").arg(code);
    return own.isEmpty() ? head : head + QStringLiteral(" (") + own + QLatin1Char(')');
}

QString system_error_text(const std::error_code& ec) {
    // The table is consulted for these two categories alone. Others number their errors in their
    // own way, and the same value there may mean something quite different, so just the number is
    // shown.
    if (ec.category() == std::system_category() || ec.category() == std::generic_category())
        return system_error_text(ec.value());
    return QStringLiteral("Ошибка файловой системы (код %1)").arg(ec.value());
}

// Call it directly after the failed operation, before anything else that may set the system's
// number. When that number is 0 the text comes from Qt's kind of error, and the OsError keeps code
// 0, by which read_failure knows to ask Qt about permissions.
OsError os_error_of(const QIODevice& device) {
    const int code = last_system_error();
    return OsError(code != 0 ? system_error_text(code) : device_failure_text(device), code);
}

} // namespace kolmo
