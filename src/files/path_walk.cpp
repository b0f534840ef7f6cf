/*
 * Resolves a path to a held folder, or to a held folder and an entry name in it, judging the links
 * it steps through by the link rule before following them. Outside Windows it goes part by part
 * from an open folder: the parts still to walk wait in a queue, a link's target is put at its
 * front, and each next folder is opened through the one before. On Windows only links in the last
 * part are stepped through, and folders are taken by path. A failure travels as a LinkChainBreak,
 * which the throwing forms at the end turn into an exception.
 */
#include "files/path_walk.h"

#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/link_rule.h"
#include "files/ownership.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <deque>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kolmo {

namespace {

// Linux's own bound.
constexpr int LINKS_FOLLOWED_AT_MOST = 40;

#ifndef _WIN32
QString joined(const HeldFolder& folder, const QString& name) { return folder.file_path(name); }

// A leading or doubled "/" gives empty parts, which walk passes over: "/a//b" becomes "", "a", "",
// "b".
QStringList parts_of(const QString& path) { return path.split(QLatin1Char('/')); }

// The absolute form of path, as written: a ".." after a link must go up from where it leads.
QString absolute_as_written(const QString& path) {
    return QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}

// What the last part must be. Entry hands it back by name, unopened, and lets it be missing;
// Folder opens it as well; MadeFolder also makes the folders missing on the way.
enum class End { Entry, Folder, MadeFolder };

struct Reached {
    HeldFolder folder;
    QString name;   // empty when the walk ended in the folder itself
};

// A folder turned into a link between its look and its opening is looked at again, at most this often.
constexpr int TURNS_LOOKED_AT_AGAIN = 8;

// Each round takes one part off the queue and either moves at, puts a link's parts in the queue,
// or ends the walk. An OsError from opening "/" again for an absolute link passes through to the
// callers, which catch it.
std::expected<Reached, LinkChainBreak> walk(HeldFolder at, const QString& relative, End end) {
    std::deque<QString> rest;
    for (const QString& part : parts_of(relative))
        rest.push_back(part);
    int links = 0;
    int turns = 0;
    bool linked = false;       // a link was followed
    bool ends_linked = false;  // the last part was a link
    // Named as far as the path reached: the part that failed and what was still to walk after it.
    const auto broke = [&](const QString& where, int code) {
        QString at = where;
        for (const QString& part : rest)
            at += QLatin1Char('/') + part;
        return std::unexpected(LinkChainBreak{QDir::cleanPath(at), code, {}, linked});
    };
    while (!rest.empty()) {
        const QString name = rest.front();
        rest.pop_front();
        // Judged by the queue, which holds link targets too: when the last part is a link, the
        // last part of its target becomes the last.
        const bool last = rest.empty();
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            if (name == QLatin1String("..")) {
                try {
                    // Goes up from the open folder and not by cutting the text, so after a link it
                    // leads to the parent of the place reached.
                    at = at.parent();
                } catch (const OsError& e) {
                    return broke(joined(at, name), e.code());
                }
            }
            // A path ending in "/", "." or ".." names a folder and leaves no entry name to hand
            // back.
            if (last && end == End::Entry)
                return broke(at.path(), EISDIR);
            continue;
        }
        std::optional<HeldStatus> status;
        try {
            status = at.status_of(name);
        } catch (const OsError& e) {
            return broke(joined(at, name), e.code());
        }
        if (!status) {
            // A missing last entry is a valid end, so a caller can create it in the folder
            // reached. When a link led there it is a dangling link and breaks instead.
            if (last && end == End::Entry) {
                if (ends_linked)
                    return broke(joined(at, name), ENOENT);
                return Reached{at, name};
            }
            if (end != End::MadeFolder)
                return broke(joined(at, name), ENOENT);
        } else if (status->link) {
            // The fortieth link is still followed and the next one breaks, which also ends links
            // that lead round in a circle.
            if (++links > LINKS_FOLLOWED_AT_MOST)
                return broke(joined(at, name), ELOOP);
            QString target;
            try {
                const HeldStatus folder = at.own_status();
                // The folder judged is at, the one that holds this link, wherever earlier links
                // have led.
                const LinkPlace place{joined(at, name), entry_owner(status->owner), entry_owner(folder.owner),
                                      is_open_folder(folder), (folder.mode & 01000) != 0};
                // Code 0 goes with a refusal: its text is the cause. This link was not followed,
                // so linked tells only of earlier ones.
                if (std::optional<QString> refusal = link_refusal(place))
                    return std::unexpected(LinkChainBreak{place.link, 0, *std::move(refusal), linked});
                target = at.link_target(name);
            } catch (const OsError& e) {
                return broke(joined(at, name), e.code());
            }
            if (target.isEmpty())
                return broke(joined(at, name), ENOENT);
            const QStringList target_parts = parts_of(target);
            // Pushed from the back so the target keeps its order ahead of what was left. With
            // /tmp/x a link to "../data", the path "/tmp/x/f" leaves "..", "data", "f" to walk
            // from /tmp and ends as f in /data.
            for (auto it = target_parts.crbegin(); it != target_parts.crend(); ++it)
                rest.push_front(*it);
            // A relative target goes on from the folder holding the link; an absolute one starts
            // over at the root, its empty first part being passed over.
            if (target.startsWith(QLatin1Char('/')))
                at = HeldFolder::followed(QStringLiteral("/"));
            linked = true;
            ends_linked = ends_linked || last;
            continue;
        } else if (last && end == End::Entry) {
            return Reached{at, name};
        } else if (!status->folder) {
            return broke(joined(at, name), ENOTDIR);
        }
        try {
            at = at.child_folder(name, end == End::MadeFolder);
        } catch (const OsError& e) {
            // Turned into a link, or made by another, since the look: looked at again.
            if ((e.code() == ELOOP || e.code() == ENOTDIR || e.code() == ENOENT) && ++turns <= TURNS_LOOKED_AT_AGAIN) {
                // Put back so the next round sees the same queue and takes the look afresh, link
                // rule included. The count runs over the whole walk, not for each part.
                rest.push_front(name);
                continue;
            }
            return broke(joined(at, name), e.code());
        }
    }
    // Only folder walks come here: an Entry walk ends at its last part, with a name or a break.
    return Reached{at, QString()};
}

