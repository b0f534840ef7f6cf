#include "library/file_platform.h"

#include "library/file_errors.h"
#include "library/file_failure_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

namespace kolmo {

namespace {

std::filesystem::path fs_path(const QString& p) { return std::filesystem::path(p.toStdU16String()); }

// The failing path is left out: the caller names the library or folder the user knows.
[[noreturn]] void throw_os(int code) { throw OsError(system_error_text(code), code); }

#ifdef _WIN32
qint64 filetime_ns(const FILETIME& ft) {
    const quint64 ticks = (quint64(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;  // 100 ns since 1601
    return qint64(ticks - 116444736000000000ULL) * 100;
}
#endif

} // namespace

std::optional<FileStatus> file_status(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(reinterpret_cast<LPCWSTR>(path.utf16()), GetFileExInfoStandard, &d))
        return std::nullopt;
    FileStatus s;
    s.size = (qint64(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    s.mtime_ns = filetime_ns(d.ftLastWriteTime);
    s.ctime_ns = filetime_ns(d.ftCreationTime);
    s.regular = !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    return s;
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    FileStatus s;
    s.size = st.st_size;
    s.mtime_ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctime_ns = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.regular = S_ISREG(st.st_mode);
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    return s;
#endif
}

int file_status_error(const QString& path) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA d;
    return GetFileAttributesExW(reinterpret_cast<LPCWSTR>(path.utf16()), GetFileExInfoStandard, &d) ? 0
                                                                                                    : int(GetLastError());
#else
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? 0 : errno;
#endif
}

namespace {

// Linux's own bound where the system names none.
constexpr long LINKS_FOLLOWED_AT_MOST = 40;

#ifndef _WIN32
// The path with its folder resolved, as a user would look for it; cleaned as written where the
// folder cannot be resolved.
QString resolved_for_showing(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray("/");
    char* real = ::realpath(folder.constData(), nullptr);
    if (!real)
        return QDir::cleanPath(QFile::decodeName(path));
    const QString shown = QDir::cleanPath(QFile::decodeName(real) + QLatin1Char('/') + QFile::decodeName(path.mid(slash + 1)));
    std::free(real);
    return shown;
}

// The link's target as stored; empty with errno set when it cannot be read.
QByteArray link_target(const QByteArray& link, qint64 size_hint) {
    QByteArray buf(qsizetype(std::max<qint64>(size_hint, 64)) + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(link.constData(), buf.data(), size_t(buf.size()));
        if (n < 0)
            return QByteArray();
        if (n == 0) {
            errno = ENOENT;
            return QByteArray();
        }
        if (n < buf.size())
            return buf.left(qsizetype(n));
        if (buf.size() > PATH_MAX * 4) {
            errno = ENAMETOOLONG;
            return QByteArray();
        }
        buf.resize(buf.size() * 2);   // the link changed since its status was read
    }
}
#endif

} // namespace

std::expected<QString, LinkChainBreak> follow_link_chain(const QString& path) {
    const QString given = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef _WIN32
    QString current = given;
    for (long followed = 0;; ++followed) {
        const QFileInfo info(current);
        if (!info.isSymbolicLink()) {
            if (followed == 0)
                return given;
            if (const int code = file_status_error(current); code != 0)
                return std::unexpected(LinkChainBreak{current, code});
            const QString real = info.canonicalFilePath();
            if (real.isEmpty())
                return std::unexpected(LinkChainBreak{current, ERROR_FILE_NOT_FOUND});
            return real;
        }
        if (followed == LINKS_FOLLOWED_AT_MOST)
            return std::unexpected(LinkChainBreak{current, ERROR_CANT_RESOLVE_FILENAME});
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            return std::unexpected(LinkChainBreak{current, ERROR_FILE_NOT_FOUND});
        current = next;
    }
#else
    const long system_bound = ::sysconf(_SC_SYMLOOP_MAX);
    const long most = system_bound > 0 ? system_bound : LINKS_FOLLOWED_AT_MOST;
    // Kept as written, not cleaned: a ".." after a folder that is itself a link goes up from where
    // that link leads, as the system takes it.
    QByteArray current = QFile::encodeName(given);
    for (long followed = 0;; ++followed) {
        struct stat st;
        if (::lstat(current.constData(), &st) != 0) {
            if (followed == 0)
                return given;
            const int code = errno;
            return std::unexpected(LinkChainBreak{resolved_for_showing(current), code});
        }
        if (!S_ISLNK(st.st_mode)) {
            if (followed == 0)
                return given;
            char* real = ::realpath(current.constData(), nullptr);
            if (!real) {
                const int code = errno;
                return std::unexpected(LinkChainBreak{resolved_for_showing(current), code});
            }
            const QString target = QFile::decodeName(real);
            std::free(real);
            return target;
        }
        if (followed == most)
            return std::unexpected(LinkChainBreak{resolved_for_showing(current), ELOOP});
        const QByteArray target = link_target(current, qint64(st.st_size));
        if (target.isEmpty()) {
            const int code = errno;
            return std::unexpected(LinkChainBreak{resolved_for_showing(current), code});
        }
        // A relative target counts from the folder of the link that holds it.
        current = target.startsWith('/') ? target : QByteArray(current.left(current.lastIndexOf('/') + 1) + target);
    }
#endif
}

namespace {

// Reads the open file to its end into a buffer sized for `size_hint` bytes; more bytes than max_size
// (a file that grew while it was read) make it refuse. read_some gives 0 at the end.
template <class ReadSome>
std::expected<QByteArray, RegularReadRefusal> read_to_end(qint64 size_hint, qint64 max_size, ReadSome read_some) {
    if (size_hint > max_size)
        return std::unexpected(RegularReadRefusal::TooLarge);
    QByteArray out(qsizetype(size_hint), Qt::Uninitialized);
    qint64 total = 0;
    char spill[1 << 16];
    for (;;) {
        if (total < out.size()) {
            const qint64 n = read_some(out.data() + total, std::min<qint64>(out.size() - total, 1 << 20));
            if (n == 0)
                break;
            total += n;
            continue;
        }
        const qint64 n = read_some(spill, qint64(sizeof spill));
        if (n == 0)
            break;
        if (total + n > max_size)
            return std::unexpected(RegularReadRefusal::TooLarge);
        out.append(spill, qsizetype(n));
        total += n;
    }
    out.resize(qsizetype(total));
    return out;
}

} // namespace

std::expected<QByteArray, RegularReadRefusal> read_regular_file(const QString& path, qint64 max_size) {
    const std::optional<FileStatus> status = file_status(path);
    if (!status || !status->regular)
        return std::unexpected(RegularReadRefusal::NotRegular);
    if (status->size > max_size)
        return std::unexpected(RegularReadRefusal::TooLarge);
#ifdef _WIN32
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw_os(last_system_error());
    struct Closer {
        HANDLE h;
        ~Closer() { CloseHandle(h); }
    } closer{h};
    LARGE_INTEGER size{};
    if (GetFileType(h) != FILE_TYPE_DISK)
        return std::unexpected(RegularReadRefusal::NotRegular);
    if (!GetFileSizeEx(h, &size))
        throw_os(last_system_error());
    return read_to_end(qint64(size.QuadPart), max_size, [&](char* to, qint64 room) -> qint64 {
        DWORD n = 0;
        if (!ReadFile(h, to, DWORD(room), &n, nullptr))
            throw_os(last_system_error());
        return qint64(n);
    });
#else
    // Non-blocking, so that what became a FIFO since the look above cannot hold the open up; the
    // descriptor's own status decides.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw_os(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw_os(errno);
    if (!S_ISREG(st.st_mode))
        return std::unexpected(RegularReadRefusal::NotRegular);
    return read_to_end(qint64(st.st_size), max_size, [&](char* to, qint64 room) -> qint64 {
        for (;;) {
            const ssize_t n = ::read(fd, to, size_t(room));
            if (n >= 0)
                return qint64(n);
            if (errno != EINTR)
                throw_os(errno);
        }
    });
#endif
}

bool retry_briefly(const std::function<bool()>& op, const std::function<bool()>& transient, int attempts,
                   int pause_ms) {
    for (int i = 1;; ++i) {
        if (op())
            return true;
        if (i >= attempts || !transient())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
}

void replace_file(const QString& from, const QString& to) {
#ifdef _WIN32
    const auto move = [&] {
        return MoveFileExW(reinterpret_cast<LPCWSTR>(from.utf16()), reinterpret_cast<LPCWSTR>(to.utf16()),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    };
    const auto held_open = [] {
        const DWORD code = GetLastError();
        SetLastError(code);  // kept for the report after the last attempt
        return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
    };
    if (!retry_briefly(move, held_open, 10, 100))
        throw_os(last_system_error());
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw_os(errno);
#endif
}

bool is_write_protected(const QString& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.utf16()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
#else
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !(st.st_mode & S_IWUSR);
#endif
}

void copy_device(QIODevice& in, QIODevice& out) {
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0)
            throw os_error_of(in);
        if (n == 0)
            break;
        if (out.write(buf.constData(), n) != n)
            throw os_error_of(out);
    }
}

namespace {

void copy_contents(QIODevice& in, const QString& to) {
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw os_error_of(out);
    copy_device(in, out);
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw os_error_of(out);
}

} // namespace

void copy_file_keeping_times(QIODevice& from, qint64 mtime_ns, quint32 permissions, const QString& to) {
    copy_contents(from, to);
    std::error_code ec;
    const auto dst = fs_path(to);
#ifndef _WIN32
    std::filesystem::permissions(dst, std::filesystem::perms(permissions & 07777), ec);
#else
    Q_UNUSED(permissions);
#endif
    if (!ec) {
        const auto when = std::chrono::file_clock::from_sys(
            std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::nanoseconds(mtime_ns)));
        std::filesystem::last_write_time(dst, std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(when), ec);
    }
    if (ec)
        throw OsError(system_error_text(ec), ec.value());
}

void limit_heap_arenas() noexcept {
#if defined(__GLIBC__)
    // As many arenas as the widest parallel pass runs threads, so that they do not wait on one
    // another's allocations. What a long session's resident size grew by was the free top of each
    // arena, which glibc keeps up to a threshold it raises itself as far as 64 MiB and which a trim
    // leaves alone outside the first arena: a fixed threshold hands it back as it frees. Blocks
    // below the largest the raised threshold would have let into the heap stay there, not each
    // mapped and faulted in anew.
    constexpr int HEAP_ARENAS = 8;
    constexpr int HEAP_TOP_KEPT = 4 << 20;
    constexpr int HEAP_MAPPED_FROM = 32 << 20;
    mallopt(M_ARENA_MAX, HEAP_ARENAS);
    mallopt(M_MMAP_THRESHOLD, HEAP_MAPPED_FROM);
    mallopt(M_TRIM_THRESHOLD, HEAP_TOP_KEPT);
#endif
}

void return_free_heap() noexcept {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace kolmo
