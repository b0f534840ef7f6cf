#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace kolmo {

// Writes data into a temporary file beside path (exclusively created, flushed to disk) and puts
// it in place through _safe_replace_library_file. Here and below, a path that is a symbolic link
// stands for the file it leads to (_library_save_target): that file is backed up and replaced, the
// temporary file made beside it, and the link kept. A file-system failure anywhere is reported as
// "Не удалось сохранить библиотеку <path>: <Russian cause> (<system text>)". Returns the backup path ("" when no old file).
// Empty data is refused ("Отказ сохранения: подготовленные данные пусты") before anything is
// created; on any failure the temporary file is gone and the target untouched.
QString _atomic_write_library_bytes(const QString& path, const QByteArray& data);

// Validates the finished candidate for the target's kind, flushes it to disk, backs up the old
// target, prints "[Save safety] Резервная копия: <path>", gives the candidate the old file's mode
// and group and renames it over the target in one atomic step. A write-protected target is refused
// ("Файл библиотеки защищён от записи: <path>") before anything, here and at the temporary file. Returns the backup path. Never removes the candidate: after a failure it
// stays for the caller to delete.
QString _safe_replace_library_file(const QString& candidate_path, const QString& target_path);

// A new file created exclusively in the target's folder, named "." + the target's file name +
// infix + a random part + ".tmp", open for reading and writing and not removed automatically.
// Callers write through it rather than reopening the name. Refuses a write-protected target and
// first removes the stale temporary files of earlier saves. A failure names the library and its cause.
std::unique_ptr<QTemporaryFile> _create_library_temp_file(const QString& target_path, const QString& infix);

inline const QString SAVE_TEMP_INFIX = QStringLiteral(".kolmo_save_");
inline const QString ARCHIVE_TEMP_INFIX = QStringLiteral(".kolmo_archive_");

// Removes the temporary files an interrupted save of this library left beside it: only names of
// the form _create_library_temp_file gives for this target. The single-instance lock means no other
// editor is writing them. Called as each save of the library creates its own.
void _remove_stale_temp_files(const QString& target_path);

// Removes a temporary file after a failure; errors of its own are ignored.
void _discard_temp_file(const QString& path);

} // namespace kolmo
