/*
 * Runs file and folder operations against descriptors kept open, so that on POSIX a name is looked
 * up in the folder that was opened, wherever its path leads by now. followed() resolves a path
 * once; child_folder(), parent() and make_private_folder() reach further folders from the
 * descriptor already held. Copies of a HeldFolder share one State, closed with the last of them,
 * and a HeldFile keeps such a copy beside its own descriptor and Qt device. Failures leave through
 * throw_os with the errno or Windows code, unless a method answers with false, an empty list or
 * -1. The Windows branches hold no folder open and build a path for each call.
 */
#include "files/held_folder.h"

#include "files/file_errors.h"
#include "files/file_failure_text.h"

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kolmo {

namespace {

[[noreturn]] void throw_os(int code) { throw OsError(system_error_text(code), code); }

#ifndef _WIN32
QByteArray encoded(const QString& name) { return QFile::encodeName(name); }

// link can come out true just by way of status_of, which asks with AT_SYMLINK_NOFOLLOW; the fstat
// callers describe the object that was opened.
HeldStatus held_status_of(const struct stat& st) {
    HeldStatus s;
    s.identity = {quint64(st.st_dev), quint64(st.st_ino)};
    s.file.size = st.st_size;
    // Seconds and nanoseconds become one count, so 2 s and 5 ns give 2000000005. The cast comes
    // before the multiplication, which would overflow a 32-bit time_t.
    s.file.mtime_ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.file.ctime_ns = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.file.regular = S_ISREG(st.st_mode);
    s.file.device = s.identity.device;
    s.file.inode = s.identity.inode;
    s.link = S_ISLNK(st.st_mode);
    s.folder = S_ISDIR(st.st_mode);
    // Drops the file type and keeps the permission bits with setuid, setgid and sticky: 0100644
    // becomes 0644.
    s.mode = quint32(st.st_mode & 07777);
    s.owner = quint32(st.st_uid);
    s.group = quint32(st.st_gid);
    return s;
}

// A folder's descriptor for the *at calls: O_PATH where there is one, so that a folder that may be
// searched but not listed can still be held.
#ifdef O_PATH
constexpr int FOLDER_OPEN = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
// Without O_PATH the folder has to be readable as well, not just searchable, to be held.
constexpr int FOLDER_OPEN = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A signal that interrupts the open is no failure, so the call is repeated. Any other error comes
// back as -1 with errno untouched, which the caller must read before its next system call. mode
// counts only with O_CREAT.
int open_retrying(int dir, const char* name, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::openat(dir, name, flags, mode);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}
#else
// identity keeps its zeros here, so comparing two identities on Windows finds them equal. When
// file_status gives nothing, size and times stay zero and regular stays false.
HeldStatus held_status_of_path(const QString& path) {
    const QFileInfo info(path);
    HeldStatus s;
    if (const auto st = file_status(path))
        s.file = *st;
    s.link = info.isSymLink();
    // isDir() follows a link, so a link to a folder would otherwise be reported as a folder too.
    s.folder = info.isDir() && !s.link;
    // Just the write protection is mapped to permission bits: 0400 with it, 0600 without.
    s.mode = is_write_protected(path) ? 0400 : 0600;
    return s;
}
#endif

} // namespace

// What the copies of a HeldFolder share. fd is -1 until an open succeeds, so a State dropped by a
// throw before that closes nothing.
struct HeldFolder::State {
    QString path;
#ifndef _WIN32
    int fd = -1;
    ~State() {
        if (fd >= 0)
            ::close(fd);
    }
#endif
};

HeldFolder::HeldFolder(std::shared_ptr<const State> state) : state_(std::move(state)) {}

HeldFolder HeldFolder::followed(const QString& path) {
    auto state = std::make_shared<State>();
    // An absolute path keeps its meaning when the working directory changes later. cleanPath
    // leaves no trailing separator except at a root, which file_path() and parent() rely on.
    state->path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef _WIN32
    if (!QFileInfo(state->path).isDir())
        throw_os(QFileInfo::exists(state->path) ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
#else
    state->fd = open_retrying(AT_FDCWD, encoded(state->path).constData(), FOLDER_OPEN);
    if (state->fd < 0)
        throw_os(errno);
#endif
    return HeldFolder(std::move(state));
}

const QString& HeldFolder::path() const { return state_->path; }

// Joins text and asks nothing of the disk: "/srv" and "a.db" give "/srv/a.db", while "/" gives
// "/a.db".
QString HeldFolder::file_path(const QString& name) const {
    // The root's path alone ends in its separator.
    return state_->path.endsWith(QLatin1Char('/')) ? state_->path + name : state_->path + QLatin1Char('/') + name;
}

HeldFolder HeldFolder::child_folder(const QString& name, bool create_missing) const {
    auto state = std::make_shared<State>();
    state->path = file_path(name);
#ifdef _WIN32
    const QFileInfo info(state->path);
    // Asked before the folder test, because isDir() would follow the link and accept its target.
    if (info.isSymLink())
        throw_os(ERROR_CANT_RESOLVE_FILENAME);
    if (!info.exists() && create_missing && !QDir().mkdir(state->path))
        throw_os(last_system_error());
    if (!QFileInfo(state->path).isDir())
        throw_os(QFileInfo::exists(state->path) ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
#else
    const QByteArray n = encoded(name);
    // O_NOFOLLOW guards the last component only, so name has to be a single entry of this folder,
    // not a path with separators.
    state->fd = open_retrying(state_->fd, n.constData(), FOLDER_OPEN | O_NOFOLLOW);
    if (state->fd < 0 && errno == ENOENT && create_missing) {
        // EEXIST is accepted because another process may have made the entry since the first open.
        // The second open uses the same flags, so whatever stands there now is judged just as
        // strictly and a link is still refused.
        if (::mkdirat(state_->fd, n.constData(), 0777) != 0 && errno != EEXIST)
            throw_os(errno);
        state->fd = open_retrying(state_->fd, n.constData(), FOLDER_OPEN | O_NOFOLLOW);
    }
    if (state->fd < 0)
        throw_os(errno);
#endif
    return HeldFolder(std::move(state));
}

std::optional<HeldStatus> HeldFolder::status_of(const QString& name) const {
#ifdef _WIN32
    const QString p = file_path(name);
    // exists() follows links and is false for one whose target is gone; the second test still
    // reports such a link as an entry.
    if (!QFileInfo::exists(p) && !QFileInfo(p).isSymLink())
        return std::nullopt;
    return held_status_of_path(p);
#else
    struct stat st;
    if (::fstatat(state_->fd, encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only a missing entry gives nothing. Any other error, such as a denied search, throws, so
        // a caller can't take it for a free name.
        if (errno == ENOENT)
            return std::nullopt;
        throw_os(errno);
    }
    return held_status_of(st);
#endif
}

QStringList HeldFolder::names() const {
#ifdef _WIN32
    return QDir(state_->path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
#else
    QStringList out;
    // A descriptor opened with O_PATH cannot be listed, so the folder is opened again through "."
    // for reading. This also gives the listing its own position, and closedir can close the new
    // descriptor without touching the held one.
    const int fd = open_retrying(state_->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return out;
    }
    // Entries come in the order the file system gives them, unsorted; a caller that needs an order
    // sorts for itself.
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..")
            out.append(QFile::decodeName(n));
    }
    ::closedir(dir);
    return out;
#endif
}

bool HeldFolder::remove_if_same(const QString& name, const FileIdentity& identity) const {
#ifdef _WIN32
    Q_UNUSED(identity);
    return QFile::remove(file_path(name));
#else
    // An unreadable status counts as "not the same file", so in doubt nothing is removed and the
    // caller gets false instead of an exception.
    const std::optional<HeldStatus> now = [&]() -> std::optional<HeldStatus> {
        try {
            return status_of(name);
        } catch (const OsError&) {
            return std::nullopt;
        }
    }();
    if (!now || now->identity != identity)
        return false;
    return ::unlinkat(state_->fd, encoded(name).constData(), 0) == 0;
#endif
}

void HeldFolder::rename(const QString& from, const QString& to) const {
#ifdef _WIN32
    replace_file(file_path(from), file_path(to));
#else
    if (::renameat(state_->fd, encoded(from).constData(), state_->fd, encoded(to).constData()) != 0)
        throw_os(errno);
#endif
}

bool HeldFolder::remove_empty_folder(const QString& name) const {
#ifdef _WIN32
    // RemoveDirectory takes a junction or a folder link away itself: only a real folder goes.
    const QFileInfo info(file_path(name));
    return info.isDir() && !info.isSymLink() && !info.isJunction() &&
           RemoveDirectoryW(reinterpret_cast<LPCWSTR>(file_path(name).utf16()));
#else
    // AT_REMOVEDIR makes this an rmdir: a folder with entries, a plain file or a link makes it
    // fail, and each such failure becomes false.
    return ::unlinkat(state_->fd, encoded(name).constData(), AT_REMOVEDIR) == 0;
#endif
}

HeldFolder HeldFolder::make_private_folder(const QString& name) const {
#ifdef _WIN32
    const QString path = file_path(name);
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        throw_os(ERROR_ALREADY_EXISTS);
    if (!QDir().mkdir(path))
        throw_os(last_system_error());
#else
    if (::mkdirat(state_->fd, encoded(name).constData(), 0700) != 0)
        throw_os(errno);
#endif
    // create_missing is false so that a folder gone since the mkdir makes this throw, rather than
    // being made anew with the wider 0777.
    return child_folder(name, false);
}

void HeldFolder::rename_new(const QString& from, const QString& to) const {
#ifdef _WIN32
    if (!QFile::rename(file_path(from), file_path(to)))
        throw_os(QFileInfo::exists(file_path(to)) ? ERROR_ALREADY_EXISTS : last_system_error());
#else
    const QByteArray f = encoded(from);
    const QByteArray t = encoded(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(state_->fd, f.constData(), state_->fd, t.constData(), RENAME_NOREPLACE) == 0)
        return;
    // EINVAL (the file system lacks the flag) and ENOSYS (the kernel lacks the call) lead on to
    // the link below. Anything else, EEXIST included, is a real answer and is thrown.
    if (errno != EINVAL && errno != ENOSYS)
        throw_os(errno);
#endif
    // linkat fails when the target name exists, which keeps the promise never to replace anything.
    // For a moment the file has both names. Hard links are for files, so a folder cannot be
    // renamed this way.
    if (::linkat(state_->fd, f.constData(), state_->fd, t.constData(), 0) != 0)
        throw_os(errno);
    ::unlinkat(state_->fd, f.constData(), 0);
#endif
}

HeldStatus HeldFolder::own_status() const {
#ifdef _WIN32
    return held_status_of_path(state_->path);
#else
    struct stat st;
    if (::fstat(state_->fd, &st) != 0)
        throw_os(errno);
    return held_status_of(st);
#endif
}

HeldFolder HeldFolder::parent() const {
    const qsizetype slash = state_->path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a"; "/a" has its only slash at 0 and gives "/", as "/" itself does. On POSIX
    // this is only the text kept as path; the folder itself is reached through "..".
    const QString above = slash <= 0 ? state_->path.left(1) : state_->path.left(slash);
#ifdef _WIN32
    return followed(above.isEmpty() ? state_->path : above);
#else
    auto state = std::make_shared<State>();
    state->path = above.isEmpty() ? QStringLiteral("/") : above;
    state->fd = open_retrying(state_->fd, "..", FOLDER_OPEN);
    if (state->fd < 0)
        throw_os(errno);
    return HeldFolder(std::move(state));
#endif
}

QString HeldFolder::link_target(const QString& name) const {
#ifdef _WIN32
    return QFileInfo(file_path(name)).symLinkTarget();
#else
    const QByteArray n = encoded(name);
    QByteArray buf(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlinkat(state_->fd, n.constData(), buf.data(), size_t(buf.size()));
        if (got < 0)
            throw_os(errno);
        // readlinkat cuts a long target without an error and adds no terminator, so only a result
        // shorter than the buffer is known to be whole. A target of exactly 256 bytes fills the
        // first buffer and is read again with 512.
        if (got < buf.size())
            return QFile::decodeName(buf.left(qsizetype(got)));
        // Bounds the doubling: 65536 is still doubled, and a target that fills 131072 bytes is
        // refused.
        if (buf.size() > (1 << 16))
            throw_os(ENAMETOOLONG);
        buf.resize(buf.size() * 2);
    }
#endif
}

// The state behind a HeldFile. Its copy of the folder keeps that descriptor open as long as the
// file, which still_named() and reopener() need.
struct HeldFile::Open {
    HeldFolder folder;
    QString name;
    QFile device;
    int fd = -1;
    FileIdentity identity;
    explicit Open(HeldFolder f) : folder(std::move(f)) {}
    // The device goes first, since closing it writes out its buffer through fd. It was opened with
    // DontCloseHandle, so fd is closed here and only here.
    ~Open() {
        device.close();
#ifdef _WIN32
        if (fd >= 0)
            ::_close(fd);
#else
        if (fd >= 0)
            ::close(fd);
#endif
    }
};

namespace {

#ifdef _WIN32
// Binary mode keeps line ends and byte counts as they are; _O_NOINHERIT keeps child processes from
// getting the descriptor.
int open_by_path(const QString& path, int flags, int mode = _S_IREAD | _S_IWRITE) {
    return ::_wopen(reinterpret_cast<const wchar_t*>(path.utf16()), flags | _O_BINARY | _O_NOINHERIT, mode);
}
#endif

} // namespace

HeldFile HeldFile::create_new(const HeldFolder& folder, const QString& name, quint32 mode) {
    HeldFile f;
    f.d = std::make_unique<Open>(folder);
    f.d->name = name;
#ifdef _WIN32
    Q_UNUSED(mode);
    f.d->fd = open_by_path(folder.file_path(name), _O_RDWR | _O_CREAT | _O_EXCL);
#else
    f.d->fd = open_retrying(folder.state_->fd, encoded(name).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
#endif
    if (f.d->fd < 0)
        throw_os(errno);
    // On POSIX taken from the descriptor, not the name, so it is the file just created even if the
    // name has been given to another since.
    f.d->identity = f.status().identity;
    if (!f.d->device.open(f.d->fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle))
        throw os_error_of(f.d->device);
    return f;
}

HeldFile HeldFile::open_existing(const HeldFolder& folder, const QString& name) { return open_reading(folder, name, false); }

HeldFile HeldFile::open_followed(const HeldFolder& folder, const QString& name) { return open_reading(folder, name, true); }

HeldFile HeldFile::open_reading(const HeldFolder& folder, const QString& name, bool follow) {
    HeldFile f;
    f.d = std::make_unique<Open>(folder);
    f.d->name = name;
#ifdef _WIN32
    if (!follow && QFileInfo(folder.file_path(name)).isSymLink())
        throw_os(ERROR_CANT_RESOLVE_FILENAME);
    f.d->fd = open_by_path(folder.file_path(name), _O_RDONLY);
#else
    // O_NONBLOCK lets the open of a FIFO return without a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    f.d->fd = open_retrying(folder.state_->fd, encoded(name).constData(),
                            O_RDONLY | (follow ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
#endif
    if (f.d->fd < 0)
        throw_os(errno);
    const HeldStatus st = f.status();
    // Checked after the open and, on POSIX, on the descriptor itself, so the file that passes is
    // the file that is read.
    if (!st.file.regular)
        throw_os(EINVAL);
    f.d->identity = st.identity;
    if (!f.d->device.open(f.d->fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw os_error_of(f.d->device);
    return f;
}

// Defaulted here because unique_ptr needs the complete Open to destroy it. A moved-from HeldFile
// has no d and may only be assigned to or destroyed.
HeldFile::HeldFile(HeldFile&&) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&&) noexcept = default;
HeldFile::~HeldFile() = default;

QFile& HeldFile::device() { return d->device; }
const QString& HeldFile::name() const { return d->name; }
QString HeldFile::path() const { return d->folder.file_path(d->name); }
const HeldFolder& HeldFile::folder() const { return d->folder; }
const FileIdentity& HeldFile::identity() const { return d->identity; }

HeldStatus HeldFile::status() const {
#ifdef _WIN32
    HeldStatus s = held_status_of_path(path());
    // The path may be a link that open_followed went through, but the open file itself is none.
    s.link = false;
    return s;
#else
    struct stat st;
    if (::fstat(d->fd, &st) != 0)
        throw_os(errno);
    return held_status_of(st);
#endif
}

// Two stages in this order: Qt's buffer to the system, then the system's pages to the disk. The
// sync alone would miss what still sits in the device.
void HeldFile::flush_to_disk() {
    if (d->device.isWritable() && !d->device.flush())
        throw os_error_of(d->device);
#ifdef _WIN32
    if (!FlushFileBuffers(HANDLE(_get_osfhandle(d->fd))))
        throw_os(last_system_error());
#else
    if (::fsync(d->fd) != 0)
        throw_os(errno);
#endif
}

void HeldFile::take_mode(const std::optional<HeldStatus>& model) {
#ifdef _WIN32
    Q_UNUSED(model);
#else
    if (model) {
        // A group the user does not belong to cannot be given; the file then keeps the user's own.
        if (::fchown(d->fd, uid_t(-1), gid_t(model->group)) != 0 && errno != EPERM)
            throw_os(errno);
        // Comes after fchown, which may clear the setuid and setgid bits. fchmod ignores the
        // umask, so the model's bits arrive exactly.
        if (::fchmod(d->fd, mode_t(model->mode)) != 0)
            throw_os(errno);
        return;
    }
    // The umask can be read only by setting it, so it is put back at once. With 022 the file gets
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(d->fd, 0666 & ~mask) != 0)
        throw_os(errno);
#endif
}

void HeldFile::take_times(qint64 mtime_ns) {
    // Buffered bytes go out first; written later, they would move the modification time again.
    if (d->device.isWritable() && !d->device.flush())
        throw os_error_of(d->device);
#ifdef _WIN32
    // 100-nanosecond steps since 1601.
    const quint64 ticks = quint64(mtime_ns / 100) + 116444736000000000ULL;
    // FILETIME takes the count in two 32-bit halves. One second after the epoch is 10000000 steps,
    // so 116444736010000000 in all.
    FILETIME when{DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
    if (!SetFileTime(HANDLE(_get_osfhandle(d->fd)), nullptr, &when, &when))
        throw_os(last_system_error());
#else
    // 1500000000 splits into 1 s and 500000000 ns.
    const struct timespec when{time_t(mtime_ns / 1000000000), long(mtime_ns % 1000000000)};
    const struct timespec times[2] = {when, when};
    if (::futimens(d->fd, times) != 0)
        throw_os(errno);
#endif
}

// An unreadable status counts as no longer named. On Windows the identities are equal zeros, so
// any entry there that is no link passes.
bool HeldFile::still_named() const {
    try {
        const std::optional<HeldStatus> now = d->folder.status_of(d->name);
        return now && !now->link && now->identity == d->identity;
    } catch (const OsError&) {
        return false;
    }
}

std::function<int()> HeldFile::reopener() const {
    // Captures copies, not the HeldFile, so the function still works after that object is gone and
    // keeps the folder's descriptor open itself.
    return [folder = d->folder, name = d->name, identity = d->identity]() -> int {
#ifdef _WIN32
        Q_UNUSED(identity);
        return open_by_path(folder.file_path(name), _O_RDONLY);
#else
        const int fd = open_retrying(folder.state_->fd, encoded(name).constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Another file under the name by now: told as a file that went stale.
        struct stat st;
        if (::fstat(fd, &st) != 0 || FileIdentity{quint64(st.st_dev), quint64(st.st_ino)} != identity) {
            ::close(fd);
            // Set after close, which may change errno itself.
            errno = ESTALE;
            return -1;
        }
        return fd;
#endif
    };
}

} // namespace kolmo
