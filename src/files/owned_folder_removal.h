#pragma once
#include "files/held_folder.h"

#include <QString>

#include <functional>

// Removing a folder of the editor's own in a place other users may write to (the shared temporary
// folder): only what this user owns goes, and no link is ever followed, whatever is swapped in while
// the removal runs.
namespace kolmo {

// Removes the folder `name` in the held folder `parent` with everything in it, working through the
// held folder, never through parent's path, which may lead elsewhere by now. Nothing happens unless
// the entry itself, looked at right then, is a folder (not a link to one) that this user owns, and
// parent is one the editor keeps entries of its own in (keeps_own_entries: this user's or root's,
// closed to everyone else's writes or sticky; elsewhere another user could have renamed one of this
// user's own folders into the name). Inside it every entry is looked at afresh just before its
// removal: links are removed as links, never followed; entries of other owners, and so the folders
// holding them, stay; no other file system mounted inside is entered. Errors are ignored: what
// cannot go stays. On Windows, where the temporary folder is the user's own, owners and modes are
// not looked at.
void remove_owned_folder(const HeldFolder& parent, const QString& name);

// Called with each entry's path just before the removal looks at it; tests change the tree there.
// An empty function sets none.
void _set_owned_removal_probe(std::function<void(const QString&)> probe);

} // namespace kolmo