std::expected<Reached, LinkChainBreak> walk_path(const QString& path, End end) {
    // Refused first, since making it absolute would turn an empty path into the current folder.
    if (path.isEmpty())
        return std::unexpected(LinkChainBreak{path, ENOENT, {}, false});
    try {
        return walk(HeldFolder::followed(QStringLiteral("/")), absolute_as_written(path), end);
    } catch (const OsError& e) {
        return std::unexpected(LinkChainBreak{QStringLiteral("/"), e.code(), {}, false});
    }
}
#else
// Windows: the last part's links followed one step at a time, each judged; the folders by path.
std::expected<QString, LinkChainBreak> follow_last_links(const QString& path) {
    const QString given = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString current = given;
    for (int followed = 0;; ++followed) {
        const QFileInfo info(current);
        if (!info.isSymbolicLink()) {
            // Without a link the path goes back merely made absolute and clean, and whether it
            // exists is not asked, so a new file can be named.
            if (followed == 0)
                return given;
            // Once a link was followed, its end must be there: a dangling link breaks here, as in
            // the other walk.
            if (const int code = file_status_error(current); code != 0)
                return std::unexpected(LinkChainBreak{current, code, {}, true});
            const QString real = info.canonicalFilePath();
            if (real.isEmpty())
                return std::unexpected(LinkChainBreak{current, ERROR_FILE_NOT_FOUND, {}, true});
            return real;
        }
        if (followed == LINKS_FOLLOWED_AT_MOST)
            return std::unexpected(LinkChainBreak{current, ERROR_CANT_RESOLVE_FILENAME, {}, followed > 0});
        const std::optional<LinkPlace> place = link_place(current);
        // The cause is the thread's last error, so no other system call may come between
        // link_place and this.
        if (!place)
            return std::unexpected(LinkChainBreak{current, int(GetLastError()), {}, followed > 0});
        if (std::optional<QString> refusal = link_refusal(*place))
            return std::unexpected(LinkChainBreak{place->link, 0, *std::move(refusal), followed > 0});
        // Qt gives the target as an absolute path, so a relative link needs no joining to its
        // folder.
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            return std::unexpected(LinkChainBreak{current, ERROR_FILE_NOT_FOUND, {}, true});
        current = next;
    }
}

