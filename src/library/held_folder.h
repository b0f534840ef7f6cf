#pragma once
#include <QString>

#include <optional>

class QFile;

namespace kolmo {

// What stands under a name in a folder, seen without following a link.
enum class EntryKind { Missing, File, Folder, Link, Other };

// A folder held open, so that every step below it starts from the folder itself and never again from
// a path on which another user could have laid a link meanwhile; no name in it is followed through a
// symbolic link. On Windows the folder's path, each step taken by path (no other user lays a link
// there without privileges). Throws OsError with the system's text where a call says so.
class HeldFolder {
public:
    // The folder at path, links on the way followed (the library's own folder, as the user opened it).
    static HeldFolder open(const QString& path);

    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder();

    // Throws OsError when the entry cannot be looked at.
    EntryKind kind_of(const QString& name) const;
    // The folder under name; nothing when no folder stands there: nothing at all, a link (to a folder
    // too) or another kind of entry. Throws OsError for any other failure.
    std::optional<HeldFolder> folder(const QString& name) const;
    // Makes the folder name; false when an entry of any kind stands there already.
    bool make_folder(const QString& name) const;
    // Opens name in file for writing as a new file, never over an entry already there, a link (a
    // dangling one too), FIFO or device included.
    void create_file(const QString& name, QFile& file) const;
    // Gives the open file the permission bits and, where the user may set it, the group of the file
    // model in this folder, and flushes it to disk.
    void settle_like(QFile& file, const QString& model) const;
    // Renames from to to in this folder in one step, replacing the file there.
    void rename_over(const QString& from, const QString& to) const;
    // Removes the entry name, which is no folder; false when nothing stands there.
    bool remove_entry(const QString& name) const;
    // Removes the folder name when it is empty; false when it is not, or is no folder (a link neither).
    bool remove_empty_folder(const QString& name) const;

private:
#ifdef _WIN32
    explicit HeldFolder(QString path) : path_(std::move(path)) {}
    QString at(const QString& name) const { return path_ + QLatin1Char('/') + name; }
    QString path_;
#else
    explicit HeldFolder(int fd) : fd_(fd) {}
    int fd_ = -1;
#endif
};

} // namespace kolmo
