#pragma once
#include <QString>

#include <optional>

namespace kolmo {

// Paths written in library content (model references, related folders, entry names of copied files)
// are data. They are read with "\" as "/" and must stay inside the folder they are relative to.

// The path of `reference` below `root`, or nothing when it leaves `root`: an absolute path, a drive
// ("C:"), or ".." climbing above `root`. "." and empty components are dropped. Each component that
// exists under another letter case is taken as it is on disk (first in name order), so a reference
// written "Models\Bolt.3DS" finds "models/bolt.3ds" on a case-sensitive file system; components
// from the first missing one on are kept as written. The result need not exist. A reference that
// names no component (empty, "." or "a/..") gives nothing.
std::optional<QString> resolve_library_path(const QString& root, const QString& reference);

// The existing file or folder `reference` names below `root`, or nothing when it is missing or
// leaves `root`.
std::optional<QString> find_library_path(const QString& root, const QString& reference);

// The library's "Content" folder beside a folder library's XML (any letter case), or nothing when
// there is none.
std::optional<QString> find_content_folder(const QString& library_folder);

} // namespace kolmo