// The folder at path, the missing ones on the way made one by one, each in the one above it.
HeldFolder made_by_path(const QString& path) {
    // Climbs to the nearest folder that exists, then makes the rest downwards. With only C:/a
    // there, "C:/a/b/c" leaves b and c missing: b is made in a, then c in b.
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        // A root is its own parent; without this stop a drive that is not there would keep the
        // loop going.
        if (info.absolutePath() == existing)
            break;
        missing.prepend(info.fileName());
        existing = info.absolutePath();
    }
    HeldFolder held = HeldFolder::followed(existing);
    for (const QString& name : missing)
        held = held.child_folder(name, true);
    return held;
}
#endif

} // namespace

std::expected<WalkedEntry, LinkChainBreak> walk_to_entry(const QString& path) {
#ifdef _WIN32
    const std::expected<QString, LinkChainBreak> target = follow_last_links(path);
    if (!target)
        return std::unexpected(target.error());
    const QFileInfo info(*target);
    try {
        return WalkedEntry{HeldFolder::followed(info.absolutePath()), info.fileName()};
    } catch (const OsError& e) {
        return std::unexpected(LinkChainBreak{info.absolutePath(), e.code(), {}, false});
    }
#else
    auto reached = walk_path(path, End::Entry);
    if (!reached)
        return std::unexpected(reached.error());
    return WalkedEntry{std::move(reached->folder), reached->name};
#endif
}

std::expected<WalkedEntry, LinkChainBreak> walk_to_entry(const HeldFolder& from, const QString& relative) {
#ifdef _WIN32
    return walk_to_entry(from.file_path(relative));
#else
    try {
        auto reached = walk(from, relative, End::Entry);
        if (!reached)
            return std::unexpected(reached.error());
        return WalkedEntry{std::move(reached->folder), reached->name};
    } catch (const OsError& e) {
        return std::unexpected(LinkChainBreak{from.file_path(relative), e.code(), {}, false});
    }
#endif
}

std::expected<HeldFolder, LinkChainBreak> walk_to_folder(const QString& path, bool make_missing) {
#ifdef _WIN32
    try {
        return make_missing ? made_by_path(path) : HeldFolder::followed(path);
    } catch (const OsError& e) {
        return std::unexpected(LinkChainBreak{path, e.code(), {}, false});
    }
#else
    auto reached = walk_path(path, make_missing ? End::MadeFolder : End::Folder);
    if (!reached)
        return std::unexpected(reached.error());
    return std::move(reached->folder);
#endif
}

// Does not return: both ways out throw, and the callers below dereference their result right after
// the check that leads here.
void throw_walk_break(const LinkChainBreak& at) {
    // After a followed link the writer's own folder is not where it stopped: the break names that place.
    if (!at.refusal.isEmpty() || at.linked)
        throw PathRefusedError(_walk_break_cause(at));
    throw OsError(system_error_text(at.code), at.code);
}

WalkedEntry walked_entry(const QString& path) {
    auto entry = walk_to_entry(path);
    if (!entry)
        throw_walk_break(entry.error());
    return std::move(*entry);
}

// As walked_entry, for a path whose last part is opened too; with make_missing the folders not
// there yet are created on the way.
HeldFolder walked_folder(const QString& path, bool make_missing) {
    auto folder = walk_to_folder(path, make_missing);
    if (!folder)
        throw_walk_break(folder.error());
    return std::move(*folder);
}

} // namespace kolmo
