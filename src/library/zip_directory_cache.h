#pragma once
#include "files/held_folder.h"
#include "library/zip_reader.h"

#include <QString>

#include <expected>
#include <memory>

namespace kolmo::zip {

// Opens an archive for an action that comes again and again on the same file (a selection's
// model, an undo's asset check, the next save's rewrite): the central directory of a 20,000-entry
// archive takes longer to read than the action itself. The directory read last time is reused
// while the file keeps its size and its modification and change times; a write of ours that
// replaced it leaves the directory its validation read. A few archives are remembered, the least
// recently opened dropped first.
std::expected<std::unique_ptr<ZipReader>, QString> open_archive(const QString& path);
// The same for a file held open: read through its reopener, whatever its path leads to now, with
// the open file's own status, and remembered under its path.
std::expected<std::unique_ptr<ZipReader>, QString> open_archive(const HeldFile& file);

// The same for a library being opened: the file path leads to at the first opening is the one every
// read of the reader opens (same_file_opener), and noted is its status at that opening; nothing is
// noted when it is no regular file.
std::expected<std::unique_ptr<ZipReader>, QString> open_archive_noting(const QString& path,
                                                                       std::optional<FileStatus>& noted);

// Remembers `directory`, read from the file that has just taken path's place (a validated save
// candidate), under that file's present status: the next opening of path then finds it as if it
// had read it itself. Without a directory (or a status) whatever was remembered for path is forgotten.
void remember_archive_directory(const QString& path, std::shared_ptr<const ZipDirectory> directory);

// Forgets the directory remembered for the file at path. Every replacement of a library file by
// this program calls it, so a write within the file system's time resolution is never missed.
void forget_archive_directory(const QString& path);

} // namespace kolmo::zip
