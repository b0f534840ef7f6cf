#pragma once
#include "files/held_folder.h"

#include <QString>

#include <expected>

namespace kolmo {

// The form under which two spellings of one library path are the same file: absolute, "." and
// ".." resolved, every separator "\", lower-cased.
QString _normalized_library_path(const QString& path);

// "<service folder>/LibraryBackups". Creates nothing.
QString _library_backups_root();

// "<backups root>/<safe file name>_<16 hex digits of SHA-256 of the normalised path>". Creates nothing.
QString _library_backup_directory(const QString& path);

// Copies the library file at path, as held open in source (bytes, permissions and modification
// time; read through the open file, whatever path leads to by now), to "<stamp>_<file name>" in
// path's backup folder, then keeps the newest max(1, keep) backups by modification time. Returns the
// backup's path. A failed copy is removed and reported naming the library and the backup folder
// with its Russian cause; the copy's size must equal the original's ("Размер резервной копии не
// совпал с оригиналом").
QString _create_library_backup(const QString& path, const HeldFile& source, int keep = 8);

inline const QString LIBRARY_BACKUPS_TITLE = QStringLiteral("Резервные копии");

// Creates the backups root and asks the system to show it in its file browser. The error is the
// text of the warning the window shows under LIBRARY_BACKUPS_TITLE.
std::expected<void, QString> _open_library_backups_folder();

} // namespace kolmo
