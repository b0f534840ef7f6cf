#include "files/owned_folder_removal.h"

#include "files/held_folder.h"
#include "files/ownership.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kolmo {

namespace {

// Deeper than any folder the editor makes; each level holds a descriptor open, so a deeper tree
// stays rather than run the process out of them.
constexpr int DEEPEST = 64;

// GUI thread only.
std::function<void(const QString&)>& removal_probe() {
    static std::function<void(const QString&)> probe;
    return probe;
}

void probe(const QString& parent, const QString& name) {
    if (const auto& p = removal_probe())
        p(parent + QLatin1Char('/') + name);
}

#ifdef _WIN32

void remove_entry(const QString& parent, const QString& name, bool top, int depth) {
    probe(parent, name);
    const QString path = parent + QLatin1Char('/') + name;
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction()) {
        // The link itself: a file link is a file, a folder link or junction an empty folder.
        if (!top && !QFile::remove(path))
            QDir().rmdir(path);
        return;
    }
    if (!info.isDir()) {
        if (!top)
            QFile::remove(path);
        return;
    }
    if (depth > DEEPEST)
        return;
    const QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& child : names)
        remove_entry(path, child, false, depth + 1);
    QDir().rmdir(path);
}

void remove_tree(const QString& parent, const QString& name) { remove_entry(parent, name, true, 0); }

#else

struct Walk {
    dev_t device;
};

// The entry `name` of the open folder dir_fd, with its path for the probe. Only a folder when top.
void remove_entry(int dir_fd, const QString& parent, const char* name, bool top, int depth, Walk& walk) {
    const QString shown = QFile::decodeName(name);
    probe(parent, shown);
    struct stat st;
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !is_users(quint32(st.st_uid)))
        return;
    if (top)
        walk.device = st.st_dev;
    else if (st.st_dev != walk.device)
        return;
    if (!S_ISDIR(st.st_mode)) {
        // Unlinking a link removes the link, never what it leads to.
        if (!top)
            ::unlinkat(dir_fd, name, 0);
        return;
    }
    if (depth > DEEPEST)
        return;
    const int fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // What was opened is what was looked at, not something swapped in between.
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    // Listed first, removed after: some file systems skip entries when a folder shrinks while it is read.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    const QString path = parent + QLatin1Char('/') + shown;
    for (const std::string& child : names)
        remove_entry(::dirfd(dir), path, child.c_str(), false, depth + 1, walk);
    ::closedir(dir);
    ::unlinkat(dir_fd, name, AT_REMOVEDIR);
}

void remove_tree(const QString& parent, const QString& name) {
    const int parent_fd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0)
        return;
    // Where anyone else may write without the sticky bit (its owner too), any of them may rename a
    // folder of this user's into the name: nothing there is taken for the editor's own.
    struct stat st;
    HeldStatus folder;
    if (::fstat(parent_fd, &st) == 0) {
        folder.folder = S_ISDIR(st.st_mode);
        folder.mode = quint32(st.st_mode & 07777);
        folder.owner = quint32(st.st_uid);
        folder.group = quint32(st.st_gid);
    }
    if (folder.folder && keeps_own_entries(folder)) {
        Walk walk{0};
        remove_entry(parent_fd, parent, QFile::encodeName(name).constData(), true, 0, walk);
    }
    ::close(parent_fd);
}

#endif

} // namespace

void remove_owned_folder(const QString& parent, const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    remove_tree(parent, name);
}

void _set_owned_removal_probe(std::function<void(const QString&)> probe) { removal_probe() = std::move(probe); }

} // namespace kolmo
