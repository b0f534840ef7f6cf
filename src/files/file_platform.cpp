/*
 * Wraps the file calls of Windows and POSIX behind one set of functions: taking a file's status,
 * opening and reading files, swapping one file for another, and tuning the glibc heap. Status read
 * by path and status read from an open descriptor fill the same FileStatus, so the two can be
 * compared; the POSIX opener relies on this to recognise a file by device and inode. Failures come
 * back as empty optionals, refusals, error numbers or a thrown OsError. Because the system keeps
 * only the latest error number, several functions save it or set it again around cleanup calls.
 */
#include "files/file_platform.h"

#include "files/file_errors.h"
#include "files/file_failure_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

namespace kolmo {

namespace {

// The failing path is left out: the caller names the library or folder the user knows.
[[noreturn]] void throw_os(int code) { throw OsError(system_error_text(code), code); }

#ifdef _WIN32
qint64 filetime_ns(const FILETIME& ft) {
    // For example, 116444736010000000 ticks leave 10000000 after the subtraction, which become
    // 1000000000 ns.
    const quint64 ticks = (quint64(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;  // 100 ns since 1601
    return qint64(ticks - 116444736000000000ULL) * 100;
}
#else
// Without waiting on a FIFO, and without handing the descriptor to programs started later.
int open_for_reading(const char* name) {
    int fd;
    // A signal can interrupt the open before it finishes; that is no failure of the file, so the
    // call is repeated.
    do
        fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

FileStatus status_of(const struct stat& st) {
    FileStatus s;
    s.size = st.st_size;
    // Widened before multiplying, so that a 32-bit time_t cannot overflow: 5 s and 7 ns give
    // 5000000007.
    s.mtime_ns = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctime_ns = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.regular = S_ISREG(st.st_mode);
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    return s;
}
#endif

} // namespace

// On POSIX a symbolic link is followed, so the status is that of its target and a dangling link
// gives nothing. On Windows, regular means no more than "not a folder".
std::optional<FileStatus> file_status(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(reinterpret_cast<LPCWSTR>(path.utf16()), GetFileExInfoStandard, &d))
        return std::nullopt;
    FileStatus s;
    // The size arrives in two 32-bit halves: high 1 and low 5 give 4294967301.
    s.size = (qint64(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    s.mtime_ns = filetime_ns(d.ftLastWriteTime);
    // Creation time on Windows, whereas POSIX fills the same field with the inode's change time;
    // the values mean different things across platforms.
    s.ctime_ns = filetime_ns(d.ftCreationTime);
    s.regular = !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    return s;
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return status_of(st);
#endif
}

// Asks the descriptor, not the name, so the answer stays with the file that was opened even if its
// name has since been moved to another. A device that is not open has handle -1 and gives nothing.
std::optional<FileStatus> open_file_status(const QFileDevice& file) {
    const int fd = file.handle();
    if (fd < 0)
        return std::nullopt;
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION d;
    const HANDLE h = HANDLE(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &d))
        return std::nullopt;
    FileStatus s;
    s.size = (qint64(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    s.mtime_ns = filetime_ns(d.ftLastWriteTime);
    s.ctime_ns = filetime_ns(d.ftCreationTime);
    s.regular = !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    return s;
#else
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return status_of(st);
#endif
}

// Needs read permission, unlike file_status, because the file is really opened and then closed
// again.
std::optional<FileStatus> status_at_open(const QString& path) {
#ifdef _WIN32
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return open_file_status(file);
#else
    const int fd = open_for_reading(QFile::encodeName(path).constData());
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    // The outcome is kept so that the descriptor is closed on both paths.
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!known)
        return std::nullopt;
    return status_of(st);
#endif
}

// The returned callable holds its own copies, so it may run after path and status are gone. Each
// call gives a new descriptor for the caller to close, or -1 with errno set.
std::function<int()> same_file_opener(const QString& path, const FileStatus& status) {
#ifdef _WIN32
    Q_UNUSED(status);
    return [path]() -> int {
        return ::_wopen(reinterpret_cast<const wchar_t*>(path.utf16()), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    };
#else
    return [name = QFile::encodeName(path), device = status.device, inode = status.inode]() -> int {
        const int fd = open_for_reading(name.constData());
        if (fd < 0)
            return -1;
        struct stat st;
        // Compared on the descriptor already open, so a later rename cannot change what was
        // checked. Another file under the name is reported as ESTALE, set after the close because
        // close may overwrite errno.
        if (::fstat(fd, &st) != 0 || quint64(st.st_dev) != device || quint64(st.st_ino) != inode) {
            ::close(fd);
            errno = ESTALE;
            return -1;
        }
        return fd;
    };
#endif
}

// Takes over fd whatever happens: on success the QFile closes it, on failure it is closed here. A
// negative fd returns at once with errno untouched, so the cause left by a failed opener still
// reaches the caller.
bool open_descriptor(QFile& file, int fd, QIODevice::OpenMode mode) {
    if (fd < 0)
        return false;
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    const int code = errno;
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
    errno = code;
    return false;
}

// Makes the lookup of file_status anew and returns its error number, or 0 if it succeeds. Being a
// separate call, it can give 0 for a path that failed a moment earlier.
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

#ifdef _WIN32
namespace {

// The user the program runs as; nothing where the token cannot be read.
const std::vector<char>& user_sid() {
    // Worked out once, at the first call, and kept for the life of the process.
    static const std::vector<char> sid = [] {
        std::vector<char> out;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return out;
        DWORD size = 0;
        // With no buffer this call only reports the size needed; the second one fills the data.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<char> info(size);
        if (size && GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
            const PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
            // The SID points into info, which is gone on return, so its bytes are copied out.
            out.assign(static_cast<const char*>(user), static_cast<const char*>(user) + GetLengthSid(user));
        }
        CloseHandle(token);
        return out;
    }();
    return sid;
}

bool user_or_system(PSID sid) {
    const std::vector<char>& user = user_sid();
    // If the token could not be read, user is empty and only the two built-in accounts match.
    return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           (!user.empty() && EqualSid(sid, PSID(user.data())));
}

// Gives the name without its domain. A SID that resolves to no account is written in its string
// form, and the result is empty if that fails too.
QString account_name(PSID sid) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD name_size = 256;
    DWORD domain_size = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use))
        return QString::fromWCharArray(name);
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return QString();
    const QString out = QString::fromWCharArray(text);
    LocalFree(text);
    return out;
}

// The entry's owner, a link not followed, and for a folder whether its access list lets anyone else
// add or remove entries; nothing when it cannot be read.
std::optional<std::pair<EntryOwner, bool>> owner_and_openness(const QString& path, bool folder) {
    // READ_CONTROL suffices to read owner and access list. Backup semantics are required to open a
    // folder, and the reparse flag opens a link itself instead of its target.
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), READ_CONTROL,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD rc = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                     &owner, nullptr, &dacl, nullptr, &sd);
    CloseHandle(h);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    // owner and dacl point into sd, so it must live until the function returns; the destructor
    // frees it on each path from here on.
    struct Freer {
        PSECURITY_DESCRIPTOR sd;
        ~Freer() { LocalFree(sd); }
    } freer{sd};
    bool open = folder && !dacl;  // no access list lets everyone in
    constexpr DWORD ADDING = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | GENERIC_WRITE | GENERIC_ALL |
                             WRITE_DAC | WRITE_OWNER;
    for (DWORD i = 0; folder && dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace))
            continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // An inherit-only entry applies to children, not to this folder.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        const PSID sid = PSID(&allowed->SidStart);
        // One such entry is enough: the right to add files granted to Everyone marks the folder
        // open, while the same right for the running user, SYSTEM or Administrators does not.
        if ((allowed->Mask & ADDING) && !user_or_system(sid) && !IsWellKnownSid(sid, WinCreatorOwnerSid))
            open = true;
    }
    const bool trusted = user_or_system(owner);
    return std::pair{EntryOwner{trusted, trusted ? QString() : account_name(owner)}, open};
}

} // namespace

