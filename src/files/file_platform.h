#pragma once
#include "files/link_rule.h"

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

// The few file-system calls the file units need beyond Qt and the held folder: status with
// nanosecond times (by path, of an open file, at an open), opens of one same file again, a Qt device
// over such a descriptor, the owner and openness of a link's place on Windows, the bounded read of a
// regular file, brief retries, atomic replacing rename, the write-protection look and device copies;
// and the heap's arenas bounded. Each throws OsError with the system's text on failure unless it
// says otherwise.
namespace kolmo {

struct FileStatus {
    qint64 size = 0;
    qint64 mtime_ns = 0;
    qint64 ctime_ns = 0;  // status change; creation time on Windows
    bool regular = false;
    quint64 device = 0;   // which file it is: device and inode (zero on Windows)
    quint64 inode = 0;
    bool operator==(const FileStatus&) const = default;
};

// Follows symbolic links; nothing when the status cannot be read for any reason.
std::optional<FileStatus> file_status(const QString& path);

// The status of the file the open device reads (fstat of its descriptor); nothing when it cannot be read.
std::optional<FileStatus> open_file_status(const QFileDevice& file);

// The status of the file path leads to, from a descriptor of it opened for reading without waiting on
// a FIFO; nothing when it cannot be opened or its status read.
std::optional<FileStatus> status_at_open(const QString& path);

// Opens of the file at path for reading, each a new descriptor for QFile::open(int, …) with a position
// of its own, that give only the file whose status is given (links followed as the system follows
// them): another file that path leads to by now is refused with ESTALE, -1 returned with errno set.
// On Windows the identity is not known and path is opened as it is.
std::function<int()> same_file_opener(const QString& path, const FileStatus& status);

// Opens file over fd, a new descriptor of an opener (same_file_opener, HeldFile::reopener), which the
// file then owns. False when fd is -1 or the open fails; fd is closed then and the system's error
// number kept as it was.
bool open_descriptor(QFile& file, int fd, QIODevice::OpenMode mode);

// The system's error number of reading path's status (links followed), as last_system_error() gives
// it; 0 when the status can be read.
int file_status_error(const QString& path);

// Where a walk of a path (path_walk.h) stopped short of its end: the path it had reached and the
// system's error number; or, at a link link_refusal does not let be followed, that link and the
// rule's cause (code 0). linked: a link had been followed on the way.
struct LinkChainBreak {
    QString at;
    int code = 0;
    QString refusal;
    bool linked = false;
};

#ifdef _WIN32
// The link at path and the folder holding it as link_refusal judges them, from their access lists,
// the link not followed; nothing when path is no link or cannot be looked at.
std::optional<LinkPlace> link_place(const QString& path);
#endif

// Why read_regular_file read nothing.
enum class RegularReadRefusal { NotRegular, TooLarge };

// The whole contents of the regular file at path, symbolic links followed. A missing path or one that
// is no regular file (a folder, FIFO, device or socket, or a link to one) is refused without waiting
// on it, a file larger than max_size before a byte is read. Throws OsError when opening or reading fails.
std::expected<QByteArray, RegularReadRefusal> read_regular_file(const QString& path, qint64 max_size);

// Runs op until it succeeds, at most attempts times with a pause between them, while each failure is
// one that transient (asked right after the failure) says will pass. True when op succeeded.
bool retry_briefly(const std::function<bool()>& op, const std::function<bool()>& transient, int attempts,
                   int pause_ms);

// One atomic rename that replaces an existing target. On Windows a target that another program (the
// host program, a virus scanner) holds open for a moment is tried again for about a second.
void replace_file(const QString& from, const QString& to);

// True when the file exists and its owner may not write it (no owner write bit; the read-only
// attribute on Windows), whoever runs the program.
bool is_write_protected(const QString& path);

// Copies the rest of in into out, a MiB at a time, through our own loop: the standard library's
// copy reports a full disk or a size limit as an input/output error. Throws the failing device's
// OsError; out's own buffer is not flushed.
void copy_device(QIODevice& in, QIODevice& out);

// Keeps the heap from growing one arena per thread that ever ran (glibc's allocator gives each new
// thread its own, and the free memory of each stays with it): every thread allocates from the few
// arenas this allows, and each arena hands back the free memory at its top beyond a few MiB as it
// frees. Elsewhere nothing. Called first thing, before any thread starts.
void limit_heap_arenas() noexcept;

// Hands the heap's free pages back to the system. glibc keeps what a large release frees inside its
// arenas, between the blocks still in use, so a long session's resident size would creep up save
// after save; called after such a release. Elsewhere nothing.
void return_free_heap() noexcept;

} // namespace kolmo
