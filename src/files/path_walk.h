#pragma once
#include "files/file_platform.h"
#include "files/held_folder.h"

#include <QString>

#include <expected>

// One walk of a path by descriptor: from the root folder, or from a folder already held, each part is
// opened in the one before it without following a link. A link met at any part is judged by the link
// rule (link_refusal) and, where it may be followed, its target is walked on from the folder holding
// it (a relative one) or from the root (an absolute one); ".." goes up from the folder actually
// reached. Every file the editor writes, and every file whose bytes it copies into a library, is
// reached so. On Windows, where no other user can lay a link without privileges, folders are opened
// by path and only the links of the last part are followed step by step. The walk stands above the
// held folder (held_folder.h) and the answer to whose an entry is (ownership.h).
namespace kolmo {

// The entry a walk reached: the folder holding it, held open, and its name there. The entry is no
// link; it may be missing.
struct WalkedEntry {
    HeldFolder folder;
    QString name;
    QString path() const { return folder.file_path(name); }
};

// Walks path (a relative one from the current folder) to its last part; links there are followed
// too, so the entry is the one the last link leads to. A chain that ends at nothing (a link whose
// target is missing), goes round or runs past 40 links, a folder on the way that is missing, no
// folder or may not be searched, and a link the rule refuses all break the walk; so does a path
// that ends in "/", "." or "..", which names no entry (EISDIR).
std::expected<WalkedEntry, LinkChainBreak> walk_to_entry(const QString& path);

// The same from a folder already held, for a path relative to it.
std::expected<WalkedEntry, LinkChainBreak> walk_to_entry(const HeldFolder& from, const QString& relative);

// Walks path to the folder it names; when make_missing, the missing folders are made on the way, each
// in the one above it held open (0777 less the umask).
std::expected<HeldFolder, LinkChainBreak> walk_to_folder(const QString& path, bool make_missing);

// A break as the error a file operation throws: the rule's refusal, and any break after a followed
// link, as PathRefusedError told by _walk_break_cause; anything else as the system's OsError.
[[noreturn]] void throw_walk_break(const LinkChainBreak& at);

// The entry, or the break thrown.
WalkedEntry walked_entry(const QString& path);

// The folder walk_to_folder reaches, or its break thrown (throw_walk_break).
HeldFolder walked_folder(const QString& path, bool make_missing = false);

} // namespace kolmo
