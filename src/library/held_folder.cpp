/*
 * Works on the entries of one folder by name. On POSIX the folder is held by a descriptor and
 * entries are reached relative to it, so the object stays with the same folder even if its path is
 * renamed; on Windows it keeps an absolute path and joins names to it. A replacement file goes
 * through create_file, the caller's writing, settle_like and rename_over in that order, so that
 * its content is on disk before it takes the old name. Outcomes a caller can expect, such as a
 * missing entry, are mostly returned, and other failures are thrown as OsError.
 */
#include "library/held_folder.h"

#include "library/file_errors.h"
#include "library/file_failure_text.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kolmo {

namespace {

[[noreturn]] void throw_os(int code) { throw OsError(system_error_text(code), code); }

#ifndef _WIN32
QByteArray name_of(const QString& name) { return QFile::encodeName(name); }
#endif

} // namespace

#ifdef _WIN32

HeldFolder HeldFolder::open(const QString& path) {
    if (!QFileInfo(path).isDir())
        throw_os(ERROR_PATH_NOT_FOUND);
    return HeldFolder(QFileInfo(path).absoluteFilePath());
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept : path_(std::move(other.path_)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    path_ = std::move(other.path_);
    return *this;
}

HeldFolder::~HeldFolder() = default;

EntryKind HeldFolder::kind_of(const QString& name) const {
    const QFileInfo info(at(name));
    // Links are asked about first because exists() and isDir() follow them: a broken link would
    // pass for Missing and a link to a folder for Folder.
    if (info.isSymbolicLink() || info.isJunction())
        return EntryKind::Link;
    if (!info.exists())
        return EntryKind::Missing;
    return info.isDir() ? EntryKind::Folder : info.isFile() ? EntryKind::File : EntryKind::Other;
}

std::optional<HeldFolder> HeldFolder::folder(const QString& name) const {
    if (kind_of(name) != EntryKind::Folder)
        return std::nullopt;
    return HeldFolder(at(name));
}

bool HeldFolder::make_folder(const QString& name) const {
    if (CreateDirectoryW(reinterpret_cast<LPCWSTR>(at(name).utf16()), nullptr))
        return true;
    const int code = last_system_error();
    if (code == ERROR_ALREADY_EXISTS)
        return false;
    throw_os(code);
}

void HeldFolder::create_file(const QString& name, QFile& file) const {
    file.setFileName(at(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw os_error_of(file);
}

void HeldFolder::settle_like(QFile& file, const QString& model) const {
    Q_UNUSED(model);   // Windows keeps attributes on its own
    // flush() hands Qt's buffer to the system and FlushFileBuffers sends it on to the disk, so the
    // order matters.
    if (!file.flush() || !FlushFileBuffers(HANDLE(_get_osfhandle(file.handle()))))
        throw_os(last_system_error());
}

void HeldFolder::rename_over(const QString& from, const QString& to) const {
    const auto move = [&] {
        return MoveFileExW(reinterpret_cast<LPCWSTR>(at(from).utf16()), reinterpret_cast<LPCWSTR>(at(to).utf16()),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    };
    if (!move())
        throw_os(last_system_error());
}

bool HeldFolder::remove_entry(const QString& name) const {
    if (DeleteFileW(reinterpret_cast<LPCWSTR>(at(name).utf16())))
        return true;
    const int code = last_system_error();
    if (code == ERROR_FILE_NOT_FOUND)
        return false;
    throw_os(code);
}

bool HeldFolder::remove_empty_folder(const QString& name) const {
    // RemoveDirectory takes a junction or a folder link away itself: only a real folder goes.
    return kind_of(name) == EntryKind::Folder && RemoveDirectoryW(reinterpret_cast<LPCWSTR>(at(name).utf16()));
}

#else

HeldFolder HeldFolder::open(const QString& path) {
    // A link at the end of the path is followed here, unlike in folder(), which refuses one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw_os(errno);
    return HeldFolder(fd);
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    // The descriptor held before passes to other and is closed when other is destroyed; moving
    // onto itself changes nothing.
    std::swap(fd_, other.fd_);
    return *this;
}

HeldFolder::~HeldFolder() {
    if (fd_ >= 0)
        ::close(fd_);
}

EntryKind HeldFolder::kind_of(const QString& name) const {
    struct stat st;
    if (::fstatat(fd_, name_of(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return EntryKind::Missing;
        throw_os(errno);
    }
    if (S_ISLNK(st.st_mode))
        return EntryKind::Link;
    return S_ISDIR(st.st_mode) ? EntryKind::Folder : S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
}

std::optional<HeldFolder> HeldFolder::folder(const QString& name) const {
    // One call both tests and opens the entry, so what was found to be a folder is what the new
    // object holds.
    const int fd = ::openat(fd_, name_of(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return HeldFolder(fd);
    // A link refuses O_NOFOLLOW, anything but a folder O_DIRECTORY, neither waiting on what it is.
    if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)
        return std::nullopt;
    throw_os(errno);
}

bool HeldFolder::make_folder(const QString& name) const {
    if (::mkdirat(fd_, name_of(name).constData(), 0777) == 0)
        return true;
    // False says only that the name is taken, perhaps by a file or a link; folder() tells whether
    // it can be entered.
    if (errno == EEXIST)
        return false;
    throw_os(errno);
}

void HeldFolder::create_file(const QString& name, QFile& file) const {
    // O_EXCL makes an existing entry of any kind an error, so nothing is overwritten. The mode
    // 0666 is cut by the umask and stands until settle_like sets the model's.
    const int fd = ::openat(fd_, name_of(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        throw_os(errno);
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        // The file takes the descriptor over only when open succeeds, so it is closed here. The
        // reason is taken first, because close may change errno.
        const OsError reason = os_error_of(file);
        ::close(fd);
        throw reason;
    }
}

void HeldFolder::settle_like(QFile& file, const QString& model) const {
    if (!file.flush())
        throw os_error_of(file);
    const int fd = file.handle();
    struct stat st;
    if (::fstatat(fd_, name_of(model).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw_os(errno);
    // A group the user does not belong to cannot be given; the file then keeps the user's own.
    if (::fchown(fd, uid_t(-1), st.st_gid) != 0 && errno != EPERM)
        throw_os(errno);
    // The mode follows the group because changing the group may clear the set-ID bits. The mask
    // drops the file type: 0100640 becomes 0640. fsync comes last, so that it covers the content
    // and both changes.
    if (::fchmod(fd, st.st_mode & 07777) != 0 || ::fsync(fd) != 0)
        throw_os(errno);
}

void HeldFolder::rename_over(const QString& from, const QString& to) const {
    if (::renameat(fd_, name_of(from).constData(), fd_, name_of(to).constData()) != 0)
        throw_os(errno);
}

bool HeldFolder::remove_entry(const QString& name) const {
    // With no flags this removes a link itself, not its target, and does not remove a folder: that
    // failure is thrown.
    if (::unlinkat(fd_, name_of(name).constData(), 0) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    throw_os(errno);
}

bool HeldFolder::remove_empty_folder(const QString& name) const {
    // Any failure gives false without a reason, be the folder missing, not empty or really a link.
    return ::unlinkat(fd_, name_of(name).constData(), AT_REMOVEDIR) == 0;
}

#endif

} // namespace kolmo
