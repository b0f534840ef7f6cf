#include "files/owned_folder_removal.h"

#include "files/file_errors.h"
#include "files/held_folder.h"
#include "files/ownership.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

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

void remove_tree(const HeldFolder& parent, const QString& name) { remove_entry(parent.path(), name, true, 0); }

#else

struct Walk {
    quint64 device;
};

// The entry name of the held folder. Only a folder when top.
void remove_entry(const HeldFolder& folder, const QString& name, bool top, int depth, Walk& walk) {
    probe(folder.path(), name);
    std::optional<HeldStatus> st;
    try {
        st = folder.status_of(name);
    } catch (const OsError&) {
        return;
    }
    if (!st || !is_users(st->owner))
        return;
    if (top)
        walk.device = st->identity.device;
    else if (st->identity.device != walk.device)
        return;
    if (!st->folder) {
        // Unlinking a link removes the link, never what it leads to.
        if (!top)
            folder.remove_if_same(name, st->identity);
        return;
    }
    if (depth > DEEPEST)
        return;
    try {
        const HeldFolder inner = folder.child_folder(name, false);
        // What was opened is what was looked at, not something swapped in between.
        if (inner.own_status().identity != st->identity)
            return;
        // Listed first, removed after: some file systems skip entries when a folder shrinks while it is read.
        const QStringList names = inner.names();
        for (const QString& child : names)
            remove_entry(inner, child, false, depth + 1, walk);
    } catch (const OsError&) {
        return;
    }
    folder.remove_empty_folder(name);
}

void remove_tree(const HeldFolder& parent, const QString& name) {
    // Where anyone else may write without the sticky bit (its owner too), any of them may rename a
    // folder of this user's into the name: nothing there is taken for the editor's own.
    try {
        if (!keeps_own_entries(parent.own_status()))
            return;
    } catch (const OsError&) {
        return;
    }
    Walk walk{0};
    remove_entry(parent, name, true, 0, walk);
}

#endif

} // namespace

void remove_owned_folder(const HeldFolder& parent, const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    remove_tree(parent, name);
}

void _set_owned_removal_probe(std::function<void(const QString&)> probe) { removal_probe() = std::move(probe); }

} // namespace kolmo