// Describes a link by its own owner and by the owner and openness of the folder holding it. Gives
// nothing for a path that is no symbolic link, or when either owner cannot be read.
std::optional<LinkPlace> link_place(const QString& path) {
    // Made absolute so that a bare name has a parent folder to examine, and cleaned as text:
    // C:/a/../b/link becomes C:/b/link.
    const QString link = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(link).isSymbolicLink())
        return std::nullopt;
    const auto own = owner_and_openness(link, false);
    const auto folder = owner_and_openness(QFileInfo(link).absolutePath(), true);
    if (!own || !folder)
        return std::nullopt;
    return LinkPlace{link, own->first, folder->first, folder->second, false};
}
#endif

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
        // The sized buffer is filled first, and only then is spill used. With a hint of 10 and a
        // file grown to 12, ten bytes land in out, two go through spill and the next read gives 0.
        if (total < out.size()) {
            // The cap of 1 MiB a call keeps the count within the DWORD that ReadFile takes.
            const qint64 n = read_some(out.data() + total, std::min<qint64>(out.size() - total, 1 << 20));
            if (n == 0)
                break;
            total += n;
            continue;
        }
        // Needed even when the size was right, since only a read of 0 proves the end.
        const qint64 n = read_some(spill, qint64(sizeof spill));
        if (n == 0)
            break;
        // Tested before appending, so out never exceeds max_size.
        if (total + n > max_size)
            return std::unexpected(RegularReadRefusal::TooLarge);
        out.append(spill, qsizetype(n));
        total += n;
    }
    // Cuts off the uninitialised tail if the file shrank: a hint of 10 with 6 bytes read leaves 6.
    out.resize(qsizetype(total));
    return out;
}

} // namespace

// The look by path turns away folders, devices and oversized files without opening them. The file
// may change before the open, so type and size are checked again on the handle.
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
    // The reader throws instead of returning a negative count, which read_to_end does not test
    // for; closer still closes the descriptor.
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

// Runs op at least once. transient is asked right after a failure, while the system's error is
// still the one op left, and not after the last attempt.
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

// Both calls replace an existing target, and neither copies across volumes: such a move fails and
// throws.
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
    // Ten attempts with 100 ms between them wait at most 900 ms in pauses.
    if (!retry_briefly(move, held_open, 10, 100))
        throw_os(last_system_error());
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw_os(errno);
#endif
}

// Looks at the owner's write bit, not at what the current user may do: mode 0444 gives true, 0644
// false. A path whose status cannot be read counts as not protected.
bool is_write_protected(const QString& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.utf16()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
#else
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !(st.st_mode & S_IWUSR);
#endif
}

// Copies from the current position of in, up to 1 MiB at a time. A short write counts as a
// failure, and what was already written stays in out.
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
    // Limits the creation of further arenas, so it works best before threads start allocating.
    mallopt(M_ARENA_MAX, HEAP_ARENAS);
    // Setting either threshold also stops glibc from adjusting them itself.
    mallopt(M_MMAP_THRESHOLD, HEAP_MAPPED_FROM);
    mallopt(M_TRIM_THRESHOLD, HEAP_TOP_KEPT);
#endif
}

void return_free_heap() noexcept {
#if defined(__GLIBC__)
    // The argument 0 asks for no spare room to be kept at the top of the heap.
    malloc_trim(0);
#endif
}

} // namespace kolmo
