#pragma once
#include "files/file_platform.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// A folder opened once and held, and the files opened through it: every name below it is taken
// relative to the open folder, never through its path again, so a folder or link swapped in on the
// way after the opening changes nothing a writer does. On Windows, where no other user can lay a
// link without privileges, the same steps go by path. Failures throw OsError with the system's text.
// It judges no owner and no link: a folder opened by its path with each link on the way judged is
// the path walk's (walked_folder, path_walk.h), which stands above it.
namespace kolmo {

// Which file an entry is on its disk: device and inode (zero on Windows).
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// An entry's status, a link not followed.
struct HeldStatus {
    FileIdentity identity;
    FileStatus file;       // size and times; regular only for a regular file
    bool link = false;
    bool folder = false;
    quint32 mode = 0;      // permission bits
    quint32 owner = 0;
    quint32 group = 0;
};

class HeldFolder {
public:
    // Opens the folder at path with the links on the way followed as the system follows them: the
    // folder of a library the user opens, read as the user reached it, and the root walks start from.
    static HeldFolder followed(const QString& path);

    const QString& path() const;
    // path/name, for messages and for the by-name calls of other libraries.
    QString file_path(const QString& name) const;

    // The folder name in this one, opened without following a link: a link or a file there is
    // refused (ELOOP, ENOTDIR). When create_missing, a missing one is made first (0777 less the umask).
    HeldFolder child_folder(const QString& name, bool create_missing) const;

    // name's status, a link not followed; nothing when nothing is there.
    std::optional<HeldStatus> status_of(const QString& name) const;
    // The names this folder holds; empty when it cannot be listed.
    QStringList names() const;
    // Removes name when it still is the file identity names (on Windows, whatever it is); false
    // when it is missing or another file now.
    bool remove_if_same(const QString& name, const FileIdentity& identity) const;
    // Renames from over to, both in this folder, in one step (on Windows a target held open for a
    // moment is tried again briefly).
    void rename(const QString& from, const QString& to) const;
    // Removes the folder name when it is empty; false when it is not, or is no folder (a link to
    // one neither), or cannot go.
    bool remove_empty_folder(const QString& name) const;
    // Makes the folder name in this one, exclusively (anything there, a link included, is refused
    // with EEXIST), for this user alone (0700), and opens it without following a link.
    HeldFolder make_private_folder(const QString& name) const;
    // Renames from to to, both in this folder, never over anything at to (EEXIST): where the file
    // system cannot rename so, from is linked under to and its own name removed.
    void rename_new(const QString& from, const QString& to) const;
    // This open folder's own status.
    HeldStatus own_status() const;
    // The folder above this one, reached from it (".."), not through its path.
    HeldFolder parent() const;
    // The target of the link name in this folder, as stored; OsError when name is no link.
    QString link_target(const QString& name) const;

    struct State;

private:
    explicit HeldFolder(std::shared_ptr<const State> state);
    std::shared_ptr<const State> state_;
    friend class HeldFile;
};

// A file opened through a held folder and kept open for its life.
class HeldFile {
public:
    // The new file name in folder, created exclusively and without following a link (anything at
    // name, a link included, is refused with EEXIST), open for reading and writing, with mode less
    // the umask.
    static HeldFile create_new(const HeldFolder& folder, const QString& name, quint32 mode = 0666);
    // The existing regular file name in folder, open for reading; a link at name is refused (ELOOP),
    // anything but a regular file too (EINVAL), without waiting on a FIFO.
    static HeldFile open_existing(const HeldFolder& folder, const QString& name);
    // The same with a link at name followed as the system follows it: a library the user opens is
    // read wherever its name leads.
    static HeldFile open_followed(const HeldFolder& folder, const QString& name);

    HeldFile(HeldFile&&) noexcept;
    HeldFile& operator=(HeldFile&&) noexcept;
    ~HeldFile();

    // A Qt device over the open file; what it writes is in the file once flushed.
    QFile& device();
    const QString& name() const;
    QString path() const;
    const HeldFolder& folder() const;
    // Which file was opened.
    const FileIdentity& identity() const;
    // The open file's own status.
    HeldStatus status() const;
    // Writes out the device's buffer and flushes the file to disk.
    void flush_to_disk();
    // Gives the open file model's permission bits and, where the user may set it, its group; without
    // a model, the mode a newly created file gets (0666 less the umask).
    void take_mode(const std::optional<HeldStatus>& model);
    // Gives the open file the modification time (nanoseconds since the epoch); its access time too.
    void take_times(qint64 mtime_ns);
    // True while name in its folder still leads to this very file, a link not followed.
    bool still_named() const;
    // Opens of this same file with positions of their own, for readers that open a file more than
    // once (an archive's reader threads): each call gives a new descriptor for QFile::open(int, …),
    // taken by the name in the held folder and refused unless it is still this file, or -1 with
    // the system's error number in errno.
    std::function<int()> reopener() const;

private:
    HeldFile() = default;
    static HeldFile open_reading(const HeldFolder& folder, const QString& name, bool follow);
    struct Open;
    std::unique_ptr<Open> d;
};

} // namespace kolmo
