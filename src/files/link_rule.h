#pragma once
#include <QString>

#include <optional>

// Whether a symbolic link met on the way to a file that is written or read for the user may be
// followed: only where nobody else can have laid or replaced it. The facts come from the path walk
// (path_walk.h, which asks ownership.h whose each entry is) and, on Windows, from link_place in
// file_platform.h; the rule itself looks at nothing on disk.
namespace kolmo {

// Who owns an entry, a link not followed.
struct EntryOwner {
    bool user_or_root = false;  // the user running the program or root (on Windows: the user, the system
                                // or the administrators)
    QString name;               // for any other owner, the account name, or its number where it has none
};

// A link and the folder that holds it.
struct LinkPlace {
    QString link;                // the link's path, its folder resolved
    EntryOwner link_owner;
    EntryOwner folder_owner;
    bool folder_open = false;    // someone besides its owner may create or replace entries in it
    bool folder_sticky = false;  // in it only an entry's own owner may replace or remove that entry
};

// Nothing when the link may be followed: it is the user's or root's, and so is the folder holding it,
// which no one else may write into or which has the sticky bit (what the system's protected-links
// setting asks in shared folders, extended to folders another user owns). Else the Russian cause,
// naming the link and whose it or its folder is:
//   "<link> — ссылка другого пользователя (<owner>)"
//   "<link> — ссылка в папке другого пользователя (<owner>)"
//   "<link> — ссылка в папке, куда могут писать и другие пользователи"
std::optional<QString> link_refusal(const LinkPlace& place);

} // namespace kolmo
